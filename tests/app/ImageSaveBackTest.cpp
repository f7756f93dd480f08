// The image viewer over a real archive: View/Edit opens it for image names, Save To
// ZIP puts the edited picture back under its stored path (read back from the archive
// by Python's zipfile), an unedited picture never touches the archive, and a JPEG keeps
// its quality and metadata.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "dialogs/viewer/ImageCanvas.h"
#include "dialogs/viewer/ImageOperations.h"
#include "dialogs/viewer/ImgView.h"
#include "ArchiveCommandFixture.h"
#include "ImageTestSupport.h"

namespace quiba::app::test {
namespace {

using quiba::test::Quote;
using quiba::test::RunCommand;

std::string PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ImageSaveBackTest : public ArchiveCommandTest {
protected:
    // Writes one entry of the archive to a file, read by Python's zipfile.
    bool ReadEntry(const QString& name, const QString& target)
    {
        const std::string script =
            "import sys, zipfile\n"
            "open(sys.argv[3], 'wb').write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n";
        const QString scriptPath = root_ + "/read.py";
        quiba::test::WriteFile(scriptPath.toStdString(), script);
        return RunCommand("python3 " + Quote(scriptPath.toStdString()) + " " + Quote(archive_.toStdString()) + " " +
                          Quote(name.toStdString()) + " " + Quote(target.toStdString()))
                   .exitCode == 0;
    }

    // Opens the viewer on an entry as View/Edit does (extracted into the temporary
    // folder); script drives the viewer.
    void View(const QString& fullName, const std::function<void(TImgView&)>& script)
    {
        Select({fullName});
        prompts_.dialogScripts.push_back([script](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Quiba ImageViewer");
            script(static_cast<TImgView&>(dialog));
            return int(QDialog::Rejected);
        });
        QStringList paths;
        ASSERT_EQ(window_->ExtractItemsToTemp(window_->CollectSelectedItems(), paths), 1);
        window_->ShowImageViewer(QFileInfo(paths.first()).fileName(), paths.first());
        EXPECT_TRUE(prompts_.dialogScripts.empty()) << "the image viewer was not opened";
        EXPECT_FALSE(QFileInfo::exists(paths.first())) << "the viewer left its copy";
    }
};

TEST_F(ImageSaveBackTest, NegativeSavedToZipIsReadBackFromTheArchive)
{
    const QImage picture = FourBlocks();
    ASSERT_TRUE(MakeZip(archive_, {{"pics/photo.png", PngBytes(picture)}, {"notes.txt", "text\n"}}));
    Open(archive_);
    View("pics\\photo.png", [&](TImgView& viewer) {
        EXPECT_EQ(viewer.DisplayName(), "photo.png");
        viewer.Actions.negative->trigger();
        viewer.Actions.saveToZip->trigger();
        // Saving back does not take the edit away: the close question still comes.
        prompts_.messageAnswers.push_back(mbNo);
        viewer.Actions.close->trigger();
    });
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Save Changes?");
    EXPECT_EQ(prompts_.messages[0].text, "Save changes to photo.png?");

    EXPECT_EQ(PythonZipCheck(archive_), "names:pics/photo.png,notes.txt");
    const QString back = root_ + "/back.png";
    ASSERT_TRUE(ReadEntry("pics/photo.png", back));
    EXPECT_EQ(LargestDifference(QImage(back), ops::Negative(picture)), 0);
    // The list shows the archive as it is now; the temporary copy is gone.
    EXPECT_EQ(window_->ListModel().rowCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(window_->EntryCopyFolder() + "pics/photo.png"));
}

TEST_F(ImageSaveBackTest, SecondSaveAtOnceReplacesTheFirst)
{
    // Two saves within the two seconds a zip date can tell apart: the second still
    // replaces the entry.
    const QImage picture = FourBlocks();
    ASSERT_TRUE(MakeZip(archive_, {{"photo.png", PngBytes(picture)}}));
    Open(archive_);
    View("photo.png", [&](TImgView& viewer) {
        viewer.Actions.negative->trigger();
        viewer.Actions.saveToZip->trigger();
        viewer.Actions.grayScale->trigger();
        viewer.Actions.saveToZip->trigger();
        prompts_.messageAnswers.push_back(mbNo);
        viewer.Actions.close->trigger();
    });
    const QString back = root_ + "/back.png";
    ASSERT_TRUE(ReadEntry("photo.png", back));
    EXPECT_EQ(LargestDifference(QImage(back), ops::GrayScale(ops::Negative(picture))), 0);
    EXPECT_EQ(PythonZipCheck(archive_), "names:photo.png");
}

TEST_F(ImageSaveBackTest, YesInTheCloseQuestionSavesBack)
{
    const QImage picture = FourBlocks();
    ASSERT_TRUE(MakeZip(archive_, {{"photo.png", PngBytes(picture)}}));
    Open(archive_);
    View("photo.png", [&](TImgView& viewer) {
        viewer.Actions.grayScale->trigger();
        prompts_.messageAnswers.push_back(mbYes);
        viewer.Actions.close->trigger();
    });
    const QString back = root_ + "/back.png";
    ASSERT_TRUE(ReadEntry("photo.png", back));
    EXPECT_EQ(LargestDifference(QImage(back), ops::GrayScale(picture)), 0);
}

TEST_F(ImageSaveBackTest, UneditedPictureNeverTouchesTheArchive)
{
    ASSERT_TRUE(MakeZip(archive_, {{"photo.png", PngBytes(FourBlocks())}}));
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    const QDateTime modified = QFileInfo(archive_).lastModified();
    View("photo.png", [](TImgView& viewer) {
        viewer.Actions.saveToZip->trigger();
        // An edit taken back by Undo is no edit either.
        viewer.Actions.negative->trigger();
        viewer.Actions.undo->trigger();
        viewer.Actions.saveToZip->trigger();
        viewer.Actions.close->trigger();
    });
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(Bytes(archive_), before);
    EXPECT_EQ(QFileInfo(archive_).lastModified(), modified);
}

TEST_F(ImageSaveBackTest, JpegKeepsItsQualityAndMetadata)
{
    if (!HasImageMagick())
        GTEST_SKIP() << "ImageMagick is needed to write and inspect the JPEG";
    // A JPEG at quality 77 with an EXIF block (camera make "QuibaTest") and an ICC
    // profile, put in front of the image data as a camera would.
    const QString base = root_ + "/base.jpg";
    ASSERT_TRUE(WriteWithImageMagick(FourBlocks(64, 48), base, "JPEG", "-quality 77"));
    QFile baseFile(base);
    ASSERT_TRUE(baseFile.open(QIODevice::ReadOnly));
    const QByteArray jpeg = baseFile.readAll();
    auto segment = [](int marker, const QByteArray& payload) {
        const int length = int(payload.size()) + 2;
        QByteArray head;
        for (int byte : {0xff, marker, length >> 8, length & 0xff})
            head.append(char(byte));
        return head + payload;
    };
    const QByteArray make("QuibaTest\0", 10);
    QByteArray tiff("II*\0\x08\0\0\0\x01\0", 10);
    tiff += QByteArray("\x0f\x01\x02\0", 4) + QByteArray("\x0a\0\0\0", 4) + QByteArray("\x1a\0\0\0", 4);
    tiff += QByteArray(4, '\0') + make;
    QByteArray icc(132, '\0');
    icc[3] = char(132);
    icc.replace(36, 4, "acsp");
    icc.replace(12, 4, "mntr");
    icc.replace(16, 4, "RGB ");
    icc.replace(20, 4, "XYZ ");
    const QByteArray withMetadata = jpeg.left(2) + segment(0xe1, QByteArray("Exif\0\0", 6) + tiff) +
                                    segment(0xe2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc) + jpeg.mid(2);
    ASSERT_TRUE(MakeZip(archive_, {{"camera/photo.jpg", withMetadata.toStdString()}}));

    Open(archive_);
    View("camera\\photo.jpg", [](TImgView& viewer) {
        viewer.Actions.negative->trigger();
        viewer.Actions.saveToZip->trigger();
        viewer.Actions.undo->trigger();
        viewer.Actions.close->trigger();
    });
    const QString back = root_ + "/back.jpg";
    ASSERT_TRUE(ReadEntry("camera/photo.jpg", back));
    EXPECT_EQ(RunCommand(ImageMagickIdentify() + " -format '%Q %[EXIF:Make]' " + Quote(back.toStdString())).output,
              "77 QuibaTest");
    const QString profile = root_ + "/back.icc";
    ASSERT_EQ(RunCommand(ImageMagick() + " " + Quote(back.toStdString()) + " " +
                         Quote("icc:" + profile.toStdString())).exitCode, 0);
    QFile profileFile(profile);
    ASSERT_TRUE(profileFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(profileFile.readAll(), icc);
    // The picture itself is the negative of what was shown (one more JPEG generation).
    const int difference = LargestDifference(QImage(back), ops::Negative(QImage(base)));
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 40);
}

TEST_F(ImageSaveBackTest, ViewEditChoosesTheViewerByExtension)
{
    const std::string png = PngBytes(FourBlocks());
    ASSERT_TRUE(MakeZip(archive_, {{"photo.JPG", png},
                                   {"real.Png", png},
                                   {"source.c", "int main(void) { return 0; }\n"},
                                   {"photo.jp", "not an image extension\n"},
                                   {"drawing.tiff", "four letters: not in the list\n"}}));
    Open(archive_);
    const struct {
        const char* name;
        const char* window;
        const char* shows;  // the viewer: what it shows instead of a picture ("" : the picture)
    } cases[] = {
        {"photo.JPG", "Quiba ImageViewer", "This file could not be read as a JPEG image"},
        {"real.Png", "Quiba ImageViewer", ""},
        {"source.c", "Quiba Edit", ""},
        {"photo.jp", "Quiba Edit", ""},
        {"drawing.tiff", "Quiba Edit", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select({c.name});
        QString title;
        QString message;
        bool picture = false;
        prompts_.dialogScripts.push_back([&](QDialog& dialog) {
            title = dialog.windowTitle();
            if (auto* viewer = qobject_cast<TImgView*>(&dialog)) {
                message = viewer->Canvas().Message();
                picture = !viewer->Picture().isNull();
            }
            return int(QDialog::Rejected);
        });
        window_->ViewImage1Click();
        EXPECT_TRUE(title.startsWith(c.window)) << title.toStdString();
        EXPECT_EQ(message.left(QString(c.shows).size()), QString(c.shows)) << message.toStdString();
        EXPECT_EQ(picture, title.startsWith("Quiba ImageViewer") && QString(c.shows).isEmpty());
        // The copy goes when the window closes.
        EXPECT_FALSE(QFileInfo::exists(window_->EntryCopyFolder() + c.name));
    }
}

}  // namespace
}  // namespace quiba::app::test
