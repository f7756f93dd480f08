#pragma once
// TEffectsDialog: the viewer's interactive adjustments. Shows the pages of a page set
// (see EffectPages.h) beside a live preview: a reduced copy of the picture before and
// after the current page's adjustment. Accepting applies that page to the whole
// picture (Result).

#include <QDialog>
#include <QImage>
#include <vector>

class QLabel;
class QTabWidget;

namespace quiba::app {

class TEffectPage;

class TEffectsDialog : public QDialog {
    Q_OBJECT
public:
    TEffectsDialog(int pageSet, const QImage& picture, const QString& title, QWidget* parent = nullptr);

    QTabWidget& Pages() { return *tabs_; }
    TEffectPage& CurrentPage() const;
    // The preview's images: the reduced copy and the current page's result on it.
    const QImage& PreviewSource() const { return previewSource_; }
    const QImage& PreviewResult() const { return previewResult_; }
    // The current page's adjustment on the whole picture.
    QImage Result() const;

    // The longest side of the preview copy.
    static constexpr int kPreviewSide = 240;

private:
    void UpdatePreview();

    QImage picture_;
    QImage previewSource_;
    QImage previewResult_;
    double previewScale_ = 1;
    QTabWidget* tabs_;
    QLabel* before_;
    QLabel* after_;
};

}  // namespace quiba::app
