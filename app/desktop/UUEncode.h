#pragma once
// The uuencoded text copy of an archive: "begin 0644 name", lines of 45 input bytes,
// the line of the remaining bytes (if any), the line "`" that says zero bytes, "end";
// every line ends in CR LF.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace quiba::app {

// Input bytes per full data line.
inline constexpr int kUUBytesPerLine = 45;

// Where the copy of an archive goes: the archive's folder, its file name up to and
// including the first ".", then "uue" (backup.2002.zip gives backup.uue); a name
// without "." gets ".uue" appended.
QString UUEncodedPath(const QString& archivePath);

// One data line for 0 to 45 bytes, without its line end: the length character, then
// four characters for every three bytes (a short last group is padded with zeros).
QByteArray UUEncodeLine(const char* bytes, int count);

// Encodes everything in input to output in one pass, header and trailer included;
// nameInHeader is the file name the header line gives. Empty on success, else what
// went wrong.
QString UUEncodeStream(QIODevice& input, QIODevice& output, const QString& nameInHeader);

// Encodes the file at source into target. The target is replaced only by a complete
// copy: on any failure an existing target is left as it was and no partial file stays.
// Empty on success, else what went wrong.
QString UUEncodeFile(const QString& source, const QString& target);

}  // namespace quiba::app
