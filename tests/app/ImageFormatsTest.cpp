// The image viewer's formats: every listed format decodes from files another program
// wrote, every writable one is written so that another program reads it back, and
// files that cannot be shown give their reason in words.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dialogs/viewer/ImageFile.h"
#include "dialogs/viewer/ImageFormats.h"
#include "ImageTestSupport.h"

namespace quiba::app::test {
namespace {

using quiba::test::Quote;
using quiba::test::RunCommand;

// Each test gets its own temporary directory and a freshly probed format list, and nothing runs
// unless ImageMagick is installed.
class ImageFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes before Probe, so the test bodies never run. Their availability checks and
        // peer reads assume ImageMagick is present.
        if (!HasImageMagick())
            GTEST_SKIP() << "ImageMagick's convert is needed to write and read the test images";
        formats_ = TImageFormats::Probe();
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Returns identify's output for a format string such as "%m %C". Both arguments are quoted so
    // paths with spaces stay single arguments.
    std::string Identify(const QString& path, const std::string& format) const
    {
        return RunCommand(ImageMagickIdentify() + " -format " + Quote(format) + " " + Quote(path.toStdString())).output;
    }

    QTemporaryDir dir_;
    TImageFormats formats_;
};

TEST_F(ImageFormatsTest, StartUpCheckFindsACoderForEveryFormatButEmf)
{
    // EMF has neither a reader nor a writer, WMF has a reader only, and every other listed format
    // has both.
    for (const TImageFormat& format : formats_.All()) {
        const bool emf = format.extension == ".emf";
        EXPECT_EQ(format.reader.Available(), !emf) << format.extension.toStdString();
        // Metafiles are read only; everything else can be saved back.
        EXPECT_EQ(format.writer.Available(), !emf && format.extension != ".wmf") << format.extension.toStdString();
    }
    // Extension matching ignores case, so "photo.JPG" finds ".jpg". ".tiff" is not listed even
    // though ".tif" is, and a name with no extension finds nothing.
    ASSERT_NE(formats_.ForFile("photo.JPG"), nullptr);
    EXPECT_EQ(formats_.ForFile("photo.JPG")->extension, ".jpg");
    EXPECT_EQ(formats_.ForFile("drawing.tiff"), nullptr);
    EXPECT_EQ(formats_.ForFile("README"), nullptr);
}

struct WrittenElsewhere {
    const char* file;
    const char* coder;    // ImageMagick's name for what it writes
    const char* options;  // variant: compression, palette
    // The upper bound for LargestDifference against the source picture; 0 demands an exact match.
    int tolerance;        // lossy formats differ a little
};

TEST_F(ImageFormatsTest, EveryListedFormatWrittenByImageMagickDecodes)
{
    // The second JPEG uses 1x1 sampling, so its colour is not subsampled. ".dib" and ".rle" are
    // both written as BMP3, and the ".rle" one is palettised so RLE compression applies.
    const WrittenElsewhere cases[] = {
        {"photo.jpg", "JPEG", "-quality 95", 40},
        {"photo.jpeg", "JPEG", "-quality 80 -sampling-factor 1x1", 40},
        {"plain.dib", "BMP3", "", 0},
        {"packed.rle", "BMP3", "-colors 16 -compress RLE", 0},
        {"plain.tga", "TGA", "-compress None", 0},
        {"packed.tga", "TGA", "-compress RLE", 0},
        {"icon.ico", "ICO", "", 0},
        {"pointer.cur", "CUR", "", 0},
        {"plain.bmp", "BMP", "", 0},
        {"lzw.tif", "TIFF", "-compress LZW", 0},
        {"paint.pcx", "PCX", "", 0},
        {"plain.png", "PNG", "", 0},
        {"lzw.gif", "GIF", "", 0},
    };
    const QImage picture = FourBlocks();
    for (const WrittenElsewhere& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(c.file);
        // ASSERT stops the whole test at the first case ImageMagick cannot write, so later cases
        // are not tried.
        ASSERT_TRUE(WriteWithImageMagick(picture, path, c.coder, c.options));
        const TLoadedImage loaded = LoadImageFile(formats_, path);
        ASSERT_FALSE(loaded.image.isNull()) << loaded.message.toStdString();
        EXPECT_TRUE(loaded.message.isEmpty());
        EXPECT_LE(LargestDifference(loaded.image, picture), c.tolerance);
        // The lower bound rejects a negative result, which the upper bound alone would let
        // through.
        EXPECT_GE(LargestDifference(loaded.image, picture), 0);
    }
    // The RLE case really is a run-length bitmap (compression 1, BI_RLE8).
    const std::vector<uint8_t> rle = quiba::test::ReadFile(Path("packed.rle").toStdString());
    // Offset 30 is the compression field: 14 bytes of file header plus 16 bytes into the info
    // header (size, width, height, planes, bit count). Requiring more than 34 bytes makes sure
    // that 4-byte field is present.
    ASSERT_GT(rle.size(), 34u);
    EXPECT_EQ(rle[30], 1);
}

TEST_F(ImageFormatsTest, MetafileDecodes)
{
    const QString path = Path("drawing.wmf");
    // The metafile fills 80x60 with one colour, so the centre pixel at (40, 30) must carry exactly
    // that colour.
    ASSERT_TRUE(WriteBytes(path, MetafileRectangle(80, 60, qRgb(220, 200, 30))));
    const TLoadedImage loaded = LoadImageFile(formats_, path);
    ASSERT_FALSE(loaded.image.isNull()) << loaded.message.toStdString();
    EXPECT_EQ(loaded.image.size(), QSize(80, 60));
    const QRgb centre = loaded.image.pixel(40, 30);
    EXPECT_EQ(qRed(centre), 220);
    EXPECT_EQ(qGreen(centre), 200);
    EXPECT_EQ(qBlue(centre), 30);
}

TEST_F(ImageFormatsTest, EnhancedMetafileIsExplainedInWords)
{
    const QString path = Path("chart.EMF");
    // 160 bytes of repeated text, not a real enhanced metafile. The expected message is the one
    // for a format without a reader, with the label uppercased.
    ASSERT_TRUE(WriteBytes(path, QByteArray(" EMF", 4).repeated(40)));
    const TLoadedImage loaded = LoadImageFile(formats_, path);
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_EQ(loaded.message, "This image format (EMF) cannot be shown on this system");
}

struct WrittenHere {
    const char* file;
    // An empty value lets ImageMagick detect the format from content. The other values name a
    // coder for formats it would not identify reliably that way.
    const char* peerCoder;  // how ImageMagick is told to read it back ("" : by content)
    int tolerance;
};

TEST_F(ImageFormatsTest, EveryWritableFormatIsReadBackByImageMagick)
{
    const WrittenHere cases[] = {
        {"a.jpg", "", 40}, {"a.jpeg", "", 40}, {"a.dib", "BMP", 0}, {"a.rle", "BMP", 0}, {"a.tga", "TGA", 0},
        {"a.ico", "ICO", 0}, {"a.cur", "CUR", 0}, {"a.bmp", "", 0},   {"a.tif", "", 0},   {"a.pcx", "PCX", 0},
        {"a.png", "", 0},    {"a.gif", "", 0},
    };
    const QImage picture = FourBlocks();
    for (const WrittenHere& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(c.file);
        // An empty string means the save succeeded; any other value is the reason it failed.
        ASSERT_EQ(SaveImageFile(formats_, picture, path, {}), QString());
        const QImage back = ReadWithImageMagick(path, c.peerCoder);
        ASSERT_FALSE(back.isNull());
        EXPECT_LE(LargestDifference(back, picture), c.tolerance);
        EXPECT_GE(LargestDifference(back, picture), 0);
    }
    // The variants the formats call for: GIF and TIFF with LZW, RLE as a run-length
    // bitmap, JPEG at quality 92 when the original's is unknown.
    EXPECT_EQ(Identify(Path("a.gif"), "%m %C"), "GIF LZW");
    EXPECT_EQ(Identify(Path("a.tif"), "%m %C"), "TIFF LZW");
    EXPECT_EQ(Identify(Path("a.jpg"), "%m %Q"), "JPEG 92");
    const std::vector<uint8_t> rle = quiba::test::ReadFile(Path("a.rle").toStdString());
    ASSERT_GT(rle.size(), 34u);
    EXPECT_EQ(rle[30], 1);
    // Metafiles cannot be written: the reason, and nothing left behind.
    EXPECT_EQ(SaveImageFile(formats_, picture, Path("a.wmf"), {}),
              "This image format (WMF) cannot be saved on this system");
    EXPECT_FALSE(QFileInfo::exists(Path("a.wmf")));
    // A refused save must not leave behind any file matching QVZ*.
    EXPECT_EQ(QDir(dir_.path()).entryList({"QVZ*"}, QDir::Files), QStringList());
}

// CRC-32 of the PNG chunk type and data.
quint32 Crc32(const QByteArray& bytes)
{
    // Reflected CRC-32 as PNG uses it: start with all ones, use polynomial 0xEDB88320, and invert
    // the result.
    quint32 crc = 0xffffffffu;
    for (char ch : bytes) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian32(quint32 v)
{
    QByteArray out;
    for (int shift : {24, 16, 8, 0})
        out.append(char((v >> shift) & 0xff));
    return out;
}

// Keeps only the low bytes. With bytes = 2, 15000 (0x3A98) becomes 98 3A.
QByteArray LittleEndian(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

// Headers that claim more than 200 megapixels and carry almost no pixel data.
QByteArray HugePng(quint32 width, quint32 height)
{
    auto chunk = [](const QByteArray& typeAndData) {
        // The length field counts data only, so the 4-byte type is subtracted. The CRC covers type
        // and data; for "IEND" the length is 0.
        return BigEndian32(quint32(typeAndData.size() - 4)) + typeAndData + BigEndian32(Crc32(typeAndData));
    };
    // The header, a few bytes of (not even valid) image data and the end.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR" + BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\x00\x00\x00", 5)) +
           chunk("IDAT" + QByteArray(16, '\0')) + chunk("IEND");
}

QByteArray HugeBitmap(quint32 width, quint32 height)
{
    // 4+4+4+2+2+24 = 40 bytes, matching the size field. Planes is 1, 24 bits per pixel, and every
    // later field is zero.
    QByteArray info = LittleEndian(40, 4) + LittleEndian(width, 4) + LittleEndian(height, 4) + LittleEndian(1, 2) +
                      LittleEndian(24, 2) + QByteArray(24, '\0');
    // The file size is 14 + 40 + 64 = 118. Pixel data starts at offset 54, and only 64 bytes are
    // supplied for 240 megapixels.
    return "BM" + LittleEndian(54 + 64, 4) + LittleEndian(0, 4) + LittleEndian(54, 4) + info + QByteArray(64, '\0');
}

// The header totals 18 bytes: 3 type bytes, 9 zeros for the colour map and origin, 4 for width and
// height, then 0x18 (24 bits) and 0x20 (top-left origin).
QByteArray HugeTarga(quint32 width, quint32 height)
{
    // Uncompressed true colour, 24 bits, origin at the top.
    return QByteArray("\x00\x00\x02", 3) + QByteArray(9, '\0') + LittleEndian(width, 2) + LittleEndian(height, 2) +
           QByteArray("\x18\x20", 2) + QByteArray(64, '\0');
}

TEST_F(ImageFormatsTest, ImagesOverTwoHundredMegapixelsAreRefused)
{
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* size;
    };
    // 300, 240 and 210 megapixels, each over the 200 limit, with the smallest only 10 over.
    const Case cases[] = {
        {"huge.png", HugePng(20000, 15000), "20000 x 15000"},       // read by Qt
        {"huge.bmp", HugeBitmap(20000, 12000), "20000 x 12000"},    // read by Qt
        {"huge.tga", HugeTarga(15000, 14000), "15000 x 14000"},     // read by ImageMagick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteBytes(Path(c.file), c.bytes));
        const TLoadedImage loaded = LoadImageFile(formats_, Path(c.file));
        EXPECT_TRUE(loaded.image.isNull());
        EXPECT_EQ(loaded.message.toStdString(), std::string("This image is too large to be shown: ") + c.size +
                                                    " pixels (the limit is 200 megapixels)");
    }
}

TEST_F(ImageFormatsTest, FileThatIsNotWhatItsExtensionSaysGivesAMessage)
{
    const struct {
        const char* file;
        const char* label;
    } cases[] = {{"notes.png", "PNG"}, {"notes.jpg", "JPEG"}, {"notes.pcx", "PCX"}, {"notes.gif", "GIF"},
                 {"notes.tga", "TGA"}, {"notes.wmf", "WMF"},  {"notes.tif", "TIFF"}, {"empty.bmp", "BMP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The "empty" case writes a zero-byte file; the others get eight lines of text.
        const bool empty = QString(c.file).startsWith("empty");
        ASSERT_TRUE(WriteBytes(Path(c.file), empty ? QByteArray() : QByteArray("plain text, not a picture\n").repeated(8)));
        const TLoadedImage loaded = LoadImageFile(formats_, Path(c.file));
        EXPECT_TRUE(loaded.image.isNull());
        // Only the beginning is compared, so the message may add detail after the label.
        EXPECT_TRUE(loaded.message.startsWith(QStringLiteral("This file could not be read as a %1 image").arg(c.label)))
            << loaded.message.toStdString();
    }
}

TEST_F(ImageFormatsTest, FailedSaveKeepsTheFileItWouldReplace)
{
    const QString path = Path("keep.png");
    ASSERT_TRUE(FourBlocks().save(path, "PNG"));
    const std::vector<uint8_t> before = quiba::test::ReadFile(path.toStdString());
    // A null picture cannot be written; the old file stays as it was.
    EXPECT_NE(SaveImageFile(formats_, QImage(), path, {}), QString());
    EXPECT_EQ(quiba::test::ReadFile(path.toStdString()), before);
    EXPECT_EQ(QDir(dir_.path()).entryList({"QVZ*"}, QDir::Files), QStringList());
}

}  // namespace
}  // namespace quiba::app::test
