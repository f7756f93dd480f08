#pragma once
// Which library decodes and encodes each image format the viewer opens. The choice is
// made when the viewer starts, by asking Qt's image plugins and ImageMagick which
// formats they really have on this system; nothing is assumed.

#include <QString>
#include <QStringList>
#include <vector>

namespace quiba::app {

enum class TImageLibrary { None, Qt, Magick };

// One way to read or write a format: the library and its name for the format.
struct TImageCoder {
    TImageLibrary library = TImageLibrary::None;
    const char* name = "";
    bool Available() const { return library != TImageLibrary::None; }
};

struct TImageFormat {
    QString extension;  // ".jpg", lower case, with the dot
    QString label;      // "JPEG", as the user knows the format
    TImageCoder reader;
    TImageCoder writer;
    bool jpeg = false;              // written with a quality and the original's metadata
    bool runLengthBitmap = false;   // written as an RLE8 compressed bitmap
};

class TImageFormats {
public:
    // Asks the libraries present now which formats they read and write.
    static TImageFormats Probe();

    // The format named by the file's extension (any case); nullptr for one the viewer
    // does not know.
    const TImageFormat* ForFile(const QString& fileName) const;
    const std::vector<TImageFormat>& All() const { return formats_; }
    // Filter for the save box: every format that can be written, then "All Files".
    QString SaveFilter() const;

private:
    std::vector<TImageFormat> formats_;
};

// No image over this many pixels is decoded: 200 megapixels.
inline constexpr qint64 kMaxImagePixels = 200LL * 1000 * 1000;

}  // namespace quiba::app
