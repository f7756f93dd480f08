#pragma once
// The image viewer's bridge to ImageMagick (Magick++): the coders Qt lacks or
// mishandles (PCX, TGA, RLE bitmaps, WMF, GIF and cursor writing, JPEG with its
// metadata) and the effects ImageMagick already has. Everything else in the viewer sees
// only QImage; the Magick++ headers stay inside MagickBridge.cpp.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include "dialogs/viewer/MorphOperation.h"

namespace quiba::app::magick {

// Starts ImageMagick once per process and sets its resource limits to the viewer's:
// no image over maxPixels is decoded. Safe to call again.
void Initialize(qint64 maxPixels);

// Whether ImageMagick has a coder of that name (e.g. "PCX") that reads or writes.
bool CanRead(const char* coder);
bool CanWrite(const char* coder);

// Image profiles ("exif", "icc", "xmp", "iptc" ...) and the JPEG quality a file carries,
// read without decoding its pixels.
struct TImageMetadata {
    QList<QPair<QString, QByteArray>> profiles;
    int quality = 0;  // 0: unknown
};

// The size a file says it has, read without decoding its pixels; an invalid size when
// it cannot be read. error receives ImageMagick's reason.
QSize PingSize(const QString& path, const char* coder, QString& error);
TImageMetadata ReadMetadata(const QString& path, const char* coder);

// Decodes a file with the named coder; a null image and the reason on failure.
QImage Read(const QString& path, const char* coder, QString& error);

struct TWriteSettings {
    int quality = 0;             // JPEG quality; 0 leaves the coder's default
    bool runLengthBitmap = false;  // RLE8 compressed bitmap (palette of 256 colours)
    const TImageMetadata* metadata = nullptr;  // profiles to carry over
};
bool Write(const QImage& image, const QString& path, const char* coder, const TWriteSettings& settings,
           QString& error);

// Effects done by ImageMagick; each returns a new image the size of the input.
QImage BrightnessContrast(const QImage& image, double brightness, double contrast);
QImage EqualizeChannels(const QImage& image);
QImage Morphology(const QImage& image, ops::TMorphOperation operation, int kernelSize);

}  // namespace quiba::app::magick
