/*
 * Works out how a file's bytes are shown as editable text, and turns the text back into file
 * bytes. DecodeTextFile flags binary data, picks UTF-8 with BOM, UTF-8 or Latin-1, removes a BOM
 * only when valid UTF-8 follows it, and finds the most common line ending. EncodeTextFile adds the
 * BOM back only for UTF-8 with BOM, so all other documents are written out as they came in.
 */
#include "TextFileFormat.h"

#include <QStringDecoder>

namespace quiba::app {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool IsValidUtf8(const QByteArray& bytes)
{
    // Stateless decodes the buffer in one call, so a sequence cut off at its end counts as an
    // error instead of being held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

bool LooksBinary(const QByteArray& bytes)
{
    return bytes.left(kBinaryProbeSize).contains('\0');
}

TLineEnding PredominantLineEnding(const QByteArray& bytes)
{
    qsizetype lf = 0, crlf = 0, cr = 0;
    // A CR directly followed by LF counts once as CRLF and skips the LF; e.g. "a\r\nb\r\nc\n"
    // gives crlf 2, lf 1 and cr 0, and so CrLf.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lf;
        } else if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    // Ties go to LF: equal CRLF and LF counts, or a text with no line breaks at all, give Lf.
    if (crlf > lf && crlf >= cr)
        return TLineEnding::CrLf;
    if (cr > lf && cr > crlf)
        return TLineEnding::Cr;
    return TLineEnding::Lf;
}

TDecodedTextFile DecodeTextFile(const QByteArray& fileBytes)
{
    TDecodedTextFile decoded;
    decoded.format.binary = LooksBinary(fileBytes);
    // A BOM followed by invalid UTF-8 falls through; the whole buffer is then invalid as well, so
    // it becomes Latin-1 and keeps its BOM bytes.
    if (!decoded.format.binary && fileBytes.startsWith(kUtf8Bom) && IsValidUtf8(fileBytes.mid(kUtf8Bom.size()))) {
        decoded.format.encoding = TTextEncoding::Utf8WithBom;
        decoded.document = fileBytes.mid(kUtf8Bom.size());
    } else {
        // Binary data is shown byte for byte too: as Latin-1 every byte is one character.
        decoded.format.encoding =
            !decoded.format.binary && IsValidUtf8(fileBytes) ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
        decoded.document = fileBytes;
    }
    decoded.format.lineEnding = PredominantLineEnding(decoded.document);
    return decoded;
}

QByteArray EncodeTextFile(const QByteArray& document, TTextEncoding encoding)
{
    return encoding == TTextEncoding::Utf8WithBom ? kUtf8Bom + document : document;
}

QString EncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8WithBom: return QStringLiteral("UTF-8 with BOM");
    case TTextEncoding::Latin1: return QStringLiteral("Latin-1");
    case TTextEncoding::Utf8: break;
    }
    return QStringLiteral("UTF-8");
}

QString LineEndingName(TLineEnding ending)
{
    switch (ending) {
    case TLineEnding::CrLf: return QStringLiteral("CR LF");
    case TLineEnding::Cr: return QStringLiteral("CR");
    case TLineEnding::Lf: break;
    }
    return QStringLiteral("LF");
}

}  // namespace quiba::app
