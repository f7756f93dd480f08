/*
 * Builds each main-window command as a QAction owned by the given QObject, and groups them into
 * lists that the window enables or disables together. Create must run before any list method,
 * since until then every pointer is null and the lists would hold nulls. Make sets the caption, an
 * optional shortcut and the hint, which serves as both status tip and tool tip. The four view
 * styles also go into one action group, so checking one style unchecks the others.
 */
#include "app/window/MainActions.h"

namespace quiba::app {
namespace {

// Null or empty shortcut and hint are skipped, so "" leaves the action with no shortcut and no
// tips. Caption and hint are read as UTF-8; the shortcut is read as Latin-1 text and parsed by
// QKeySequence.
QAction* Make(QObject* owner, const char* caption, const char* shortcut, const char* hint)
{
    auto* action = new QAction(QString::fromUtf8(caption), owner);
    if (shortcut && *shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (hint && *hint) {
        action->setStatusTip(QString::fromUtf8(hint));
        action->setToolTip(QString::fromUtf8(hint));
    }
    return action;
}

}  // namespace

void TMainActions::Create(QObject* o)
{
    New = Make(o, "&New...", "Ctrl+N", "New Zip file");
    Open = Make(o, "&Open...", "Ctrl+O", "Open Zip file");
    Close = Make(o, "Close...", "", "Close Zip file...");
    SaveAs = Make(o, "Save As...", "Ctrl+S", "Save Zip file as...");
    CopyZip = Make(o, "Copy ZIP File...", "", "Copy Zip file to another location...");
    MoveZip = Make(o, "Move ZIP File...", "Ctrl+M", "Move Zip file to another location...");
    DeleteZip = Make(o, "Delete ZIP File...", "Ctrl+D", "Delete Zip file from disk...");
    MailZip = Make(o, "Mail ZIP...", "", "Send Zip file to...");
    ExportAscii = Make(o, "Ascii", "", "");
    ExportComma = Make(o, "Comma Separated", "", "");
    ExportHtml = Make(o, "HTML", "", "");
    ExportXml = Make(o, "XML", "", "");
    ZipInformation = Make(o, "ZIP Information", "Ctrl+I", "Get information about the current Zip file...");
    FixZip = Make(o, "Fix ZIP...", "", "Fix Zip file...");
    Exit = Make(o, "Exit", "", "Exit Quiba");

    Cut = Make(o, "Cut", "Ctrl+X", "");
    Copy = Make(o, "Copy", "Ctrl+C", "");
    // Ctrl+V runs Paste: pasting is what users expect of it; Virus Scan keeps the menu.
    Paste = Make(o, "Paste", "Ctrl+V", "");
    SelectAll = Make(o, "Select All", "", "Select all files in current Zip");
    SelectNone = Make(o, "Select None", "", "Select no files in current Zip");
    InvertSelection = Make(o, "Invert Selection", "", "Invert current selection");

    // Ctrl+A belongs to Add Files here, so Select All has no shortcut.
    AddFiles = Make(o, "Add Files...", "Ctrl+A", "Add files to Zip");
    RemoveFiles = Make(o, "Remove Files...", "Del", "Remove files from Zip..");
    ExtractFiles = Make(o, "Extract Files...", "Ctrl+E", "Extract files from Zip");
    Execute = Make(o, "Execute", "F9", "Executes the selected file");
    // F5 because the tips of the day tell users to press it to view or edit an entry.
    ViewEdit = Make(o, "View/Edit", "F5", "");
    VirusScan = Make(o, "Virus Scan...", "", "Virus scan Zip file");
    UUEncode = Make(o, "UUEncode", "Ctrl+U", "UUEncode Zip file");
    TestZip = Make(o, "Test ZIP", "", "");
    MakeExe = Make(o, "Make EXE File...", "Ctrl+K", "Convert Zip file to EXE");
    // Ctrl+Z opens the ZIP comment here; it is not undo.
    ZipComment = Make(o, "ZIP Comment...", "Ctrl+Z", "Edit ZIP comment");

    LargeIcons = Make(o, "Lar&ge Icons", "", "");
    SmallIcons = Make(o, "S&mall Icons", "", "");
    ListStyle = Make(o, "&List", "", "");
    Details = Make(o, "&Details", "", "");
    // QActionGroup is exclusive by default: at most one of the four styles is checked at a time.
    ViewStyles = new QActionGroup(o);
    for (QAction* a : {LargeIcons, SmallIcons, ListStyle, Details}) {
        a->setCheckable(true);
        ViewStyles->addAction(a);
    }
    FolderTree = Make(o, "Folder Tree", "", "");
    FolderTree->setCheckable(true);
    ViewToolbar = Make(o, "View Toolbar", "", "View Toolbar");
    ViewToolbar->setCheckable(true);
    ShowLog = Make(o, "Show Log", "", "Shows bottom panel with a log of all actions");
    ShowLog->setCheckable(true);
    Options = Make(o, "Options...", "", "Options");

    UsingQuiba = Make(o, "Using Quiba...", "F1", "Using Quiba");
    Tutorial = Make(o, "Tutorial...", "", "Tutorial...");
    HomePage = Make(o, "Quiba Home Page", "", "Quiba Home Page...");
    About = Make(o, "About Quiba...", "", "About Quiba");

    LogClear = Make(o, "Clear", "", "");
    LogCopy = Make(o, "Copy", "", "");
    LogSave = Make(o, "Save...", "", "");
    LogLegend = Make(o, "Legend", "", "");
}

// Paste sits here and not in NeedSelection, so it is enabled whenever an archive is open, even
// with no row selected. MakeExe is in none of the three lists; the window gates it by the
// archive's extension.
QList<QAction*> TMainActions::NeedArchive() const
{
    return {SelectAll, SelectNone, InvertSelection, AddFiles,  ExtractFiles,   Close,      SaveAs,
            CopyZip,   MoveZip,    DeleteZip,       ZipInformation, FixZip,    MailZip,    Paste,
            VirusScan, UUEncode,   ZipComment,      TestZip,   ExportAscii,    ExportComma, ExportHtml,
            ExportXml};
}

// Enabled for one or more selected rows.
QList<QAction*> TMainActions::NeedSelection() const
{
    return {RemoveFiles, Cut, Copy};
}

// Enabled only when exactly one row is selected, since both act on a single entry.
QList<QAction*> TMainActions::NeedOneRow() const
{
    return {Execute, ViewEdit};
}

// Lists each action that Create makes, once each; ViewStyles is not included. An action added to
// Create has to be added here by hand.
QList<QAction*> TMainActions::All() const
{
    return {New,        Open,        Close,       SaveAs,     CopyZip,     MoveZip,     DeleteZip,
            MailZip,    ExportAscii, ExportComma, ExportHtml, ExportXml,   ZipInformation, FixZip,
            Exit,       Cut,         Copy,        Paste,      SelectAll,   SelectNone,  InvertSelection,
            AddFiles,   RemoveFiles, ExtractFiles, Execute,   ViewEdit,    VirusScan,   UUEncode,
            TestZip,    MakeExe,     ZipComment,  LargeIcons, SmallIcons,  ListStyle,   Details,
            FolderTree, ViewToolbar, ShowLog,     Options,    UsingQuiba,  Tutorial,    HomePage,
            About,      LogClear,    LogCopy,     LogSave,    LogLegend};
}

}  // namespace quiba::app
