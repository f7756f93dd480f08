// Loading guards against images too large to hold and files that are not what their
// extension says; saving goes through a temporary file in the same folder.

#include "dialogs/viewer/ImageFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <filesystem>

namespace quiba::app {

namespace {

QString CannotShow(const TImageFormat& format)
{
    return QStringLiteral("This image format (%1) cannot be shown on this system").arg(format.label);
}

QString TooLarge(const QSize& size)
{
    // The limit is shown in whole megapixels through integer division, so 200,000,000 pixels shows
    // as 200.
    return QStringLiteral("This image is too large to be shown: %1 x %2 pixels (the limit is %3 megapixels)")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxImagePixels / 1000000);
}

QString NotDecoded(const QString& label, const QString& reason)
{
    QString text = QStringLiteral("This file could not be read as a %1 image").arg(label);
    // A reason, when the coder gives one, is added on its own line after the sentence.
    if (!reason.isEmpty())
        text += QStringLiteral(":\n") + reason;
    return text;
}

bool Oversized(const QSize& size)
{
    // The product is taken in 64 bits because, for example, 50000 x 50000 overflows int. A size
    // the reader cannot tell (invalid) does not count as oversized, so decoding is still tried.
    return size.isValid() && qint64(size.width()) * qint64(size.height()) > kMaxImagePixels;
}

TLoadedImage LoadWithQt(const TImageFormat& format, const QString& path)
{
    TLoadedImage loaded;
    QImageReader reader(path, format.reader.name);
    // The image comes back in its stored orientation; no orientation tag is applied.
    reader.setAutoTransform(false);
    // Only the coder of the extension: a file that is not what its name says is
    // reported, not shown by whatever coder recognises it.
    reader.setAutoDetectImageFormat(false);
    // size() reads only the header, so an oversized image is refused before any pixel buffer is
    // allocated.
    const QSize size = reader.size();
    if (Oversized(size)) {
        loaded.message = TooLarge(size);
        return loaded;
    }
    loaded.image = reader.read();
    if (loaded.image.isNull())
        loaded.message = NotDecoded(format.label, reader.errorString());
    return loaded;
}

TLoadedImage LoadWithMagick(const TImageFormat& format, const QString& path)
{
    TLoadedImage loaded;
    QString reason;
    const QSize size = magick::PingSize(path, format.reader.name, reason);
    // Unlike the Qt path, a size that cannot be read is already a failure here, and the full
    // decode is not tried.
    if (!size.isValid()) {
        loaded.message = NotDecoded(format.label, reason);
        return loaded;
    }
    if (Oversized(size)) {
        loaded.message = TooLarge(size);
        return loaded;
    }
    loaded.image = magick::Read(path, format.reader.name, reason);
    if (loaded.image.isNull())
        loaded.message = NotDecoded(format.label, reason);
    return loaded;
}

QString WriteWithQt(const TImageFormat& format, const QImage& image, const QString& path, int quality)
{
    QImageWriter writer(path, format.writer.name);
    if (format.writer.name == QByteArrayLiteral("tiff"))
        writer.setCompression(1);  // LZW
    if (format.jpeg)
        writer.setQuality(quality);
    // An empty string means success, which SaveImageFile passes on unchanged.
    if (writer.write(image))
        return {};
    return writer.errorString();
}

}  // namespace

TLoadedImage LoadImageFile(const TImageFormats& formats, const QString& path)
{
    const TImageFormat* format = formats.ForFile(path);
    // The message still names the format, using the upper-cased extension as its label.
    if (!format) {
        TLoadedImage loaded;
        loaded.message = NotDecoded(QFileInfo(path).suffix().toUpper(), QStringLiteral("unknown image type"));
        return loaded;
    }
    if (!format->reader.Available()) {
        TLoadedImage loaded;
        loaded.message = CannotShow(*format);
        return loaded;
    }
    // Each format names exactly one reader library, chosen at start-up, with no fallback to the
    // other library here.
    TLoadedImage loaded = format->reader.library == TImageLibrary::Qt ? LoadWithQt(*format, path)
                                                                       : LoadWithMagick(*format, path);
    // Metadata is read through ImageMagick whenever a JPEG decoded, even if Qt decoded it, so the
    // quality and profiles are there when saving. If ImageMagick lacks JPEG, the metadata stays
    // default.
    if (!loaded.image.isNull() && format->jpeg && magick::CanRead("JPEG"))
        loaded.metadata = magick::ReadMetadata(path, "JPEG");
    return loaded;
}

QString SaveImageFile(const TImageFormats& formats, const QImage& image, const QString& path,
                      const magick::TImageMetadata& original)
{
    const TImageFormat* format = formats.ForFile(path);
    if (!format)
        return QStringLiteral("Images cannot be saved as .%1 files").arg(QFileInfo(path).suffix());
    if (!format->writer.Available())
        return QStringLiteral("This image format (%1) cannot be saved on this system").arg(format->label);

    // The scratch file sits in the target's folder so the final rename never crosses file systems.
    // The XXXXXX part is replaced with unique characters.
    QTemporaryFile scratch(QFileInfo(path).absolutePath() + QStringLiteral("/QVZXXXXXX"));
    if (!scratch.open())
        return QStringLiteral("Cannot write in ") + QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    // It is closed so the writer can open it by name. The object keeps it on disk and, while
    // auto-remove is on, deletes it when it goes out of scope.
    scratch.close();
    const QString scratchPath = scratch.fileName();

    // A quality of zero or less means the original's is unknown.
    const int quality = original.quality > 0 ? original.quality : kDefaultJpegQuality;
    QString error;
    if (format->writer.library == TImageLibrary::Qt) {
        error = WriteWithQt(*format, image, scratchPath, quality);
    } else {
        magick::TWriteSettings settings;
        // A quality of 0 is passed for formats other than JPEG.
        settings.quality = format->jpeg ? quality : 0;
        settings.runLengthBitmap = format->runLengthBitmap;
        // The pointer refers to the caller's metadata, which lives for the whole call.
        settings.metadata = format->jpeg ? &original : nullptr;
        magick::Write(image, scratchPath, format->writer.name, settings, error);
    }
    // Returning here destroys scratch, which removes the partly written file, so the target is
    // untouched.
    if (!error.isEmpty())
        return error;
    // The scratch file was made private; the result gets the permissions of the file it
    // replaces, or the usual ones of a new file.
    const QFileDevice::Permissions permissions =
        QFileInfo::exists(path) ? QFile::permissions(path)
                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                      QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(scratchPath, permissions);
    std::error_code failed;
    // encodeName gives the file-system encoding of each path, and the rename replaces an existing
    // target in one step.
    std::filesystem::rename(QFile::encodeName(scratchPath).toStdString(), QFile::encodeName(path).toStdString(),
                            failed);
    if (failed)
        return QString::fromLocal8Bit(failed.message());
    // The file now lives at path, so the scratch object no longer removes anything on destruction.
    scratch.setAutoRemove(false);
    return {};
}

}  // namespace quiba::app
