#pragma once
// The pages of the effects dialog. Each page holds the controls of one adjustment and
// applies it to an image; a page says when a control changed, so the dialog can redraw
// its preview.

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace quiba::app {

// The bit of each page in a page set; kAllEffectPages selects every page.
enum TEffectPageBit : int {
    kAllEffectPages = 1,
    kContrastPage = 2,
    kHsvPage = 4,
    kHslPage = 8,
    kRgbPage = 16,
    kUserFilterPage = 32,
    kEqualizationPage = 64,
    kBumpMapPage = 128,
    kLensPage = 256,
    kWavePage = 512,
    kMorphPage = 1024,
    kRotatePage = 2048,
    kFftPage = 4096,
};

// The page sets of the viewer's commands.
inline constexpr int kRetouchPages = 4190;  // Contrast, HSV, HSL, RGB, Equalization, FFT
inline constexpr int kEffectsPages = 4000;  // User filter, Bump map, Lens, Wave, Morph filters, Rotate
inline constexpr int kRotatePages = 6144;   // Rotate, FFT

class TEffectPage : public QWidget {
    Q_OBJECT
public:
    TEffectPage(int bit, const QString& title, QWidget* parent = nullptr);
    int Bit() const { return bit_; }
    QString Title() const { return title_; }

    // The page's adjustment applied to image. scale is the image's size against the
    // picture being edited (below 1 for the preview), for settings given in pixels.
    virtual QImage Apply(const QImage& image, double scale) const = 0;
    // Told the preview it just produced; a page may show more about it.
    virtual void PreviewShown(const QImage&) {}

signals:
    void Changed();

private:
    int bit_;
    QString title_;
};

// The pages of a page set in the order of their bits, parented to parent.
std::vector<TEffectPage*> CreateEffectPages(int pageSet, QWidget* parent);

}  // namespace quiba::app
