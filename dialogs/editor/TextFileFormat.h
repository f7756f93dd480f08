#pragma once
// How the bytes of a file become the editor's text and back: the character encoding
// (UTF-8 with or without a byte-order mark, or Latin-1 byte for byte), the line ending
// it mostly uses, and whether it is text at all. The editor keeps the document's bytes
// as they were read, so saving an untouched file writes the same bytes again.

#include <QByteArray>
#include <QString>

namespace quiba::app {

enum class TTextEncoding { Utf8, Utf8WithBom, Latin1 };
enum class TLineEnding { Lf, CrLf, Cr };

// Bytes at the start of a file that are searched for NUL bytes: one there means the
// file is binary data, not text.
inline constexpr int kBinaryProbeSize = 8 * 1024;

struct TTextFileFormat {
    TTextEncoding encoding = TTextEncoding::Utf8;
    TLineEnding lineEnding = TLineEnding::Lf;
    bool binary = false;
};

// What a file holds: its format, and the document bytes the editor shows (the file
// without its byte-order mark; for Latin-1 and binary files the bytes as they are).
struct TDecodedTextFile {
    TTextFileFormat format;
    QByteArray document;
};

TDecodedTextFile DecodeTextFile(const QByteArray& fileBytes);

// The file bytes for the document bytes in the given encoding (the byte-order mark put
// back where there was one).
QByteArray EncodeTextFile(const QByteArray& document, TTextEncoding encoding);

// The line ending most lines of the text end with; LF when it has no line break.
TLineEnding PredominantLineEnding(const QByteArray& bytes);

// True when the first kBinaryProbeSize bytes hold a NUL byte.
bool LooksBinary(const QByteArray& bytes);

// Names for the status bar: "UTF-8", "UTF-8 with BOM", "Latin-1"; "LF", "CR LF", "CR".
QString EncodingName(TTextEncoding encoding);
QString LineEndingName(TLineEnding ending);

}  // namespace quiba::app
