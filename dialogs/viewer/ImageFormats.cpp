// The start-up check of the image formats: for each extension the viewer opens, the
// libraries are tried in order of preference and the first one that has the format
// is used.

#include "dialogs/viewer/ImageFormats.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "dialogs/viewer/MagickBridge.h"

namespace quiba::app {

namespace {

// Preferences per format. Qt comes first where its coder is complete; ImageMagick
// takes what Qt lacks (PCX, WMF, GIF and cursor writing, RLE bitmaps) or mishandles
// (Targa variants), and writes JPEG so that the original's quality and profiles go back
// with it. EMF has no decoder on Linux: both lists name nothing that exists.
struct TFormatRow {
    const char* extension;
    const char* label;
    TImageCoder readers[2];  // in order of preference; unused places name no library
    TImageCoder writers[2];
    bool jpeg;
    bool runLengthBitmap;
};

constexpr TImageLibrary Qt = TImageLibrary::Qt;
constexpr TImageLibrary Mk = TImageLibrary::Magick;

const TFormatRow kRows[] = {
    {".jpg", "JPEG", {{Qt, "jpeg"}, {Mk, "JPEG"}}, {{Mk, "JPEG"}, {Qt, "jpeg"}}, true, false},
    {".jpeg", "JPEG", {{Qt, "jpeg"}, {Mk, "JPEG"}}, {{Mk, "JPEG"}, {Qt, "jpeg"}}, true, false},
    {".dib", "DIB", {{Qt, "bmp"}, {Mk, "BMP"}}, {{Qt, "bmp"}, {Mk, "BMP3"}}, false, false},
    {".rle", "RLE", {{Qt, "bmp"}, {Mk, "BMP"}}, {{Mk, "BMP3"}}, false, true},
    {".tga", "TGA", {{Mk, "TGA"}, {Qt, "tga"}}, {{Mk, "TGA"}}, false, false},
    {".wmf", "WMF", {{Mk, "WMF"}}, {}, false, false},
    {".emf", "EMF", {{Mk, "EMF"}}, {{Mk, "EMF"}}, false, false},
    {".ico", "ICO", {{Qt, "ico"}, {Mk, "ICO"}}, {{Qt, "ico"}, {Mk, "ICO"}}, false, false},
    {".cur", "CUR", {{Qt, "cur"}, {Mk, "CUR"}}, {{Mk, "CUR"}}, false, false},
    {".bmp", "BMP", {{Qt, "bmp"}, {Mk, "BMP"}}, {{Qt, "bmp"}, {Mk, "BMP3"}}, false, false},
    {".tif", "TIFF", {{Qt, "tiff"}, {Mk, "TIFF"}}, {{Qt, "tiff"}, {Mk, "TIFF"}}, false, false},
    {".pcx", "PCX", {{Mk, "PCX"}}, {{Mk, "PCX"}}, false, false},
    {".png", "PNG", {{Qt, "png"}, {Mk, "PNG"}}, {{Qt, "png"}, {Mk, "PNG"}}, false, false},
    {".gif", "GIF", {{Qt, "gif"}, {Mk, "GIF"}}, {{Mk, "GIF"}}, false, false},
};

bool QtHas(const QList<QByteArray>& formats, const char* name)
{
    return formats.contains(QByteArray(name));
}

TImageCoder FirstAvailable(const TImageCoder (&choices)[2], const QList<QByteArray>& qtFormats,
                           bool (*magickHas)(const char*))
{
    for (const TImageCoder& coder : choices) {
        if (!coder.Available())
            continue;
        const bool present = coder.library == TImageLibrary::Qt ? QtHas(qtFormats, coder.name) : magickHas(coder.name);
        if (present)
            return coder;
    }
    return {};
}

}  // namespace

TImageFormats TImageFormats::Probe()
{
    magick::Initialize(kMaxImagePixels);
    // Qt's readers refuse images whose buffer exceeds their allocation limit (256 MB by
    // default); the viewer's own limit is in pixels, so Qt's is set to hold the largest
    // image the viewer accepts.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxImagePixels * 4 / (1024 * 1024) + 1));
    const QList<QByteArray> qtReaders = QImageReader::supportedImageFormats();
    const QList<QByteArray> qtWriters = QImageWriter::supportedImageFormats();
    TImageFormats result;
    for (const TFormatRow& row : kRows) {
        TImageFormat format;
        format.extension = QString::fromLatin1(row.extension);
        format.label = QString::fromLatin1(row.label);
        format.reader = FirstAvailable(row.readers, qtReaders, magick::CanRead);
        format.writer = FirstAvailable(row.writers, qtWriters, magick::CanWrite);
        format.jpeg = row.jpeg;
        format.runLengthBitmap = row.runLengthBitmap;
        result.formats_.push_back(format);
    }
    return result;
}

const TImageFormat* TImageFormats::ForFile(const QString& fileName) const
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    const QString extension = name.mid(dot).toLower();
    for (const TImageFormat& format : formats_)
        if (format.extension == extension)
            return &format;
    return nullptr;
}

QString TImageFormats::SaveFilter() const
{
    QStringList parts;
    for (const TImageFormat& format : formats_) {
        if (format.writer.Available())
            parts << format.label + QStringLiteral(" (*") + format.extension + QLatin1Char(')') +
                         QStringLiteral("|*") + format.extension;
    }
    parts << QStringLiteral("All Files (*.*)|*.*");
    return parts.join(QLatin1Char('|'));
}

}  // namespace quiba::app
