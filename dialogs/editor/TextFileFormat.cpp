/*
 * Classifies raw file bytes for the editor. Data is binary when a NUL byte appears in the probed
 * prefix; otherwise strict validation chooses UTF-8 with BOM, plain UTF-8 or Latin-1, and the most
 * common line ending is counted. DecodeTextFile strips a valid BOM and EncodeTextFile puts it
 * back, so an unchanged document re-encodes to the bytes it came from.
 */
#include "dialogs/editor/TextFileFormat.h"


namespace quiba::app {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // E0 needs A0 or more (no overlong three-byte forms), ED at most 9F (no surrogates),
            // F0 at least 90 (no overlong four-byte forms), and F4 at most 8F (nothing above
            // U+10FFFF).
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, which must be below n. A trailing "E2 82"
        // gives 0 + 2 >= 2 and fails.
        if (i + extra >= n)
            return false;  // cut short at the end
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool LooksBinary(const QByteArray& bytes)
{
    return bytes.left(kBinaryProbeSize).contains('\0');
}

TLineEnding PredominantLineEnding(const QByteArray& bytes)
{
    qsizetype lf = 0, crlf = 0, cr = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lf;
        } else if (bytes[i] == '\r') {
            // A CR LF pair counts once, and the skip keeps its LF out of the LF count.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    // CR LF must beat LF strictly but wins a tie with CR. CR must beat both strictly. Anything
    // else, including ties with LF or no line breaks at all, is LF: two LF and two CR LF give LF.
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
    // A BOM followed by invalid UTF-8 falls to the else branch. The BOM is valid UTF-8 itself, so
    // the whole fails too, and the file becomes Latin-1 with the BOM bytes kept in the document.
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
