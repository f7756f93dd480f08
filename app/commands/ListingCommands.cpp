// The File menu's "Export Listing" submenu and "ZIP Information": both read the
// engine's entries of the open archive and change nothing in it.

#include <QAction>
#include <QLabel>

#include "app/commands/ListingExport.h"
#include "app/list/ArchiveTotals.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "dialogs/InfoForm.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// Every entry in the engine's order (the directory as read), whatever the tree shows.
std::vector<TListingEntry> ListingEntries(const quiba::TVOZEvOvo& engine)
{
    std::vector<TListingEntry> entries;
    // The loop calls EntryCount() on each pass; the reserve sizes the vector once from the same
    // count.
    entries.reserve(static_cast<size_t>(engine.EntryCount()));
    for (int i = 0; i < engine.EntryCount(); ++i)
        entries.push_back({QString::fromStdString(engine.EntryPath(i)), QString::fromStdString(engine.EntryName(i))});
    return entries;
}

// "1.50 KB (1536 bytes)"
QString SizeWithBytes(uint64_t bytes)
{
    // The exact byte count follows the rounded size, so a value the double conversion rounds is
    // still shown in full.
    return FormatSize(static_cast<double>(bytes)) + QStringLiteral(" (") + QString::number(bytes) +
           QStringLiteral(" bytes)");
}

}  // namespace

void TMainform::ConnectListingCommands()
{
    // Each submenu action is paired with the form it exports; a new form needs a row here and a
    // case in ListingExport.
    const std::pair<QAction*, TListingForm> exports[] = {
        {Actions.ExportAscii, TListingForm::Ascii},
        {Actions.ExportComma, TListingForm::CommaSeparated},
        {Actions.ExportHtml, TListingForm::Html},
        {Actions.ExportXml, TListingForm::Xml},
    };
    for (const auto& [action, form] : exports)
        connect(action, &QAction::triggered, this, [this, form = form] { ExportListing(form); });
    connect(Actions.ZipInformation, &QAction::triggered, this, &TMainform::Information1Click);
}

void TMainform::ExportListing(TListingForm form)
{
    FileDialogRequest request;
    request.filter = ListingFilter(form);
    request.fileName = ListingProposedName(form, ArchiveName);
    request.startFolder = SaveDialogFolder;
    request.mustExist = false;
    request.confirmOverwrite = true;
    QString path;
    // A cancelled save dialog returns before any entry is read or any file is touched.
    if (!prompts_.SaveFile(request, path))
        return;
    const std::vector<TListingEntry> entries = ListingEntries(*engine_);
    // An empty archive writes no comma-separated file and gives no message; the other forms still
    // write their lines with no entries.
    if (form == TListingForm::CommaSeparated && entries.empty())
        return;
    QString error;
    // A write failure goes both to the log and to an error box, naming the path and the reason
    // WriteListing gave.
    if (!WriteListing(path, ListingLines(form, ArchiveName, entries), error)) {
        const QString text = QStringLiteral("Could not write %1: %2").arg(path, error);
        log_->AddError(text);
        ErrorBox(text);
    }
}

void TMainform::Information1Click()
{
    TInfoForm info(this);
    // The totals are summed once and feed the size, ratio and file-count fields below.
    const TArchiveTotals totals = SumEntries(*engine_);
    info.Value(QStringLiteral("Filename:")).setText(ArchiveName);
    info.Value(QStringLiteral("Compressed Size:")).setText(SizeWithBytes(totals.packed));
    info.Value(QStringLiteral("Uncompressed Size:")).setText(SizeWithBytes(totals.size));
    info.Value(QStringLiteral("Ratio:")).setText(QString::number(CompressionRatio(totals.packed, totals.size)) +
                                                 QStringLiteral(" %"));
    info.Value(QStringLiteral("Compression Level:")).setText(QString::number(engine_->PackLevel));
    info.Value(QStringLiteral("Encrypted:")).setText(QStringLiteral("No"));
    info.Value(QStringLiteral("Files:")).setText(QString::number(totals.files));
    // The dialog only shows values; nothing is read back from it.
    prompts_.RunDialog(info);
}

}  // namespace quiba::app
