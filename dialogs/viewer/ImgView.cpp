// The image viewer's window: menus, the picture area, the undo stack, saving back and
// the close question.

#include "dialogs/viewer/ImgView.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/viewer/EffectPages.h"
#include "dialogs/viewer/EffectsDialog.h"
#include "dialogs/viewer/ImageCanvas.h"
#include "dialogs/viewer/ImageFile.h"
#include "dialogs/viewer/ImageOperations.h"
#include "uibase/Prompts.h"
#include "uibase/WaitCursor.h"

namespace quiba::app {

namespace {

// The title shown before a file is loaded; showEvent appends " - " and the display name to it.
const QString kTitle = QStringLiteral("Quiba ImageViewer");

// Each step becomes one item of the Zoom In or Zoom Out submenu, labelled "N%" and carrying N as
// its data.
constexpr int kZoomInSteps[] = {200, 300, 400, 600, 800};
constexpr int kZoomOutSteps[] = {75, 67, 50, 33, 25, 10};

}  // namespace

// The formats are probed once here and kept for every load and save this window makes.
TImgView::TImgView(TPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), formats_(TImageFormats::Probe())
{
    setWindowTitle(kTitle);
    setSizeGripEnabled(true);
    canvas_ = new TImageCanvas(this);
    menus_ = new QMenuBar(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menus_);
    layout->addWidget(canvas_, 1);
    layout->addWidget(status_);
    CreateMenus();
    // The status line shows the zoom, so every zoom change on the canvas rewrites it.
    connect(canvas_, &TImageCanvas::ZoomChanged, this, &TImgView::UpdateStatus);
    // The wheel and the zoom items end fitting; the menu's check mark follows.
    connect(canvas_, &TImageCanvas::ZoomChanged, this,
            [this] { Actions.fitToWindow->setChecked(canvas_->FitToWindow()); });
    // A default size for a window without a picture; LoadFile resizes again to fit the loaded
    // image.
    resize(800, 600);
    // Nothing is loaded yet, so every picture command starts disabled and Undo has nothing to take
    // back.
    UpdateActions();
}

// The temporary copy is deleted when the window goes, so Save To ZIP must have run before this for
// an edit to reach the archive.
TImgView::~TImgView()
{
    if (!tempPath_.isEmpty())
        QFile::remove(tempPath_);
}

void TImgView::CreateMenus()
{
    // The slot may be a member function or a lambda; the action is returned so it can be kept in
    // Actions.
    auto add = [this](QMenu* menu, const QString& text, auto slot) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* file = menus_->addMenu(QStringLiteral("&File"));
    Actions.saveToZip = add(file, QStringLiteral("Save To ZIP"), &TImgView::SaveToZip);
    Actions.saveAs = add(file, QStringLiteral("Save As..."), &TImgView::SaveAs);
    file->addSeparator();
    // Close goes through reject, so it asks the same close question as Escape and the window's
    // close button.
    Actions.close = add(file, QStringLiteral("&Close"), &TImgView::reject);

    QMenu* edit = menus_->addMenu(QStringLiteral("&Edit"));
    Actions.undo = add(edit, QStringLiteral("Undo"), &TImgView::Undo);
    Actions.undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Actions.copy = add(edit, QStringLiteral("&Copy"), &TImgView::CopyToClipboard);
    Actions.copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    edit->addSeparator();
    Actions.retouch = add(edit, QStringLiteral("Retouch"), [this] { ShowEffects(kRetouchPages, QStringLiteral("Retouch")); });
    Actions.effects = add(edit, QStringLiteral("Effects"), [this] { ShowEffects(kEffectsPages, QStringLiteral("Effects")); });
    Actions.negative = add(edit, QStringLiteral("Negative"), &TImgView::Negative);
    Actions.grayScale = add(edit, QStringLiteral("Convert To Gray Scale"), &TImgView::ConvertToGrayScale);
    Actions.rotate = add(edit, QStringLiteral("Rotate"), [this] { ShowEffects(kRotatePages, QStringLiteral("Rotate")); });

    QMenu* view = menus_->addMenu(QStringLiteral("&View"));
    // Each zoom item carries its percentage and sets the zoom to it.
    auto zoomItems = [this](QMenu* menu, const auto& steps) {
        QList<QAction*> items;
        for (int percent : steps) {
            QAction* item = menu->addAction(QStringLiteral("%1%").arg(percent));
            item->setData(percent);
            // The percentage is read from the item's data when it is triggered, not captured when
            // the item is made.
            connect(item, &QAction::triggered, this, [this, item] {
                canvas_->SetZoom(item->data().toInt());
                // A chosen zoom ends fitting, so the Fit to Window check mark is cleared.
                Actions.fitToWindow->setChecked(false);
            });
            items << item;
        }
        return items;
    };
    Actions.zoomIn = zoomItems(view->addMenu(QStringLiteral("Zoom In")), kZoomInSteps);
    Actions.zoomOut = zoomItems(view->addMenu(QStringLiteral("Zoom Out")), kZoomOutSteps);
    Actions.actualView = view->addAction(QStringLiteral("Actual View (1:1)"));
    Actions.actualView->setData(100);
    connect(Actions.actualView, &QAction::triggered, this, [this] {
        canvas_->SetZoom(100);
        Actions.fitToWindow->setChecked(false);
    });
    Actions.fitToWindow = add(view, QStringLiteral("Fit to Window"), &TImgView::ToggleFitToWindow);
    Actions.fitToWindow->setCheckable(true);
}

void TImgView::SetDisplayName(const QString& name)
{
    displayName_ = name;
}

// The version counters go back to 0 and the undo stack is emptied, so a fresh load counts as
// unedited and already saved. nextVersion_ is not reset, so later edits still get numbers not used
// before.
bool TImgView::LoadFile(const QString& path)
{
    tempPath_ = path;
    TLoadedImage loaded = LoadImageFile(formats_, path);
    metadata_ = loaded.metadata;
    undo_.clear();
    version_ = savedVersion_ = 0;
    if (loaded.image.isNull())
        canvas_->SetMessage(loaded.message);
    else
        canvas_->SetImage(loaded.image);
    // A window that fits the picture at 100%, within the screen.
    if (!loaded.image.isNull()) {
        // Without a primary screen, a 1024x768 area is assumed.
        const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                              : QSize(1024, 768);
        // Worked example on a 1920x1080 screen: a 500x400 picture gives 540x480; a 3000x2000 one
        // is capped at 1728x972; a 100x100 one is raised to the 400x300 minimum.
        resize(std::clamp(loaded.image.width() + 40, 400, screen.width() * 9 / 10),
               std::clamp(loaded.image.height() + 80, 300, screen.height() * 9 / 10));
    }
    UpdateActions();
    UpdateStatus();
    return !loaded.image.isNull();
}

const QImage& TImgView::Picture() const
{
    return canvas_->Image();
}

// A null result (a failed or empty effect) adds no undo step. Otherwise the old picture is pushed
// with its version number, and the new picture gets a number never used before.
void TImgView::Apply(const QImage& edited)
{
    if (edited.isNull())
        return;
    undo_.push_back({canvas_->Image(), version_});
    version_ = nextVersion_++;
    canvas_->SetImage(edited);
    UpdateActions();
    UpdateStatus();
}

// The popped entry restores its version number as well. Example: load (version 0), edit (version
// 1), save (saved = 1), undo (version 0): Save To ZIP now writes again. Undoing back to the saved
// version makes it write nothing.
void TImgView::Undo()
{
    if (undo_.empty())
        return;
    TVersion previous = std::move(undo_.back());
    undo_.pop_back();
    version_ = previous.number;
    canvas_->SetImage(previous.picture);
    UpdateActions();
    UpdateStatus();
}

void TImgView::CopyToClipboard()
{
    if (!Picture().isNull())
        QGuiApplication::clipboard()->setImage(Picture());
}

void TImgView::Negative()
{
    if (Picture().isNull())
        return;
    // The wait cursor lives until the new image has been applied.
    TWaitCursor cursor;
    Apply(ops::Negative(Picture()));
}

void TImgView::ConvertToGrayScale()
{
    if (Picture().isNull())
        return;
    TWaitCursor cursor;
    Apply(ops::GrayScale(Picture()));
}

// The dialog works on its own copy of the picture, so a cancelled dialog leaves the picture and
// the undo stack as they were.
void TImgView::ShowEffects(int pageSet, const QString& title)
{
    if (Picture().isNull())
        return;
    TEffectsDialog dialog(pageSet, Picture(), title, this);
    if (prompts_.RunDialog(dialog) != QDialog::Accepted)
        return;
    TWaitCursor cursor;
    Apply(dialog.Result());
}

void TImgView::ToggleFitToWindow()
{
    // The check mark is set from the canvas's state after the toggle, not from the action's own
    // toggled state.
    canvas_->SetFitToWindow(!canvas_->FitToWindow());
    Actions.fitToWindow->setChecked(canvas_->FitToWindow());
}

void TImgView::SaveToZip()
{
    if (Picture().isNull())
        return;
    // Only a picture that differs from what the archive holds is written: an image
    // that was never edited (or was undone to what was last saved) leaves the archive
    // as it is.
    if (version_ == savedVersion_)
        return;
    TWaitCursor cursor;
    // The temporary copy is overwritten in place, with the profiles and quality read at load time.
    const QString failure = SaveImageFile(formats_, Picture(), tempPath_, metadata_);
    if (!failure.isEmpty()) {
        prompts_.Message(QStringLiteral("Quiba"), failure, MessageIcon::Error, mbOk, mbOk);
        // savedVersion_ stays as it was, so the next Save To ZIP tries again.
        return;
    }
    savedVersion_ = version_;
    // Without a SaveBack handler, only the temporary copy is updated.
    if (SaveBack)
        SaveBack(tempPath_);
}

void TImgView::SaveAs()
{
    if (Picture().isNull())
        return;
    FileDialogRequest request;
    request.caption = QStringLiteral("Save As");
    request.filter = formats_.SaveFilter();
    // The dialog opens in the folder of the temporary copy, with the entry's display name as the
    // file name.
    request.startFolder = QFileInfo(tempPath_).absolutePath();
    request.fileName = displayName_;
    request.mustExist = false;
    QString chosen;
    if (!prompts_.SaveFile(request, chosen) || chosen.isEmpty())
        return;
    TWaitCursor cursor;
    const QString failure = SaveImageFile(formats_, Picture(), chosen, metadata_);
    // Saving elsewhere leaves savedVersion_ and the undo stack alone, so Save To ZIP and the close
    // question behave as before.
    if (!failure.isEmpty())
        prompts_.Message(QStringLiteral("Quiba"), failure, MessageIcon::Error, mbOk, mbOk);
}

void TImgView::showEvent(QShowEvent* event)
{
    // The name is set after construction, so the title is built only when the window is shown.
    setWindowTitle(kTitle + QStringLiteral(" - ") + displayName_);
    QDialog::showEvent(event);
}

void TImgView::reject()
{
    // Every way of closing comes here: the Close item, Escape and the window's close
    // button (QDialog turns a close event into reject).
    if (Edited()) {
        // Edited depends only on the undo stack. A picture saved after an edit still gets the
        // question, and Yes then writes nothing because the versions match.
        const int answer = prompts_.Message(QStringLiteral("Save Changes?"),
                                            QStringLiteral("Save changes to %1?").arg(displayName_),
                                            MessageIcon::Question, mbYes | mbNo, mbYes);
        if (answer == mbYes)
            SaveToZip();
    }
    // The window closes whatever the answer is and whether or not the save succeeded.
    QDialog::reject();
}

void TImgView::UpdateActions()
{
    const bool shown = !Picture().isNull();
    for (QAction* a : {Actions.saveAs, Actions.copy, Actions.retouch, Actions.effects, Actions.negative,
                       Actions.grayScale, Actions.rotate})
        a->setEnabled(shown);
    // Enabled whenever a picture is shown, even when the saved version is current and SaveToZip
    // would return at once.
    Actions.saveToZip->setEnabled(shown);
    Actions.undo->setEnabled(!undo_.empty());
}

void TImgView::UpdateStatus()
{
    if (Picture().isNull()) {
        status_->clear();
        return;
    }
    // Example: a 640x480 picture at zoom 149.6 shows "  640 x 480   150%".
    status_->setText(QStringLiteral("  %1 x %2   %3%").arg(Picture().width()).arg(Picture().height())
                         .arg(std::lround(canvas_->Zoom())));
}

}  // namespace quiba::app
