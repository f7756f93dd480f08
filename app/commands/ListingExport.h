#pragma once
// The listing of an archive's entries as a file in one of four forms (plain text,
// comma-separated, HTML, XML): the lines of each form, the save dialog's filter and
// proposed name, and writing the lines to disk.

#include <QString>
#include <QStringList>
#include <vector>

namespace quiba::app {

enum class TListingForm { Ascii, CommaSeparated, Html, Xml };

// One entry as the engine holds it: folder path and name, both with "\" between folders.
struct TListingEntry {
    QString path;
    QString name;
};

// The lines of the listing, without line ends. archiveName is the archive's native path.
QStringList ListingLines(TListingForm form, const QString& archiveName, const std::vector<TListingEntry>& entries);

// The save dialog's filter ("Description|patterns|...") for a form.
QString ListingFilter(TListingForm form);
// The name the save dialog proposes: the archive's name with the form's extension.
QString ListingProposedName(TListingForm form, const QString& archiveName);

// Writes the lines as UTF-8 text, each ended by CR LF, replacing the file's content.
// On failure returns false and error says why.
bool WriteListing(const QString& path, const QStringList& lines, QString& error);

// Text made safe inside markup and inside double- or single-quoted attribute values.
QString EscapeHtml(const QString& text);
QString EscapeXml(const QString& text);
// A comma-separated field: quoted (with inner quotes doubled) only when it holds a comma,
// a double quote or a line break.
QString CsvField(const QString& text);

}  // namespace quiba::app
