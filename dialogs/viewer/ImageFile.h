#pragma once
// Reading and writing an image file in the format its extension names, through the
// coder the start-up check chose. Failures come back as sentences for the user.

#include <QImage>
#include <QString>

#include "dialogs/viewer/ImageFormats.h"
#include "dialogs/viewer/MagickBridge.h"

namespace quiba::app {

struct TLoadedImage {
    QImage image;                      // null when the file could not be shown
    QString message;                   // why, in words, when image is null
    magick::TImageMetadata metadata;   // what saving a JPEG carries over
};

TLoadedImage LoadImageFile(const TImageFormats& formats, const QString& path);

// Writes image to path in the format of path's extension; JPEG uses the original's
// quality (92 when unknown) and profiles. The file is written beside the target and
// renamed over it, so a failed write leaves the old file. Returns the reason of a
// failure, empty on success.
QString SaveImageFile(const TImageFormats& formats, const QImage& image, const QString& path,
                      const magick::TImageMetadata& original);

// The JPEG quality used when the original's is unknown.
inline constexpr int kDefaultJpegQuality = 92;

}  // namespace quiba::app
