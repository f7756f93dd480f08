// The effects dialog and the image operations behind it: the page sets of Retouch,
// Effects and Rotate, a live preview on every page, each page's effect applied and
// undone in the viewer, and the operations' results on small pictures.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "dialogs/viewer/EffectPages.h"
#include "dialogs/viewer/EffectsDialog.h"
#include "dialogs/viewer/ImageOperations.h"
#include "dialogs/viewer/ImgView.h"
#include "ImageTestSupport.h"
#include "ScriptedPrompts.h"

namespace quiba::app::test {
namespace {

// Smooth in both directions with a block of detail, so that every effect changes it.
QImage Textured(int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool block = x > width / 3 && x < width / 2 && y > height / 3 && y < height / 2;
            image.setPixel(x, y, block ? qRgb(250, 250, 250) : qRgb(40 + x * 2, 30 + y * 3, 120));
        }
    return image;
}

QStringList TabTitles(TEffectsDialog& dialog)
{
    QStringList titles;
    for (int i = 0; i < dialog.Pages().count(); ++i)
        titles << dialog.Pages().tabText(i);
    return titles;
}

// Sets a control of the current page by its object name.
bool SetControl(QWidget& page, const QString& name, double value)
{
    QObject* control = page.findChild<QObject*>(name);
    if (auto* box = qobject_cast<QSpinBox*>(control))
        box->setValue(static_cast<int>(value));
    else if (auto* real = qobject_cast<QDoubleSpinBox*>(control))
        real->setValue(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(static_cast<int>(value));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setChecked(value != 0);
    else
        return false;
    return true;
}

class EffectsTest : public ::testing::Test {
protected:
    std::unique_ptr<TImgView> Open(const QImage& picture)
    {
        const QString path = dir_.filePath("photo.png");
        EXPECT_TRUE(picture.save(path, "PNG"));
        auto viewer = std::make_unique<TImgView>(prompts_);
        viewer->SetDisplayName("photo.png");
        EXPECT_TRUE(viewer->LoadFile(path));
        return viewer;
    }
    QTemporaryDir dir_;
    ScriptedPrompts prompts_;
};

TEST_F(EffectsTest, EachCommandShowsItsPageSet)
{
    const struct {
        const char* command;
        QStringList pages;
    } cases[] = {
        {"Retouch", {"Contrast", "HSV", "HSL", "RGB", "Equalization", "FFT"}},
        {"Effects", {"User filter", "Bump map", "Lens", "Wave", "Morph filters", "Rotate"}},
        {"Rotate", {"Rotate", "FFT"}},
    };
    auto viewer = Open(Textured());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        QAction* action = c.command == QString("Retouch")   ? viewer->Actions.retouch
                          : c.command == QString("Effects") ? viewer->Actions.effects
                                                            : viewer->Actions.rotate;
        EXPECT_EQ(action->text(), c.command);
        QStringList shown;
        prompts_.dialogScripts.push_back([&shown](QDialog& dialog) {
            shown = TabTitles(static_cast<TEffectsDialog&>(dialog));
            return int(QDialog::Rejected);
        });
        action->trigger();
        EXPECT_EQ(shown, c.pages);
        EXPECT_EQ(prompts_.dialogsRun.back(), c.command);
        // Cancelled: nothing applied.
        EXPECT_EQ(viewer->UndoDepth(), 0);
    }
    // The bit for all pages shows the twelve.
    TEffectsDialog all(kAllEffectPages, Textured(), "All");
    EXPECT_EQ(all.Pages().count(), 12);
}

struct PageCase {
    const char* page;
    int pageSet;
    const char* control;  // "" : the page's starting settings already change the picture
    double value;
};

TEST_F(EffectsTest, EveryPagePreviewsAppliesAndUndoes)
{
    const PageCase cases[] = {
        {"Contrast", kRetouchPages, "contrast", 40},
        {"HSV", kRetouchPages, "hue", 90},
        {"HSL", kRetouchPages, "lightness", 20},
        {"RGB", kRetouchPages, "red", 50},
        {"User filter", kEffectsPages, "bias", 40},
        {"Equalization", kRetouchPages, "perChannelOther", 1},
        {"Bump map", kEffectsPages, "depth", 80},
        {"Lens", kEffectsPages, "refraction", 2.5},
        {"Wave", kEffectsPages, "amplitude", 10},
        {"Morph filters", kEffectsPages, "kernelSize", 9},
        {"Rotate", kEffectsPages, "angle", 30},
        {"FFT", kRetouchPages, "cutoff", 5},
    };
    const QImage original = Textured(320, 240);
    auto viewer = Open(original);
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.page);
        QImage previewBefore, previewAfter, previewSource;
        prompts_.dialogScripts.push_back([&](QDialog& d) {
            auto& dialog = static_cast<TEffectsDialog&>(d);
            const int index = TabTitles(dialog).indexOf(c.page);
            EXPECT_GE(index, 0);
            dialog.Pages().setCurrentIndex(index);
            previewSource = dialog.PreviewSource();
            previewBefore = dialog.PreviewResult();
            EXPECT_TRUE(SetControl(dialog.CurrentPage(), c.control, c.value)) << c.control;
            previewAfter = dialog.PreviewResult();
            return int(QDialog::Accepted);
        });
        viewer->ShowEffects(c.pageSet, "Effects");
        // The preview works on a reduced copy and follows the control.
        EXPECT_LE(std::max(previewSource.width(), previewSource.height()), TEffectsDialog::kPreviewSide);
        EXPECT_NE(LargestDifference(previewAfter, previewBefore), 0);
        // Applied to the whole picture, and undone.
        ASSERT_EQ(viewer->UndoDepth(), 1);
        EXPECT_NE(LargestDifference(viewer->Picture(), original), 0);
        viewer->Undo();
        EXPECT_EQ(LargestDifference(viewer->Picture(), original), 0);
    }
}

TEST(ImageOperations, NeutralSettingsChangeNothing)
{
    const QImage picture = Textured();
    const struct {
        const char* name;
        QImage result;
        int tolerance;  // colour model round trips may move a value by one
    } cases[] = {
        {"contrast", ops::AdjustContrast(picture, {}), 0},
        {"hsv", ops::ShiftHsv(picture, {}), 1},
        {"hsl", ops::ShiftHsl(picture, {}), 1},
        {"rgb", ops::ShiftRgb(picture, {}), 0},
        {"user filter", ops::ApplyUserFilter(picture, {}), 0},
        {"lens refraction 1", ops::Lens(picture, {50, 50, 40, 1.0}), 0},
        {"wave amplitude 0", ops::Wave(picture, {0, 25, 0, true}), 0},
        {"rotate 0", ops::Rotate(picture, {0, Qt::white, false}), 0},
        {"rotate 360", ops::Rotate(picture, {360, Qt::white, false}), 0},
        {"negative twice", ops::Negative(ops::Negative(picture)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(LargestDifference(c.result, picture), 0);
        EXPECT_LE(LargestDifference(c.result, picture), c.tolerance);
    }
}

QImage Solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int CountOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

TEST(ImageOperations, ValuesComeOutAsComputed)
{
    // Offsets clamp at the ends of the range.
    EXPECT_EQ(ops::ShiftRgb(Solid(2, 2, qRgb(100, 100, 100)), {10, -120, 300}).pixel(1, 1) & 0xffffff,
              qRgb(110, 0, 255) & 0xffffff);
    // A box blur of a single white dot: one ninth in each of the nine places.
    QImage dot = Solid(5, 5, qRgb(0, 0, 0));
    dot.setPixel(2, 2, qRgb(255, 255, 255));
    const QImage blurred = ops::ApplyUserFilter(dot, {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0});
    EXPECT_EQ(qRed(blurred.pixel(1, 1)), 28);
    EXPECT_EQ(qRed(blurred.pixel(2, 2)), 28);
    EXPECT_EQ(qRed(blurred.pixel(0, 0)), 0);
    // Grey levels: equal channels at the pixel's luminance.
    const QRgb grey = ops::GrayScale(Solid(1, 1, qRgb(200, 100, 50))).pixel(0, 0);
    EXPECT_EQ(qRed(grey), 124);
    EXPECT_EQ(qGreen(grey), 124);
    EXPECT_EQ(qBlue(grey), 124);
    // A narrow range spreads over the whole scale when equalised together.
    QImage narrow(11, 1, QImage::Format_RGB32);
    for (int x = 0; x < 11; ++x)
        narrow.setPixel(x, 0, qRgb(100 + x, 100 + x, 100 + x));
    const QImage spread = ops::Equalize(narrow, ops::TEqualizeMode::Joint);
    EXPECT_EQ(qRed(spread.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(spread.pixel(10, 0)), 255);
    EXPECT_EQ(qRed(ops::Equalize(narrow, ops::TEqualizeMode::PerChannel).pixel(10, 0)), 255);
}

TEST(ImageOperations, MorphFiltersGrowAndShrinkAWhiteSquare)
{
    QImage square = Solid(20, 20, qRgb(0, 0, 0));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            square.setPixel(x, y, qRgb(255, 255, 255));
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(CountOf(ops::Morph(square, ops::TMorphOperation::Erode, 3), white), 8 * 8);
    EXPECT_EQ(CountOf(ops::Morph(square, ops::TMorphOperation::Dilate, 3), white), 12 * 12);
    EXPECT_EQ(CountOf(ops::Morph(square, ops::TMorphOperation::Open, 3), white), 10 * 10);
    EXPECT_EQ(CountOf(ops::Morph(square, ops::TMorphOperation::Close, 3), white), 10 * 10);
}

TEST(ImageOperations, RotationTurnsCounterClockwiseOnTheBackground)
{
    const QImage picture = FourBlocks(24, 16);
    const QImage quarter = ops::Rotate(picture, {90, Qt::black, false});
    ASSERT_EQ(quarter.size(), QSize(16, 24));
    // The red top-left block ends at the bottom left; the green top-right at the top left.
    EXPECT_EQ(quarter.pixel(1, 22) & 0xffffff, qRgb(220, 30, 30) & 0xffffff);
    EXPECT_EQ(quarter.pixel(1, 1) & 0xffffff, qRgb(30, 200, 60) & 0xffffff);
    // Any other angle grows the picture and fills the corners with the background.
    const QImage turned = ops::Rotate(picture, {45, QColor(Qt::blue), true});
    EXPECT_GT(turned.width(), 24);
    EXPECT_EQ(turned.pixel(0, 0) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
}

TEST(ImageOperations, FrequencyFiltersSeparateFineFromCoarse)
{
    // A one-pixel checkerboard is the highest frequency: a low-pass leaves its mean,
    // a high-pass leaves it as it was.
    QImage board(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(200, 200, 200) : qRgb(40, 40, 40));
    const QImage low = ops::FilterFrequencies(board, {false, 50});
    EXPECT_LE(LargestDifference(low, Solid(32, 32, qRgb(120, 120, 120))), 2);
    const QImage high = ops::FilterFrequencies(board, {true, 50});
    EXPECT_LE(LargestDifference(high, board), 2);
    // The spectrum of an even picture is one bright point in the centre.
    const QImage spectrum = ops::Spectrum(Solid(16, 16, qRgb(90, 90, 90)));
    EXPECT_EQ(qGray(spectrum.pixel(8, 8)), 255);
    EXPECT_EQ(qGray(spectrum.pixel(3, 5)), 0);
}

TEST(ImageOperations, LensMagnifiesAroundItsCentre)
{
    // Vertical stripes one pixel apart in brightness: a lens in the middle shows the
    // centre's column further out than it is.
    QImage ramp(101, 101, QImage::Format_RGB32);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            ramp.setPixel(x, y, qRgb(x * 2, 0, 0));
    const QImage lensed = ops::Lens(ramp, {50, 50, 40, 2.0});
    EXPECT_EQ(qRed(lensed.pixel(50, 50)), 100);
    const int seenAt70 = qRed(lensed.pixel(70, 50)) / 2;
    EXPECT_GT(seenAt70, 50);
    EXPECT_LT(seenAt70, 70);
    // Outside the lens nothing moves.
    EXPECT_EQ(qRed(lensed.pixel(95, 50)), 190);
}

}  // namespace
}  // namespace quiba::app::test
