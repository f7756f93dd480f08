// The image viewer's window: title, zoom items, fit to window, wheel and drag, the undo
// stack, Negative and Gray Scale, Save As, the close question and messages for files it
// cannot show.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "dialogs/viewer/ImageCanvas.h"
#include "dialogs/viewer/ImageOperations.h"
#include "dialogs/viewer/ImgView.h"
#include "ImageTestSupport.h"
#include "ScriptedPrompts.h"

namespace quiba::app::test {
namespace {

// Each test gets its own temporary folder and a ScriptedPrompts object; tests queue the answers
// the viewer's questions should get in prompts_ and afterwards read back the messages and file
// requests it recorded.
class ImgViewTest : public ::testing::Test {
protected:
    // A viewer on a PNG copy of picture, as View/Edit would leave it.
    std::unique_ptr<TImgView> Open(const QImage& picture, const QString& name = "photo.png")
    {
        // The picture is written into dir_, so a test's files sit in one folder; QTemporaryDir
        // removes that folder when the fixture is destroyed.
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        auto viewer = std::make_unique<TImgView>(prompts_);
        viewer->SetDisplayName(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; a failed load is recorded and the viewer is still returned.
        EXPECT_TRUE(viewer->LoadFile(path));
        return viewer;
    }

    QTemporaryDir dir_;
    ScriptedPrompts prompts_;
};

// The title gains the display name only once the window is shown, not when the file is loaded.
TEST_F(ImgViewTest, TitleNamesTheEntryOnceShown)
{
    auto viewer = Open(FourBlocks());
    EXPECT_EQ(viewer->windowTitle(), "Quiba ImageViewer");
    viewer->show();
    EXPECT_EQ(viewer->windowTitle(), "Quiba ImageViewer - photo.png");
    viewer->hide();
}

TEST_F(ImgViewTest, ZoomItemsCarryTheirPercentagesAndSetTheZoom)
{
    auto viewer = Open(FourBlocks(300, 200));
    const QStringList zoomIn{"200%", "300%", "400%", "600%", "800%"};
    const QStringList zoomOut{"75%", "67%", "50%", "33%", "25%", "10%"};
    QList<QAction*> items = viewer->Actions.zoomIn + viewer->Actions.zoomOut;
    const QStringList texts = zoomIn + zoomOut;
    ASSERT_EQ(items.size(), texts.size());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(items[i]->text(), texts[i]);
        // chopped(1) drops the trailing "%", so "67%" gives 67; the item's data must hold that
        // same integer, and triggering it must set exactly that zoom.
        const int percent = texts[i].chopped(1).toInt();
        EXPECT_EQ(items[i]->data().toInt(), percent);
        items[i]->trigger();
        EXPECT_DOUBLE_EQ(viewer->Canvas().Zoom(), percent);
    }
    EXPECT_EQ(viewer->Actions.actualView->text(), "Actual View (1:1)");
    viewer->Actions.actualView->trigger();
    EXPECT_DOUBLE_EQ(viewer->Canvas().Zoom(), 100);
}

TEST_F(ImgViewTest, FitToWindowTwiceReturnsToOneHundred)
{
    // A 1600x1200 picture in a 420x340 window: the width ratio alone is 420/1600, about 26%, and
    // frame and menus take more, so the fitted zoom is expected under 30.
    auto viewer = Open(FourBlocks(1600, 1200));
    viewer->resize(420, 340);
    viewer->show();
    QApplication::processEvents();
    // Index 1 of zoomIn is 300%, by the item order checked in the test above, so fitting starts
    // from a zoom other than 100.
    viewer->Actions.zoomIn[1]->trigger();  // 300%
    viewer->Actions.fitToWindow->trigger();
    EXPECT_TRUE(viewer->Actions.fitToWindow->isChecked());
    const double fitted = viewer->Canvas().Zoom();
    EXPECT_LT(fitted, 30);
    // The whole picture is in view: no scrolling needed.
    EXPECT_EQ(viewer->Canvas().horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(viewer->Canvas().verticalScrollBar()->maximum(), 0);
    // The second trigger turns fitting off and returns to 100%, not to the 300% that was set
    // before fitting began.
    viewer->Actions.fitToWindow->trigger();
    EXPECT_FALSE(viewer->Actions.fitToWindow->isChecked());
    EXPECT_DOUBLE_EQ(viewer->Canvas().Zoom(), 100);
    EXPECT_GT(viewer->Canvas().horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(viewer->Canvas().verticalScrollBar()->maximum(), 0);

    // The wheel ends fitting too, and the menu item's check mark goes with it.
    viewer->Actions.fitToWindow->trigger();
    QWidget* area = viewer->Canvas().viewport();
    // An angle delta of (0, 120) is one wheel notch forward; from the fitted zoom it multiplies by
    // 1.25, which is what the check below expects.
    QWheelEvent wheel(QPointF(50, 50), area->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &wheel);
    EXPECT_FALSE(viewer->Canvas().FitToWindow());
    EXPECT_FALSE(viewer->Actions.fitToWindow->isChecked());
    EXPECT_NEAR(viewer->Canvas().Zoom(), fitted * 1.25, 0.01);
    viewer->hide();
}

TEST_F(ImgViewTest, WheelZoomsAroundThePointerAndDraggingScrolls)
{
    auto viewer = Open(FourBlocks(800, 600));
    viewer->resize(420, 340);
    viewer->show();
    QApplication::processEvents();
    TImageCanvas& canvas = viewer->Canvas();
    QWidget* area = canvas.viewport();
    const QPointF pointer(150, 90);
    // Records the picture point under the pointer at 100%; after the wheel takes the zoom to 125%,
    // the same point must stay under the pointer, within one pixel for scroll bar rounding.
    const QPointF under = canvas.ImagePointAt(pointer);
    QWheelEvent wheel(pointer, area->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &wheel);
    EXPECT_DOUBLE_EQ(canvas.Zoom(), 125);
    EXPECT_NEAR(canvas.ImagePointAt(pointer).x(), under.x(), 1.0);
    EXPECT_NEAR(canvas.ImagePointAt(pointer).y(), under.y(), 1.0);

    const int startX = canvas.horizontalScrollBar()->value();
    const int startY = canvas.verticalScrollBar()->value();
    // Dragging from (200, 200) to (170, 160) moves the pointer by -30 and -40, so the scroll bars
    // must rise by 30 and 40 as the picture follows the pointer.
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(area, QPoint(170, 160));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(170, 160));
    EXPECT_EQ(canvas.horizontalScrollBar()->value(), startX + 30);
    EXPECT_EQ(canvas.verticalScrollBar()->value(), startY + 40);
    viewer->hide();
}

TEST_F(ImgViewTest, UndoTakesBackEveryEditInTurn)
{
    // The top-left block is red 220, so after Negative its red must be 255 - 220 = 35.
    const QImage original = FourBlocks();
    auto viewer = Open(original);
    EXPECT_FALSE(viewer->Actions.undo->isEnabled());
    EXPECT_EQ(viewer->Actions.undo->shortcut(), QKeySequence("Ctrl+Z"));
    viewer->Actions.negative->trigger();
    const QImage negative = viewer->Picture();
    EXPECT_EQ(LargestDifference(negative, ops::Negative(original)), 0);
    EXPECT_EQ(qRed(negative.pixel(0, 0)), 255 - 220);
    viewer->Actions.grayScale->trigger();
    const QRgb grey = viewer->Picture().pixel(0, 0);
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    // Negative and Gray Scale make two undo steps, taken back one at a time below.
    EXPECT_EQ(viewer->UndoDepth(), 2);

    viewer->Actions.undo->trigger();
    EXPECT_EQ(LargestDifference(viewer->Picture(), negative), 0);
    viewer->Actions.undo->trigger();
    EXPECT_EQ(LargestDifference(viewer->Picture(), original), 0);
    EXPECT_FALSE(viewer->Actions.undo->isEnabled());
    // With every edit undone the viewer no longer counts as edited, so closing it would ask
    // nothing.
    EXPECT_FALSE(viewer->Edited());
}

TEST_F(ImgViewTest, CopyPutsThePictureOnTheClipboard)
{
    auto viewer = Open(FourBlocks());
    EXPECT_EQ(viewer->Actions.copy->shortcut(), QKeySequence("Ctrl+C"));
    // Clearing first means an image left on the clipboard earlier cannot make the check pass.
    QApplication::clipboard()->clear();
    viewer->Actions.copy->trigger();
    EXPECT_EQ(LargestDifference(QApplication::clipboard()->image(), FourBlocks()), 0);
}

TEST_F(ImgViewTest, CloseQuestionComesOnlyAfterAnEdit)
{
    auto viewer = Open(FourBlocks());
    viewer->Actions.close->trigger();
    EXPECT_TRUE(prompts_.messages.empty());

    // The first viewer is destroyed before the second opens the same photo.png in dir_.
    viewer.reset();
    viewer = Open(FourBlocks());
    viewer->Actions.negative->trigger();
    // Answering No closes without saving; exactly one question must be recorded.
    prompts_.messageAnswers.push_back(mbNo);
    viewer->Actions.close->trigger();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Save Changes?");
    EXPECT_EQ(prompts_.messages[0].text, "Save changes to photo.png?");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
}

TEST_F(ImgViewTest, SaveAsWritesTheChosenFormatAndKeepsTheCopy)
{
    auto viewer = Open(FourBlocks());
    // The viewer's working copy is read before the edit so Save As can be shown to leave it
    // unchanged.
    const QString copy = viewer->TempPath();
    const std::vector<uint8_t> before = quiba::test::ReadFile(copy.toStdString());
    viewer->Actions.negative->trigger();
    const QString target = dir_.filePath("other.gif");
    // The file dialog is accepted with other.gif; the written format follows that name's
    // extension.
    prompts_.fileAnswers.push_back({true, target});
    viewer->Actions.saveAs->trigger();
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    EXPECT_EQ(prompts_.fileRequests[0].fileName, "photo.png");
    const QImage back = ReadWithImageMagick(target);
    // FourBlocks has only four colours, and so does its negative, so a GIF palette keeps them and
    // the difference must be 0.
    EXPECT_EQ(LargestDifference(back, ops::Negative(FourBlocks())), 0);
    // A GIF file starts with the bytes "GIF".
    EXPECT_EQ(quiba::test::ReadFile(target.toStdString()).at(0), 'G');
    EXPECT_EQ(quiba::test::ReadFile(copy.toStdString()), before);

    // Cancelling writes nothing.
    prompts_.fileAnswers.push_back({false, {}});
    viewer->Actions.saveAs->trigger();
    // Only photo.png and other.gif are in the folder; the cancelled request added nothing.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ImgViewTest, FileItCannotShowGivesAMessageAndNoEditing)
{
    const QString path = dir_.filePath("broken.png");
    ASSERT_TRUE(WriteBytes(path, "not a picture"));
    TImgView viewer(prompts_);
    viewer.SetDisplayName("broken.png");
    EXPECT_FALSE(viewer.LoadFile(path));
    // The canvas shows a message in place of a picture.
    EXPECT_TRUE(viewer.Canvas().Message().startsWith("This file could not be read as a PNG image"));
    for (QAction* a : {viewer.Actions.negative, viewer.Actions.retouch, viewer.Actions.saveToZip,
                       viewer.Actions.saveAs, viewer.Actions.undo})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Nothing could be edited, so closing asks no question.
    viewer.Actions.close->trigger();
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(ImgViewTest, TemporaryCopyIsDeletedWithTheViewer)
{
    auto viewer = Open(FourBlocks());
    const QString copy = viewer->TempPath();
    ASSERT_TRUE(QFileInfo::exists(copy));
    // Destroying the viewer must delete its working copy.
    viewer.reset();
    EXPECT_FALSE(QFileInfo::exists(copy));
}

}  // namespace
}  // namespace quiba::app::test
