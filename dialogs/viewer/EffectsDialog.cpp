// The effects dialog: tabs of adjustment pages, the preview pair and OK / Cancel.

#include "dialogs/viewer/EffectsDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/viewer/EffectPages.h"

namespace quiba::app {

namespace {

QLabel* PreviewLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(TEffectsDialog::kPreviewSide + 4, TEffectsDialog::kPreviewSide + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

}  // namespace

TEffectsDialog::TEffectsDialog(int pageSet, const QImage& picture, const QString& title, QWidget* parent)
    : QDialog(parent), picture_(picture)
{
    setWindowTitle(title);
    // The preview works on a copy no larger than the preview boxes: quick enough to
    // follow every change of a control.
    previewSource_ = picture.width() > kPreviewSide || picture.height() > kPreviewSide
                         ? picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         : picture;
    previewScale_ = picture.width() > 0 ? double(previewSource_.width()) / picture.width() : 1;

    tabs_ = new QTabWidget(this);
    // Every page's name in view at once: the dialog grows to hold the tab row.
    tabs_->setUsesScrollButtons(false);
    for (TEffectPage* page : CreateEffectPages(pageSet, tabs_)) {
        tabs_->addTab(page, page->Title());
        connect(page, &TEffectPage::Changed, this, &TEffectsDialog::UpdatePreview);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &TEffectsDialog::UpdatePreview);

    before_ = PreviewLabel(this, QStringLiteral("original"));
    after_ = PreviewLabel(this, QStringLiteral("preview"));
    auto* previews = new QGridLayout;
    previews->addWidget(new QLabel(QStringLiteral("Original"), this), 0, 0);
    previews->addWidget(before_, 1, 0);
    previews->addWidget(new QLabel(QStringLiteral("Result"), this), 2, 0);
    previews->addWidget(after_, 3, 0);
    previews->setRowStretch(4, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(tabs_, 1);
    top->addLayout(previews);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    before_->setPixmap(QPixmap::fromImage(previewSource_));
    UpdatePreview();
}

TEffectPage& TEffectsDialog::CurrentPage() const
{
    return *static_cast<TEffectPage*>(tabs_->currentWidget());
}

QImage TEffectsDialog::Result() const
{
    return CurrentPage().Apply(picture_, 1.0);
}

void TEffectsDialog::UpdatePreview()
{
    if (tabs_->count() == 0 || previewSource_.isNull())
        return;
    TEffectPage& page = CurrentPage();
    previewResult_ = page.Apply(previewSource_, previewScale_);
    // A rotation can make the result larger than the box; it is shown reduced.
    const QImage shown = previewResult_.width() > kPreviewSide || previewResult_.height() > kPreviewSide
                             ? previewResult_.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation)
                             : previewResult_;
    after_->setPixmap(QPixmap::fromImage(shown));
    page.PreviewShown(previewResult_);
}

}  // namespace quiba::app
