// ImageMagick behind the viewer: coders, metadata, limits and a few effects.

#include "dialogs/viewer/MagickBridge.h"

#include <Magick++.h>
#include <mutex>

namespace quiba::app::magick {

namespace {

// QImage's ARGB32 holds B, G, R, A in memory order on little-endian machines and
// A, R, G, B on big-endian ones; ImageMagick reads and writes either by name.
const char* PixelMap()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
}

Magick::Image ToMagick(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Magick::Image out(static_cast<size_t>(argb.width()), static_cast<size_t>(argb.height()), PixelMap(),
                      Magick::CharPixel, argb.constBits());
    return out;
}

QImage FromMagick(Magick::Image& image)
{
    QImage out(static_cast<int>(image.columns()), static_cast<int>(image.rows()), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    image.write(0, 0, image.columns(), image.rows(), PixelMap(), Magick::CharPixel, out.bits());
    // An image without an alpha channel comes back fully opaque, so it stays RGB32.
    return image.matte() ? out : out.convertToFormat(QImage::Format_RGB32);
}

std::string Spec(const QString& path, const char* coder)
{
    return std::string(coder) + ":" + path.toStdString();
}

}  // namespace

void Initialize(qint64 maxPixels)
{
    static std::once_flag started;
    std::call_once(started, [] { Magick::InitializeMagick(nullptr); });
    // The system policy may set lower limits; ImageMagick then keeps those.
    Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(maxPixels));
}

bool CanRead(const char* coder)
{
    try {
        return Magick::CoderInfo(coder).isReadable();
    } catch (const std::exception&) {
        return false;
    }
}

bool CanWrite(const char* coder)
{
    try {
        return Magick::CoderInfo(coder).isWritable();
    } catch (const std::exception&) {
        return false;
    }
}

QSize PingSize(const QString& path, const char* coder, QString& error)
{
    try {
        Magick::Image image;
        image.ping(Spec(path, coder));
        return QSize(static_cast<int>(qMin<size_t>(image.columns(), INT_MAX)),
                     static_cast<int>(qMin<size_t>(image.rows(), INT_MAX)));
    } catch (const Magick::Warning&) {
        // Warnings leave a usable header behind; the read that follows decides.
        return QSize(0, 0);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        return QSize();
    }
}

TImageMetadata ReadMetadata(const QString& path, const char* coder)
{
    TImageMetadata metadata;
    try {
        Magick::Image image;
        image.ping(Spec(path, coder));
        metadata.quality = static_cast<int>(image.quality());
        for (const char* name : {"exif", "icc", "iptc", "xmp", "8bim"}) {
            const Magick::Blob blob = image.profile(name);
            if (blob.length() > 0)
                metadata.profiles.append({QString::fromLatin1(name),
                                          QByteArray(static_cast<const char*>(blob.data()),
                                                     static_cast<qsizetype>(blob.length()))});
        }
    } catch (const std::exception&) {
        // A file without readable metadata is saved without it.
    }
    return metadata;
}

QImage Read(const QString& path, const char* coder, QString& error)
{
    try {
        Magick::Image image;
        try {
            image.read(Spec(path, coder));
        } catch (const Magick::Warning&) {
            // A warning (an unknown tag, a short palette) still leaves the image read.
        }
        if (image.columns() == 0 || image.rows() == 0) {
            error = QStringLiteral("no image data");
            return {};
        }
        return FromMagick(image);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        return {};
    }
}

bool Write(const QImage& source, const QString& path, const char* coder, const TWriteSettings& settings,
           QString& error)
{
    try {
        Magick::Image image = ToMagick(source);
        if (!source.hasAlphaChannel())
            image.matte(false);
        if (settings.quality > 0)
            image.quality(static_cast<size_t>(settings.quality));
        if (settings.runLengthBitmap) {
            // RLE8 needs a palette image of at most 256 colours.
            image.quantizeColors(256);
            image.quantize();
            image.classType(Magick::PseudoClass);
            image.compressType(Magick::RLECompression);
        }
        if (settings.metadata) {
            for (const auto& [name, data] : settings.metadata->profiles)
                image.profile(name.toStdString(), Magick::Blob(data.constData(), static_cast<size_t>(data.size())));
        }
        image.write(Spec(path, coder));
        return true;
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

QImage BrightnessContrast(const QImage& source, double brightness, double contrast)
{
    Magick::Image image = ToMagick(source);
    image.brightnessContrast(brightness, contrast);
    QImage out = FromMagick(image);
    return source.hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32);
}

QImage EqualizeChannels(const QImage& source)
{
    Magick::Image image = ToMagick(source);
    image.equalize();
    QImage out = FromMagick(image);
    return source.hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32);
}

QImage Morphology(const QImage& source, ops::TMorphOperation operation, int kernelSize)
{
    static constexpr Magick::MorphologyMethod kMethods[] = {
        Magick::ErodeMorphology, Magick::DilateMorphology, Magick::OpenMorphology, Magick::CloseMorphology};
    Magick::Image image = ToMagick(source);
    // A square of kernelSize pixels: ImageMagick's square kernel takes the half width.
    const int radius = qMax(1, kernelSize / 2);
    image.morphology(kMethods[static_cast<int>(operation)], "Square:" + std::to_string(radius));
    QImage out = FromMagick(image);
    return source.hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32);
}

}  // namespace quiba::app::magick
