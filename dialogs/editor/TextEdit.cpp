/*
 * Builds and runs the editor dialog around a QScintilla surface that sits in an embedded
 * QMainWindow, which supplies the menu bar, toolbar and status bar. LoadFile decodes the extracted
 * copy with DecodeTextFile, fills the surface through raw Scintilla messages and records the
 * detected format. FileBytes and EncodeTextFile turn the surface back into bytes in that same
 * format for SaveToArchive and SaveAs. Menus and toolbar share one set of QAction objects, and
 * UpdateActions enables them from the read-only state, the selection and the undo history whenever
 * the text or selection changes. The toolbar state and the search boxes' texts are restored from
 * the options in the constructor and stored back in the destructor.
 */
#include "dialogs/editor/TextEdit.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "dialogs/editor/EditingBehaviours.h"
#include "dialogs/editor/EditorPrinting.h"
#include "dialogs/editor/EditorScheme.h"
#include "dialogs/editor/HighlighterTable.h"
#include "dialogs/editor/LockKeys.h"
#include "dialogs/editor/SearchBoxes.h"
#include "dialogs/editor/TextSearch.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "uibase/WaitCursor.h"

namespace quiba::app {

namespace {

using Sci = QsciScintillaBase;

// Settings key under which the frame's saveState blob is kept between sessions.
const QString kSettingsKey = QStringLiteral("Toolbars/Editor");
const QString kCaption = QStringLiteral("Quiba Edit");

// The action is owned by owner. The hint becomes both the status tip, which eventFilter routes to
// the hint pane, and the tooltip. An empty shortcut or hint leaves that property unset.
QAction* MakeAction(QObject* owner, const QString& caption, const QString& shortcut, const QString& hint)
{
    auto* action = new QAction(caption, owner);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (!hint.isEmpty()) {
        action->setStatusTip(hint);
        action->setToolTip(hint);
    }
    return action;
}

// Lf leaves the switch and takes the Unix return below.
QsciScintilla::EolMode EolModeOf(TLineEnding ending)
{
    switch (ending) {
    case TLineEnding::CrLf: return QsciScintilla::EolWindows;
    case TLineEnding::Cr: return QsciScintilla::EolMac;
    case TLineEnding::Lf: break;
    }
    return QsciScintilla::EolUnix;
}

// The document's bytes as the surface holds them (NUL bytes included).
QByteArray DocumentBytes(QsciScintilla& surface)
{
    // SCI_GETTEXT fills a buffer of the given size with that many bytes minus one, plus a
    // terminating NUL. For a 5-byte document the buffer is 6 bytes, and the resize drops the NUL
    // again. Reading raw bytes instead of text() keeps embedded NULs and the document's own byte
    // encoding.
    const long length = surface.SendScintilla(Sci::SCI_GETLENGTH);
    QByteArray bytes(static_cast<qsizetype>(length) + 1, '\0');
    surface.SendScintilla(Sci::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
    bytes.resize(static_cast<qsizetype>(length));
    return bytes;
}

// The extension of a name with its dot, in the case written; empty without a dot.
QString ExtensionOf(const QString& name)
{
    // "archive.tar.gz" gives ".gz", "README" gives an empty string, and "notes." gives just ".",
    // which SaveAs does not append.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

}  // namespace

// surface_ and binaryNotice_ start without a parent; the central widget's layout takes them over
// below. behaviours_ is built over the surface, so surface_ must be initialised before it, as the
// member order ensures.
TTextEdit::TTextEdit(TOptionsManager& options, TPrompts& prompts, QWidget* parent)
    : QDialog(parent),
      options_(options),
      prompts_(prompts),
      frame_(new QMainWindow(this)),
      surface_(new QsciScintilla),
      behaviours_(new TEditingBehaviours(*surface_)),
      findBox_(new TFindBox(this)),
      replaceBox_(new TReplaceBox(this)),
      binaryNotice_(new QLabel)
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("TextEdit"));
    setSizeGripEnabled(true);
    frame_->setObjectName(QStringLiteral("TextEditFrame"));
    // A main window is made a window of its own; here it is the dialog's one child.
    frame_->setWindowFlags(Qt::Widget);

    // Only a starting value; LoadFile switches it per file encoding.
    surface_->setUtf8(true);
    surface_->setMarginType(0, QsciScintilla::NumberMargin);
    surface_->setMarginLineNumbers(0, true);
    // Margin 1 gets zero width, so only the line-number margin 0 takes room.
    surface_->setMarginWidth(1, 0);
    // The width is given as a string of zeros, measured in the margin font. The string has one
    // digit more than the line count, with at least four: 250 lines gives "0000", and 12345 lines
    // gives "000000".
    auto fitGutter = [this] {
        surface_->setMarginWidth(0, QString(std::max(4, static_cast<int>(QString::number(surface_->lines()).size()) + 1),
                                            QLatin1Char('0')));
    };
    connect(surface_, &QsciScintilla::linesChanged, this, fitGutter);
    // One lexer per table entry, parented to the dialog. They are kept in Highlighters() order, so
    // an index from ChooseHighlighter addresses the same entry here.
    for (const THighlighter& highlighter : Highlighters())
        highlighters_.emplace_back(highlighter.language, highlighter.create(this));
    // ApplyScheme sets the margins font, so it must run before fitGutter measures its string of
    // zeros.
    ApplyScheme();
    fitGutter();

    binaryNotice_->setText(QStringLiteral("This entry is binary data (it holds NUL bytes): it is shown read-only and "
                                          "cannot be saved back into the archive."));
    binaryNotice_->setWordWrap(true);
    binaryNotice_->setMargin(4);
    binaryNotice_->hide();
    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(binaryNotice_);
    centralLayout->addWidget(surface_);
    frame_->setCentralWidget(central);

    // createActions must come first, because the menus and toolbar only add existing actions.
    // createMenus makes ViewToolbar, which createToolBar then checks. createStatusBar must precede
    // the ShowCaretPosition and UpdateActions calls below.
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    connectSearchBoxes();
    frame_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    resize(720, 520);

    // QMainWindow::restoreState matches toolbars by object name, hence "EditorToolbar". An empty
    // value on a first run changes nothing.
    frame_->restoreState(options_.Settings().value(kSettingsKey).toByteArray());
    // isHidden rather than isVisible, because the dialog is not shown yet and isVisible would
    // report false for every child.
    Actions.ViewToolbar->setChecked(!toolbar_->isHidden());
    findBox_->FindText().setText(options_.GetOption(optFindText).toString());
    replaceBox_->FindText().setText(options_.GetOption(optReplaceFind).toString());
    replaceBox_->ReplaceText().setText(options_.GetOption(optReplaceReplace).toString());

    // Wired after all panes exist; the two direct calls fill the position pane and the action
    // states before the first change signal.
    connect(surface_, &QsciScintilla::cursorPositionChanged, this, &TTextEdit::ShowCaretPosition);
    connect(surface_, &QsciScintilla::selectionChanged, this, &TTextEdit::UpdateActions);
    connect(surface_, &QsciScintilla::textChanged, this, &TTextEdit::UpdateActions);
    ShowCaretPosition();
    UpdateActions();
    surface_->setFocus();
}

// The destructor body runs before QDialog deletes its children, so frame_ and the search boxes are
// still alive to read from. The extracted copy at tempPath_ is deleted here.
TTextEdit::~TTextEdit()
{
    if (!tempPath_.isEmpty())
        QFile::remove(tempPath_);
    options_.Settings().setValue(kSettingsKey, frame_->saveState());
    options_.SetOption(optFindText, findBox_->FindText().text());
    options_.SetOption(optReplaceFind, replaceBox_->FindText().text());
    options_.SetOption(optReplaceReplace, replaceBox_->ReplaceText().text());
}

void TTextEdit::createActions()
{
    QStyle* style = this->style();
    // A theme icon is tried first. SP_CustomBase serves as a "no fallback" marker, giving an empty
    // icon when the theme has none.
    auto icon = [style](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(theme), fallback == QStyle::SP_CustomBase
                                                                 ? QIcon()
                                                                 : style->standardIcon(fallback));
    };
    TTextEditActions& a = Actions;
    a.Save = MakeAction(this, QStringLiteral("&Save"), QStringLiteral("Ctrl+S"),
                        QStringLiteral("Saves the current file to the Zip"));
    a.Save->setIcon(icon("document-save", QStyle::SP_DialogSaveButton));
    a.SaveAs = MakeAction(this, QStringLiteral("Save As.."), {}, QStringLiteral("Saves the text to another file"));
    a.Print = MakeAction(this, QStringLiteral("&Print"), {}, QStringLiteral("Prints the text"));
    a.Send = MakeAction(this, QStringLiteral("Send..."), {}, QStringLiteral("Sends the Zip file by mail"));
    a.Close = MakeAction(this, QStringLiteral("&Close"), {}, QStringLiteral("Closes the editor"));
    a.Undo = MakeAction(this, QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"), QStringLiteral("Undoes the last change"));
    a.Undo->setIcon(icon("edit-undo", QStyle::SP_ArrowBack));
    a.Redo = MakeAction(this, QStringLiteral("Redo"), {}, QStringLiteral("Redoes the last undone change"));
    a.Redo->setIcon(icon("edit-redo", QStyle::SP_ArrowForward));
    a.Cut = MakeAction(this, QStringLiteral("C&ut"), QStringLiteral("Ctrl+X"),
                       QStringLiteral("Cuts the selection to the clipboard"));
    a.Cut->setIcon(icon("edit-cut", QStyle::SP_CustomBase));
    a.Copy = MakeAction(this, QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"),
                        QStringLiteral("Copies the selection to the clipboard"));
    a.Copy->setIcon(icon("edit-copy", QStyle::SP_CustomBase));
    a.Paste = MakeAction(this, QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"),
                         QStringLiteral("Pastes the clipboard's text"));
    a.Paste->setIcon(icon("edit-paste", QStyle::SP_CustomBase));
    a.SelectAll = MakeAction(this, QStringLiteral("&Select All"), {}, QStringLiteral("Selects the whole text"));
    a.UpperCase = MakeAction(this, QStringLiteral("Upper Case"), {}, QStringLiteral("Makes the selection upper case"));
    a.LowerCase = MakeAction(this, QStringLiteral("Lower Case"), {}, QStringLiteral("Makes the selection lower case"));
    a.TitleCase = MakeAction(this, QStringLiteral("Title Case"), {},
                             QStringLiteral("Makes every word of the selection start with a capital"));
    a.Find = MakeAction(this, QStringLiteral("&Find..."), QStringLiteral("Ctrl+F"), QStringLiteral("Finds text"));
    a.Find->setIcon(icon("edit-find", QStyle::SP_FileDialogContentsView));
    a.Replace = MakeAction(this, QStringLiteral("&Replace..."), QStringLiteral("Ctrl+R"),
                           QStringLiteral("Replaces text"));
    a.Replace->setIcon(icon("edit-find-replace", QStyle::SP_CustomBase));

    // SaveToArchive's result is dropped here; it only matters to ConfirmClose. Send does nothing
    // while SendMail is unset.
    connect(a.Save, &QAction::triggered, this, [this] { SaveToArchive(); });
    connect(a.SaveAs, &QAction::triggered, this, &TTextEdit::SaveAs);
    connect(a.Print, &QAction::triggered, this, &TTextEdit::Print);
    connect(a.Send, &QAction::triggered, this, [this] {
        if (SendMail)
            SendMail();
    });
    connect(a.Close, &QAction::triggered, this, &QDialog::close);
    connect(a.Undo, &QAction::triggered, surface_, &QsciScintilla::undo);
    connect(a.Redo, &QAction::triggered, surface_, &QsciScintilla::redo);
    connect(a.Cut, &QAction::triggered, surface_, &QsciScintilla::cut);
    connect(a.Copy, &QAction::triggered, surface_, &QsciScintilla::copy);
    connect(a.Paste, &QAction::triggered, surface_, &QsciScintilla::paste);
    // A lambda, because QsciScintilla::selectAll takes a bool. Connecting triggered(bool checked)
    // directly would pass false for this uncheckable action and clear the selection instead.
    connect(a.SelectAll, &QAction::triggered, surface_, [this] { surface_->selectAll(); });
    connect(a.UpperCase, &QAction::triggered, this, [this] { ConvertSelection(TTextCase::Upper); });
    connect(a.LowerCase, &QAction::triggered, this, [this] { ConvertSelection(TTextCase::Lower); });
    connect(a.TitleCase, &QAction::triggered, this, [this] { ConvertSelection(TTextCase::Title); });
    connect(a.Find, &QAction::triggered, this, [this] { ShowBox(*findBox_); });
    connect(a.Replace, &QAction::triggered, this, [this] { ShowBox(*replaceBox_); });
    // The window itself holds the actions too, so their shortcuts work wherever the
    // focus is in it.
    addActions({a.Save, a.Undo, a.Cut, a.Copy, a.Paste, a.Find, a.Replace});
}

void TTextEdit::createMenus()
{
    QMenuBar* bar = frame_->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({Actions.Save, Actions.SaveAs, Actions.Print, Actions.Send});
    file->addSeparator();
    file->addAction(Actions.Close);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({Actions.Undo, Actions.Redo});
    edit->addSeparator();
    edit->addActions({Actions.Cut, Actions.Copy, Actions.Paste});
    edit->addSeparator();
    edit->addAction(Actions.SelectAll);
    QMenu* textCase = edit->addMenu(QStringLiteral("Change Text Case"));
    textCase->addActions({Actions.UpperCase, Actions.LowerCase, Actions.TitleCase});
    QMenu* find = bar->addMenu(QStringLiteral("&Find"));
    find->addActions({Actions.Find, Actions.Replace});
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Created here rather than in createActions, and before createToolBar, which sets its check
    // state.
    Actions.ViewToolbar = MakeAction(this, QStringLiteral("Toolbar"), {}, QStringLiteral("Shows or hides the toolbar"));
    Actions.ViewToolbar->setCheckable(true);
    view->addAction(Actions.ViewToolbar);
    // The check mark says whether the toolbar shows, however it was shown or hidden.
    connect(view, &QMenu::aboutToShow, this, [this] { Actions.ViewToolbar->setChecked(toolbar_->isVisible()); });
    // triggered passes the new checked state, so the toolbar follows the click.
    connect(Actions.ViewToolbar, &QAction::triggered, this, [this](bool on) { toolbar_->setVisible(on); });
}

void TTextEdit::createToolBar()
{
    // The object name is what saveState and restoreState key the toolbar's position and visibility
    // on.
    toolbar_ = frame_->addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("EditorToolbar"));
    toolbar_->addActions({Actions.Save});
    toolbar_->addSeparator();
    toolbar_->addActions({Actions.Undo, Actions.Redo});
    toolbar_->addSeparator();
    toolbar_->addActions({Actions.Cut, Actions.Copy, Actions.Paste});
    toolbar_->addSeparator();
    toolbar_->addActions({Actions.Find, Actions.Replace});
    // Keeps the check mark in step when the toolbar is hidden or shown by other means, such as the
    // main window's own context menu.
    connect(toolbar_, &QToolBar::visibilityChanged, this, [this](bool on) { Actions.ViewToolbar->setChecked(on); });
    Actions.ViewToolbar->setChecked(true);
}

void TTextEdit::createStatusBar()
{
    QStatusBar* bar = frame_->statusBar();
    // The panes are created in the order CAPS, NUM, SCRL, which must match the order of the on[]
    // array in ShowLockKeys. Each pane gets 12 pixels beyond its text width.
    for (const char* name : {"CAPS", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(name));
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
        bar->addWidget(pane);
        lockPanes_.push_back(pane);
    }
    positionPane_ = new QLabel;
    // Sized for a five-digit line and three-digit column, so the pane's width stays put while the
    // caret moves within that range.
    positionPane_->setMinimumWidth(positionPane_->fontMetrics().horizontalAdvance(QStringLiteral("Line: 00000, Col: 000")));
    bar->addWidget(positionPane_);
    hintPane_ = new QLabel;
    // Stretch 1 gives the hint pane all space left over; formatPane_ stays pinned at the right as
    // a permanent widget.
    bar->addWidget(hintPane_, 1);
    formatPane_ = new QLabel;
    bar->addPermanentWidget(formatPane_);
    lockTimer_ = new QTimer(this);
    // The lock keys are polled four times a second. The direct ShowLockKeys call fills the panes
    // without waiting for the first tick.
    lockTimer_->setInterval(250);
    connect(lockTimer_, &QTimer::timeout, this, &TTextEdit::ShowLockKeys);
    lockTimer_->start();
    ShowLockKeys();
}

void TTextEdit::connectSearchBoxes()
{
    // Each callback reads the box texts and options at the moment it runs. Finding works on a
    // read-only surface, while both replace callbacks do nothing when the surface is read-only, as
    // it is for binary entries.
    findBox_->OnFindNext = [this] { FindNext(*surface_, findBox_->FindText().text(), findBox_->Options()); };
    replaceBox_->OnFindNext = [this] {
        FindNext(*surface_, replaceBox_->FindText().text(), replaceBox_->Options());
    };
    replaceBox_->OnReplace = [this] {
        if (!surface_->isReadOnly())
            ReplaceNext(*surface_, replaceBox_->FindText().text(), replaceBox_->ReplaceText().text(),
                        replaceBox_->Options());
    };
    replaceBox_->OnReplaceAll = [this] {
        if (!surface_->isReadOnly())
            ReplaceAll(*surface_, replaceBox_->FindText().text(), replaceBox_->ReplaceText().text(),
                       replaceBox_->Options());
    };
}

void TTextEdit::ApplyScheme()
{
    const QPalette palette = QApplication::palette();
    // Light or dark comes from the application palette.
    const bool dark = IsDarkPalette(palette);
    const QFont font = EditorFont();
    surface_->setFont(font);
    surface_->setMarginsFont(font);
    ApplySurfaceColours(*surface_, dark, palette);
    // Every lexer is recoloured, not only the current one. SetDisplayName relies on this when it
    // switches to another lexer without calling ApplyScheme.
    for (auto& [language, lexer] : highlighters_)
        ApplyColourScheme(*lexer, font, dark, palette);
}

void TTextEdit::SetDisplayName(const QString& name)
{
    displayName_ = name;
    const int chosen = ChooseHighlighter(name);
    // A negative index means no language matched the name. The lexer is removed and the surface
    // font and colours are applied again.
    if (chosen < 0) {
        language_.clear();
        surface_->setLexer(nullptr);
        ApplyScheme();
        return;
    }
    language_ = highlighters_[static_cast<size_t>(chosen)].first;
    surface_->setLexer(highlighters_[static_cast<size_t>(chosen)].second);
}

bool TTextEdit::LoadFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing file reports size 0, so it skips the question and fails at open instead. The
    // question defaults to No and names the display name when one is set.
    if (info.size() > kLargeEntryBytes) {
        const int answer = prompts_.Message(
            kCaption,
            QStringLiteral("%1 is %2. Loading a file this large into the editor can take a long time and much "
                           "memory. Load it?")
                .arg(displayName_.isEmpty() ? info.fileName() : displayName_, FormatSize(double(info.size()))),
            MessageIcon::Question, mbYes | mbNo, mbNo);
        if (answer != mbYes)
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorMessage(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        return false;
    }
    TWaitCursor cursor;
    const TDecodedTextFile decoded = DecodeTextFile(file.readAll());
    format_ = decoded.format;
    tempPath_ = path;
    // For binary entries the exact file bytes are kept, so FileBytes hands back what was loaded
    // rather than the surface content.
    binaryBytes_ = format_.binary ? decoded.document : QByteArray();
    // Scintilla rejects changes to a read-only document, including SCI_CLEARALL and
    // SCI_APPENDTEXT. Loading after a binary entry therefore needs this first; read-only is set
    // again afterwards.
    surface_->setReadOnly(false);
    // With UTF-8 off, every stored byte is one character, which is how Latin-1 and binary
    // documents are shown byte for byte.
    surface_->setUtf8(format_.encoding != TTextEncoding::Latin1);
    surface_->setEolMode(EolModeOf(format_.lineEnding));
    surface_->SendScintilla(Sci::SCI_CLEARALL);
    // An explicit length, so NUL bytes in binary data are appended instead of ending the text.
    surface_->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(decoded.document.size()),
                            decoded.document.constData());
    // Clearing undo, moving to the start and marking unmodified makes the loaded text the
    // baseline: loading cannot be undone, and ConfirmClose sees no change yet.
    surface_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    surface_->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    surface_->setModified(false);
    behaviours_->ForgetEdits();
    surface_->setReadOnly(format_.binary);
    binaryNotice_->setVisible(format_.binary);
    // For example "UTF-8, CR LF", built from the two name functions.
    formatPane_->setText(format_.binary ? QStringLiteral("Binary, read-only")
                                        : EncodingName(format_.encoding) + QStringLiteral(", ") +
                                              LineEndingName(format_.lineEnding));
    UpdateActions();
    ShowCaretPosition();
    return true;
}

QByteArray TTextEdit::FileBytes()
{
    if (format_.binary)
        return binaryBytes_;
    // Called before the bytes are read, so whatever it does to the surface is part of what is
    // saved.
    behaviours_->TrimEditedLines();
    return EncodeTextFile(DocumentBytes(*surface_), format_.encoding);
}

bool TTextEdit::WriteFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QFile file(path);
    // A short write or a failed flush counts as failure too; error takes QFile's message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void TTextEdit::ErrorMessage(const QString& text)
{
    prompts_.Message(QStringLiteral("Quiba"), text, MessageIcon::Error, mbOk, mbOk);
}

bool TTextEdit::SaveToArchive()
{
    // The checks run in order: binary entries are refused with a message, then a missing copy or
    // missing SaveBack returns false silently.
    if (format_.binary) {
        ErrorMessage(QStringLiteral("%1 is binary data: it cannot be saved back into the archive from the editor.")
                         .arg(displayName_));
        return false;
    }
    if (tempPath_.isEmpty() || !SaveBack)
        return false;
    QString error;
    if (!WriteFile(tempPath_, FileBytes(), error)) {
        ErrorMessage(QStringLiteral("Could not write %1: %2").arg(tempPath_, error));
        return false;
    }
    // savedBack_ is set only after SaveBack succeeds; ConfirmClose uses it in place of the
    // modified flag, which stays set.
    if (!SaveBack(tempPath_))
        return false;
    savedBack_ = true;
    return true;
}

void TTextEdit::SaveAs()
{
    const QString extension = ExtensionOf(displayName_);
    // For "notes.txt" the first call yields "*.txt|*.txt|All Files (*.*)|*.*". Each call prepends
    // to the stored filter again.
    saveFilter_ = QStringLiteral("*") + extension + QStringLiteral("|*") + extension + QStringLiteral("|") + saveFilter_;
    FileDialogRequest request;
    request.filter = saveFilter_;
    request.startFolder = options_.GetOption(optEditorSaveDir).toString();
    request.mustExist = false;
    request.confirmOverwrite = true;
    QString chosen;
    if (!prompts_.SaveFile(request, chosen) || chosen.isEmpty())
        return;
    // Typing "report" for "notes.txt" saves "report.txt". A bare "." extension is not appended.
    if (QFileInfo(chosen).suffix().isEmpty() && extension.size() > 1)
        chosen += extension;
    QString error;
    if (!WriteFile(chosen, FileBytes(), error)) {
        ErrorMessage(QStringLiteral("Could not write %1: %2").arg(chosen, error));
        return;
    }
    // The folder is remembered only after a successful write.
    options_.SetOption(optEditorSaveDir, QFileInfo(chosen).absolutePath(), true);
}

void TTextEdit::Print()
{
    // The printer takes the header and footer texts from the archive and entry names.
    TEditorPrinter printer(EntryPageTexts(ArchiveName, displayName_));
    printer.setDocName(displayName_);
    QPrintDialog box(&printer, this);
    box.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (prompts_.RunDialog(box) != QDialog::Accepted)
        return;
    // The print font: Courier New 10 points in the light scheme's colours on white.
    QFont printFont(QStringLiteral("Courier New"), 10);
    // With a lexer, only its styles get the print font and light colours. Without one, the surface
    // font is swapped. ApplyScheme afterwards restores the screen font and scheme.
    printFont.setStyleHint(QFont::TypeWriter);
    QsciLexer* lexer = surface_->lexer();
    if (lexer)
        ApplyColourScheme(*lexer, printFont, false, QApplication::palette());
    else
        surface_->setFont(printFont);
    printer.Print(*surface_, [this](int page) {
        positionPane_->setText(QStringLiteral("Printing page ") + QString::number(page));
        // repaint draws the pane at once, inside the printing call, rather than waiting for the
        // event loop.
        positionPane_->repaint();
    });
    ApplyScheme();
    positionPane_->setText(QStringLiteral("Printing Completed"));
}

void TTextEdit::ConvertSelection(TTextCase to)
{
    if (!surface_->hasSelectedText() || surface_->isReadOnly())
        return;
    // The selection start is taken before replacing, because the replacement moves the selection.
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    surface_->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // Uses the default QLocale. The length may change (upper-casing "ß" gives "SS"), which is why
    // the end is read from the caret rather than computed.
    const QString converted = ConvertCase(surface_->selectedText(), to);
    surface_->replaceSelectedText(converted);
    // The converted text stays selected, so another conversion can follow.
    const long start = surface_->positionFromLineIndex(lineFrom, indexFrom);
    // After replaceSelectedText the caret sits just after the inserted text, so start to caret
    // spans the converted text.
    const long end = surface_->SendScintilla(Sci::SCI_GETCURRENTPOS);
    surface_->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(start), end);
}

void TTextEdit::UpdateActions()
{
    // Copy, Find, Select All, Print and Save As are never disabled here, so a read-only binary
    // entry can still be searched, copied and saved elsewhere.
    const bool editable = !surface_->isReadOnly();
    const bool selected = surface_->hasSelectedText();
    for (QAction* action : {Actions.UpperCase, Actions.LowerCase, Actions.TitleCase})
        action->setEnabled(selected && editable);
    for (QAction* action : {Actions.Save, Actions.Cut, Actions.Paste, Actions.Replace})
        action->setEnabled(editable);
    Actions.Undo->setEnabled(editable && surface_->isUndoAvailable());
    Actions.Redo->setEnabled(editable && surface_->isRedoAvailable());
}

void TTextEdit::ShowCaretPosition()
{
    // Scintilla positions are byte offsets. SCI_GETCOLUMN expands tabs to the tab width, and both
    // values are zero-based, so the start of the text shows "Line: 1, Col: 1".
    const long caret = surface_->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long line = surface_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long column = surface_->SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    positionPane_->setText(QStringLiteral("Line: %1, Col: %2").arg(line + 1).arg(column + 1));
}

void TTextEdit::ShowLockKeys()
{
    const TLockKeys keys = ReadLockKeys();
    const bool on[] = {keys.capsLock, keys.numLock, keys.scrollLock};
    // A disabled label is drawn greyed, which shows the key as off.
    for (size_t i = 0; i < lockPanes_.size(); ++i)
        lockPanes_[i]->setEnabled(on[i]);
}

// The boxes are modeless; raising and activating brings one that is already open to the front.
void TTextEdit::ShowBox(QDialog& box)
{
    box.show();
    box.raise();
    box.activateWindow();
}

bool TTextEdit::ConfirmClose()
{
    // An unmodified text, or one already saved back, closes without a question.
    if (!surface_->isModified() || savedBack_)
        return true;
    const int answer = prompts_.Message(QStringLiteral("Save Changes?"),
                                        QStringLiteral("Save changes to %1?").arg(displayName_),
                                        MessageIcon::Question, mbYes | mbNo | mbCancel, mbYes);
    if (answer == mbYes)
        return SaveToArchive();  // a failed save keeps the window and its text
    // No closes; Cancel, or any other answer, keeps the window open.
    return answer == mbNo;
}

void TTextEdit::reject()
{
    if (ConfirmClose())
        QDialog::reject();
}

bool TTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Hints of the commands under the mouse go to their own pane, leaving the others.
    if (watched == frame_ && event->type() == QEvent::StatusTip) {
        // Returning true stops the frame from also showing the tip as a temporary status bar
        // message.
        hintPane_->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quiba::app
