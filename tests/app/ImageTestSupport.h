#pragma once
// Small pictures for the image viewer's tests, and ImageMagick's command-line tools as
// the outside peer that writes every format the viewer reads and reads back what the
// viewer writes.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "TestSupport.h"

namespace quiba::app::test {

// Four solid blocks, so palette formats keep every colour exactly.
inline QImage FourBlocks(int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, low = y >= height / 2;
            image.setPixel(x, y, !right && !low ? qRgb(220, 30, 30)
                                 : right && !low ? qRgb(30, 200, 60)
                                 : !right        ? qRgb(40, 50, 210)
                                                 : qRgb(240, 220, 40));
        }
    return image;
}

// ImageMagick's own converter (not a wrapper of the same name in front of it).
inline std::string ImageMagick()
{
    using namespace quiba::test;
    return HasTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
}

// ImageMagick's identify, of the same installation as ImageMagick().
inline std::string ImageMagickIdentify()
{
    using namespace quiba::test;
    return HasTool("identify-im6.q16") ? "identify-im6.q16" : "identify";
}

inline bool HasImageMagick()
{
    using namespace quiba::test;
    return HasTool("convert-im6.q16") || HasTool("convert");
}

// Writes image with ImageMagick as "CODER:path", with extra options before the output.
inline bool WriteWithImageMagick(const QImage& image, const QString& path, const std::string& coder,
                                 const std::string& options = {})
{
    using namespace quiba::test;
    QTemporaryDir scratch;
    const QString source = scratch.filePath("source.png");
    if (!image.save(source, "PNG"))
        return false;
    const std::string command = ImageMagick() + " " + Quote(source.toStdString()) + " " + options + " " +
                                Quote(coder + ":" + path.toStdString());
    return RunCommand(command).exitCode == 0;
}

// Decodes a file with ImageMagick (the coder named, or by its content when empty) and
// returns the picture through a PNG that Qt reads.
inline QImage ReadWithImageMagick(const QString& path, const std::string& coder = {})
{
    using namespace quiba::test;
    QTemporaryDir scratch;
    const QString out = scratch.filePath("out.png");
    const std::string input = coder.empty() ? path.toStdString() : coder + ":" + path.toStdString();
    if (RunCommand(ImageMagick() + " " + Quote(input + "[0]") + " " + Quote("PNG32:" + out.toStdString())).exitCode !=
        0)
        return {};
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// A Windows metafile of width x height units (one unit one pixel) filled by one
// rectangle in colour; neither Qt nor ImageMagick write this format.
inline QByteArray MetafileRectangle(int width, int height, QRgb colour)
{
    QByteArray out;
    auto u16 = [&out](int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    auto u32 = [&u16](quint32 v) {
        u16(int(v & 0xffff));
        u16(int(v >> 16));
    };
    // Placeable header: key, handle, bounding box, units per inch (72: one unit one
    // pixel at ImageMagick's default density), reserved, checksum of the ten words.
    u32(0x9AC6CDD7u);
    u16(0);
    u16(0), u16(0), u16(width), u16(height);
    u16(72);
    u32(0);
    quint16 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint16(uchar(out[i]) | (uchar(out[i + 1]) << 8));
    u16(checksum);
    const int recordWords = 5 + 5 + 7 + 4 + 7 + 3;
    u16(1), u16(9), u16(0x0300), u32(9 + recordWords), u16(1), u32(7), u16(0);
    u32(5), u16(0x020B), u16(0), u16(0);             // SetWindowOrg
    u32(5), u16(0x020C), u16(height), u16(width);    // SetWindowExt
    const quint32 bgr = quint32(qRed(colour)) | (quint32(qGreen(colour)) << 8) | (quint32(qBlue(colour)) << 16);
    u32(7), u16(0x02FC), u16(0), u32(bgr), u16(0);   // CreateBrushIndirect, solid
    u32(4), u16(0x012D), u16(0);                     // SelectObject
    u32(7), u16(0x041B), u16(height), u16(width), u16(0), u16(0);  // Rectangle
    u32(3), u16(0);                                  // EOF
    return out;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Largest difference of any channel between two pictures of the same size; -1 when the
// sizes differ.
inline int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

}  // namespace quiba::app::test
