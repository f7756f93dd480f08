#include "app/desktop/UUEncode.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace quiba::app {
namespace {

constexpr char kLineEnd[] = "\r\n";
// Lines read and written per step: large archives stream through in bounded memory.
constexpr int kBytesPerBlock = kUUBytesPerLine * 1024;

// A 6-bit value as uuencode writes it: 32 + v, with 0 written as "`" so that no line
// carries trailing blanks that mail software could strip.
char UUChar(unsigned value)
{
    value &= 0x3F;
    return value == 0 ? '`' : static_cast<char>(32 + value);
}

}  // namespace

QString UUEncodedPath(const QString& archivePath)
{
    const QFileInfo info(archivePath);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString encoded = dot < 0 ? name + QStringLiteral(".uue") : name.left(dot + 1) + QStringLiteral("uue");
    const QString folder = archivePath.left(archivePath.size() - name.size());
    return folder + encoded;
}

QByteArray UUEncodeLine(const char* bytes, int count)
{
    QByteArray line;
    line.reserve(1 + (count + 2) / 3 * 4);
    line.append(UUChar(static_cast<unsigned>(count)));
    for (int i = 0; i < count; i += 3) {
        const auto byteAt = [&](int k) { return k < count ? static_cast<unsigned char>(bytes[k]) : 0u; };
        const unsigned group = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
        line.append(UUChar(group >> 18));
        line.append(UUChar(group >> 12));
        line.append(UUChar(group >> 6));
        line.append(UUChar(group));
    }
    return line;
}

QString UUEncodeStream(QIODevice& input, QIODevice& output, const QString& nameInHeader)
{
    const auto write = [&output](const QByteArray& text) { return output.write(text) == text.size(); };
    if (!write("begin 0644 " + nameInHeader.toUtf8() + kLineEnd))
        return output.errorString();
    QByteArray block(kBytesPerBlock, Qt::Uninitialized);
    for (;;) {
        // Fill the block completely (a device may return less than asked) so that
        // every line but the last holds exactly 45 bytes.
        qint64 filled = 0;
        while (filled < block.size()) {
            const qint64 got = input.read(block.data() + filled, block.size() - filled);
            if (got < 0)
                return input.errorString();
            if (got == 0)
                break;
            filled += got;
        }
        QByteArray text;
        text.reserve(static_cast<qsizetype>(filled / kUUBytesPerLine + 1) * 64);
        for (qint64 at = 0; at < filled; at += kUUBytesPerLine) {
            const int length = static_cast<int>(std::min<qint64>(kUUBytesPerLine, filled - at));
            text += UUEncodeLine(block.constData() + at, length) + kLineEnd;
        }
        if (!text.isEmpty() && !write(text))
            return output.errorString();
        if (filled < block.size())
            break;
    }
    // The line that says zero bytes ends the data, also after a short last line:
    // uudecode reads every line before it as data, "end" included, and then fails.
    const QByteArray trailer = UUEncodeLine(nullptr, 0) + kLineEnd + QByteArray("end") + kLineEnd;
    if (!write(trailer))
        return output.errorString();
    return {};
}

QString UUEncodeFile(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return input.errorString();
    // The copy is written beside the target under a temporary name and renamed over it
    // only when complete.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return output.errorString();
    const QString failure = UUEncodeStream(input, output, QFileInfo(source).fileName());
    if (!failure.isEmpty()) {
        output.cancelWriting();
        return failure;
    }
    if (!output.commit())
        return output.errorString();
    return {};
}

}  // namespace quiba::app
