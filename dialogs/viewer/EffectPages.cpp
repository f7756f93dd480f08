// The twelve adjustment pages. Controls carry object names, so that settings can be
// stored, restored and driven by tests; every change emits Changed.

#include "dialogs/viewer/EffectPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "dialogs/viewer/ImageOperations.h"

namespace quiba::app {

// Stores the page's bit in the page set and its title, which the dialog uses as the tab's text.
TEffectPage::TEffectPage(int bit, const QString& title, QWidget* parent) : QWidget(parent), bit_(bit), title_(title)
{
}

namespace {

// A page whose controls are rows of a form.
class TFormPage : public TEffectPage {
public:
    TFormPage(int bit, const QString& title, QWidget* parent) : TEffectPage(bit, title, parent)
    {
        // The form is installed as the page's own layout; subclasses add rows through AddNumber,
        // AddChoice or form_ directly.
        form_ = new QFormLayout(this);
    }

protected:
    // A number with a slider beside it; both show the same value.
    QSpinBox* AddNumber(const QString& label, const QString& name, int minimum, int maximum, int value)
    {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, row);
        auto* box = new QSpinBox(row);
        // Ranges are set before values: a spin box's default range is 0 to 99, so an initial -100
        // set first would be clamped.
        slider->setRange(minimum, maximum);
        box->setRange(minimum, maximum);
        slider->setValue(value);
        box->setValue(value);
        // The spin box carries the plain name and the slider the name plus "Slider", e.g.
        // "contrast" and "contrastSlider".
        box->setObjectName(name);
        slider->setObjectName(name + QStringLiteral("Slider"));
        layout->addWidget(slider, 1);
        layout->addWidget(box);
        // The two controls feed each other. This does not loop, because setValue with an unchanged
        // value emits no valueChanged.
        connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
        connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        // Only the spin box reports Changed: a slider drag reaches it through the box, so each
        // change is reported once.
        connect(box, &QSpinBox::valueChanged, this, &TEffectPage::Changed);
        form_->addRow(label, row);
        return box;
    }

    // Two exclusive choices; returns the first (checked at the start).
    QRadioButton* AddChoice(const QString& label, const QString& first, const QString& second, const QString& name)
    {
        auto* row = new QWidget(this);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* a = new QRadioButton(first, row);
        auto* b = new QRadioButton(second, row);
        a->setObjectName(name);
        b->setObjectName(name + QStringLiteral("Other"));
        // The two buttons share the row as parent, so Qt's automatic exclusivity for radio buttons
        // unchecks one when the other is checked.
        a->setChecked(true);
        layout->addWidget(a);
        layout->addWidget(b);
        // Only the first button is connected. Checking the second unchecks the first, which emits
        // toggled, so each switch gives one Changed.
        connect(a, &QRadioButton::toggled, this, &TEffectPage::Changed);
        form_->addRow(label, row);
        return a;
    }

    QFormLayout* form_;
};

class TContrastPage : public TFormPage {
public:
    explicit TContrastPage(QWidget* parent) : TFormPage(kContrastPage, QStringLiteral("Contrast"), parent)
    {
        contrast_ = AddNumber(QStringLiteral("Contrast"), QStringLiteral("contrast"), -100, 100, 0);
        brightness_ = AddNumber(QStringLiteral("Brightness"), QStringLiteral("brightness"), -100, 100, 0);
    }
    // The offsets are not in pixels, so the preview scale is ignored.
    QImage Apply(const QImage& image, double) const override
    {
        return ops::AdjustContrast(image, {contrast_->value(), brightness_->value()});
    }

private:
    QSpinBox* contrast_;
    QSpinBox* brightness_;
};

// A page of three offsets, one per channel of a colour model (HSV, HSL or RGB): the
// three pages differ only in their names, their ranges and the operation they run.
class TChannelShiftPage : public TFormPage {
public:
    struct TChannel {
        const char* label;
        const char* name;
        int range;  // the offset runs from -range to +range
    };
    using TShift = std::function<QImage(const QImage&, int, int, int)>;

    // The three spin boxes are created in the order of channels, and Apply passes their values to
    // shift in that same order.
    TChannelShiftPage(int bit, const QString& title, const std::array<TChannel, 3>& channels, TShift shift,
                      QWidget* parent)
        : TFormPage(bit, title, parent), shift_(std::move(shift))
    {
        // Each offset starts at 0 and runs from -range to +range, e.g. hue from -180 to 180.
        for (size_t i = 0; i < channels.size(); ++i)
            offsets_[i] = AddNumber(QString::fromLatin1(channels[i].label), QString::fromLatin1(channels[i].name),
                                    -channels[i].range, channels[i].range, 0);
    }
    QImage Apply(const QImage& image, double) const override
    {
        return shift_(image, offsets_[0]->value(), offsets_[1]->value(), offsets_[2]->value());
    }

private:
    TShift shift_;
    std::array<QSpinBox*, 3> offsets_{};
};

// Hue runs to ±180; saturation and value run to ±100.
TEffectPage* MakeHsvPage(QWidget* parent)
{
    return new TChannelShiftPage(
        kHsvPage, QStringLiteral("HSV"), {{{"Hue", "hue", 180}, {"Saturation", "saturation", 100}, {"Value", "value", 100}}},
        [](const QImage& image, int h, int s, int v) { return ops::ShiftHsv(image, {h, s, v}); }, parent);
}

TEffectPage* MakeHslPage(QWidget* parent)
{
    return new TChannelShiftPage(
        kHslPage, QStringLiteral("HSL"),
        {{{"Hue", "hue", 180}, {"Saturation", "saturation", 100}, {"Lightness", "lightness", 100}}},
        [](const QImage& image, int h, int s, int l) { return ops::ShiftHsl(image, {h, s, l}); }, parent);
}

// Each colour channel is offset by up to ±255.
TEffectPage* MakeRgbPage(QWidget* parent)
{
    return new TChannelShiftPage(
        kRgbPage, QStringLiteral("RGB"), {{{"Red", "red", 255}, {"Green", "green", 255}, {"Blue", "blue", 255}}},
        [](const QImage& image, int r, int g, int b) { return ops::ShiftRgb(image, {r, g, b}); }, parent);
}

class TUserFilterPage : public TEffectPage {
public:
    explicit TUserFilterPage(QWidget* parent) : TEffectPage(kUserFilterPage, QStringLiteral("User filter"), parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        // Starting values come from a default-constructed ops::TUserFilter, so the page opens on
        // that filter's kernel, divisor and bias.
        const ops::TUserFilter identity;
        // The nine cells fill a 3×3 grid row by row: cell i goes to row i/3 and column i%3, e.g.
        // kernel5 sits at row 1, column 2.
        for (int i = 0; i < 9; ++i) {
            auto* cell = new QSpinBox(this);
            // The range is set before the value so negative starting values are not clamped to the
            // default 0 to 99.
            cell->setRange(-99, 99);
            cell->setValue(identity.kernel[static_cast<size_t>(i)]);
            cell->setObjectName(QStringLiteral("kernel%1").arg(i));
            connect(cell, &QSpinBox::valueChanged, this, &TEffectPage::Changed);
            grid->addWidget(cell, i / 3, i % 3);
            cells_[static_cast<size_t>(i)] = cell;
        }
        layout->addWidget(new QLabel(QStringLiteral("Kernel"), this));
        layout->addLayout(grid);
        auto* form = new QFormLayout;
        divisor_ = NewBox(QStringLiteral("divisor"), -999, 999, identity.divisor);
        bias_ = NewBox(QStringLiteral("bias"), -255, 255, identity.bias);
        form->addRow(QStringLiteral("Divisor"), divisor_);
        form->addRow(QStringLiteral("Bias"), bias_);
        layout->addLayout(form);
        layout->addStretch(1);
    }
    // The filter is rebuilt from the controls on every call, so it always matches what is shown.
    QImage Apply(const QImage& image, double) const override
    {
        ops::TUserFilter filter;
        for (size_t i = 0; i < 9; ++i)
            filter.kernel[i] = cells_[i]->value();
        filter.divisor = divisor_->value();
        filter.bias = bias_->value();
        return ops::ApplyUserFilter(image, filter);
    }

private:
    // Like AddNumber but without a slider and not placed in a form; the caller adds the box where
    // it belongs.
    QSpinBox* NewBox(const QString& name, int minimum, int maximum, int value)
    {
        auto* box = new QSpinBox(this);
        box->setRange(minimum, maximum);
        box->setValue(value);
        box->setObjectName(name);
        connect(box, &QSpinBox::valueChanged, this, &TEffectPage::Changed);
        return box;
    }

    std::array<QSpinBox*, 9> cells_{};
    QSpinBox* divisor_;
    QSpinBox* bias_;
};

class TEqualizationPage : public TFormPage {
public:
    explicit TEqualizationPage(QWidget* parent) : TFormPage(kEqualizationPage, QStringLiteral("Equalization"), parent)
    {
        perChannel_ = AddChoice(QStringLiteral("Histogram"), QStringLiteral("Each channel on its own"),
                                QStringLiteral("All channels together"), QStringLiteral("perChannel"));
    }
    QImage Apply(const QImage& image, double) const override
    {
        // The first choice, checked at the start, gives PerChannel; the second gives Joint.
        return ops::Equalize(image, perChannel_->isChecked() ? ops::TEqualizeMode::PerChannel
                                                             : ops::TEqualizeMode::Joint);
    }

private:
    QRadioButton* perChannel_;
};

class TBumpMapPage : public TFormPage {
public:
    explicit TBumpMapPage(QWidget* parent) : TFormPage(kBumpMapPage, QStringLiteral("Bump map"), parent)
    {
        // Starting values come from a default-constructed ops::TBumpMap; the light position is a
        // percentage of the image.
        const ops::TBumpMap start;
        lightX_ = AddNumber(QStringLiteral("Light left (%)"), QStringLiteral("lightX"), 0, 100, start.lightX);
        lightY_ = AddNumber(QStringLiteral("Light top (%)"), QStringLiteral("lightY"), 0, 100, start.lightY);
        depth_ = AddNumber(QStringLiteral("Depth"), QStringLiteral("depth"), 1, 100, start.depth);
    }
    QImage Apply(const QImage& image, double) const override
    {
        return ops::BumpMap(image, {lightX_->value(), lightY_->value(), depth_->value()});
    }

private:
    QSpinBox* lightX_;
    QSpinBox* lightY_;
    QSpinBox* depth_;
};

class TLensPage : public TFormPage {
public:
    explicit TLensPage(QWidget* parent) : TFormPage(kLensPage, QStringLiteral("Lens"), parent)
    {
        const ops::TLens start;
        centerX_ = AddNumber(QStringLiteral("Centre left (%)"), QStringLiteral("centerX"), 0, 100, start.centerX);
        centerY_ = AddNumber(QStringLiteral("Centre top (%)"), QStringLiteral("centerY"), 0, 100, start.centerY);
        radius_ = AddNumber(QStringLiteral("Radius (%)"), QStringLiteral("radius"), 1, 100, start.radius);
        // A separate double spin box, because AddNumber only makes integer controls; refraction
        // runs from 1.0 to 5.0 in steps of 0.1.
        refraction_ = new QDoubleSpinBox(this);
        refraction_->setRange(1.0, 5.0);
        refraction_->setSingleStep(0.1);
        refraction_->setValue(start.refraction);
        refraction_->setObjectName(QStringLiteral("refraction"));
        connect(refraction_, &QDoubleSpinBox::valueChanged, this, &TEffectPage::Changed);
        form_->addRow(QStringLiteral("Refraction"), refraction_);
    }
    QImage Apply(const QImage& image, double) const override
    {
        return ops::Lens(image, {centerX_->value(), centerY_->value(), radius_->value(), refraction_->value()});
    }

private:
    QSpinBox* centerX_;
    QSpinBox* centerY_;
    QSpinBox* radius_;
    QDoubleSpinBox* refraction_;
};

class TWavePage : public TFormPage {
public:
    explicit TWavePage(QWidget* parent) : TFormPage(kWavePage, QStringLiteral("Wave"), parent)
    {
        const ops::TWave start;
        // Amplitude runs from 0 to 50 %, wavelength from 1 to 200 % and phase from 0 to 359
        // degrees.
        amplitude_ = AddNumber(QStringLiteral("Amplitude (%)"), QStringLiteral("amplitude"), 0, 50, start.amplitude);
        wavelength_ =
            AddNumber(QStringLiteral("Wavelength (%)"), QStringLiteral("wavelength"), 1, 200, start.wavelength);
        phase_ = AddNumber(QStringLiteral("Phase (degrees)"), QStringLiteral("phase"), 0, 359, start.phase);
        // Apply passes true for Horizontal, the first choice, and false for Vertical.
        horizontal_ = AddChoice(QStringLiteral("Direction"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
                                QStringLiteral("horizontal"));
    }
    QImage Apply(const QImage& image, double) const override
    {
        return ops::Wave(image, {amplitude_->value(), wavelength_->value(), phase_->value(), horizontal_->isChecked()});
    }

private:
    QSpinBox* amplitude_;
    QSpinBox* wavelength_;
    QSpinBox* phase_;
    QRadioButton* horizontal_;
};

class TMorphPage : public TFormPage {
public:
    explicit TMorphPage(QWidget* parent) : TFormPage(kMorphPage, QStringLiteral("Morph filters"), parent)
    {
        // Apply casts the combo's index to ops::TMorphOperation, so these items must stay in the
        // order of that enumeration.
        operation_ = new QComboBox(this);
        operation_->addItems({QStringLiteral("Erode"), QStringLiteral("Dilate"), QStringLiteral("Open"),
                              QStringLiteral("Close")});
        operation_->setObjectName(QStringLiteral("operation"));
        connect(operation_, &QComboBox::currentIndexChanged, this, &TEffectPage::Changed);
        form_->addRow(QStringLiteral("Filter"), operation_);
        size_ = AddNumber(QStringLiteral("Kernel size"), QStringLiteral("kernelSize"), 1, 31, 3);
    }
    // For example, kernel 9 at scale 0.25 gives lround(2.25) = 2; kernel 1 at scale 0.1 rounds to
    // 0 and is raised to 1.
    QImage Apply(const QImage& image, double scale) const override
    {
        // The kernel is in pixels of the picture; the preview's smaller copy gets a
        // kernel of the same size relative to it.
        const int size = std::max(1, static_cast<int>(std::lround(size_->value() * scale)));
        return ops::Morph(image, static_cast<ops::TMorphOperation>(operation_->currentIndex()), size);
    }

private:
    QComboBox* operation_;
    QSpinBox* size_;
};

class TRotatePage : public TFormPage {
public:
    explicit TRotatePage(QWidget* parent) : TFormPage(kRotatePage, QStringLiteral("Rotate"), parent)
    {
        // The angle runs from -360 to 360 with one decimal, while the slider covers only -180 to
        // 180.
        angle_ = new QDoubleSpinBox(this);
        angle_->setRange(-360, 360);
        angle_->setDecimals(1);
        angle_->setObjectName(QStringLiteral("angle"));
        auto* dial = new QSlider(Qt::Horizontal, this);
        dial->setRange(-180, 180);
        dial->setObjectName(QStringLiteral("angleSlider"));
        // The box is set only when its rounded value differs from the slider, so a fractional
        // angle such as 45.3 survives while the slider is at 45. Moving the slider to 46 sets 46.
        connect(dial, &QSlider::valueChanged, angle_, [this](int v) {
            if (std::lround(angle_->value()) != v)
                angle_->setValue(v);
        });
        connect(angle_, &QDoubleSpinBox::valueChanged, dial, [dial](double v) {
            QSignalBlocker quiet(dial);
            // std::remainder folds the angle into -180 to 180, e.g. 270 gives -90 and -200 gives
            // 160. The blocker keeps the slider from writing its rounded value back to the box.
            dial->setValue(static_cast<int>(std::lround(std::remainder(v, 360.0))));
        });
        // Only the box reports Changed, because every slider move reaches it.
        connect(angle_, &QDoubleSpinBox::valueChanged, this, &TEffectPage::Changed);
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(dial, 1);
        layout->addWidget(angle_);
        form_->addRow(QStringLiteral("Angle (degrees)"), row);

        background_ = new QComboBox(this);
        // The combo is editable so any colour text can be typed; currentTextChanged fires on each
        // keystroke, and each one redraws the preview.
        background_->setEditable(true);
        background_->addItems({QStringLiteral("white"), QStringLiteral("black"), QStringLiteral("gray"),
                               QStringLiteral("transparent")});
        background_->setObjectName(QStringLiteral("background"));
        background_->setToolTip(QStringLiteral("A colour name or #rrggbb"));
        connect(background_, &QComboBox::currentTextChanged, this, &TEffectPage::Changed);
        form_->addRow(QStringLiteral("Background"), background_);

        antialias_ = new QCheckBox(QStringLiteral("Antialias"), this);
        antialias_->setChecked(true);
        antialias_->setObjectName(QStringLiteral("antialias"));
        connect(antialias_, &QCheckBox::toggled, this, &TEffectPage::Changed);
        form_->addRow(QString(), antialias_);
    }
    QImage Apply(const QImage& image, double) const override
    {
        // Text that does not parse as a colour falls back to white, so the preview keeps drawing
        // while a name is being typed.
        QColor background = QColor::fromString(background_->currentText().trimmed());
        if (!background.isValid())
            background = Qt::white;
        return ops::Rotate(image, {angle_->value(), background, antialias_->isChecked()});
    }

private:
    QDoubleSpinBox* angle_;
    QComboBox* background_;
    QCheckBox* antialias_;
};

class TFftPage : public TFormPage {
public:
    explicit TFftPage(QWidget* parent) : TFormPage(kFftPage, QStringLiteral("FFT"), parent)
    {
        lowPass_ = AddChoice(QStringLiteral("Filter"), QStringLiteral("Low-pass"), QStringLiteral("High-pass"),
                             QStringLiteral("lowPass"));
        cutoff_ = AddNumber(QStringLiteral("Cut-off (%)"), QStringLiteral("cutoff"), 1, 100, 30);
        spectrum_ = new QLabel(this);
        spectrum_->setObjectName(QStringLiteral("spectrum"));
        spectrum_->setFixedSize(160, 160);
        spectrum_->setAlignment(Qt::AlignCenter);
        spectrum_->setToolTip(QStringLiteral("Spectrum of the result; low frequencies in the centre"));
        form_->addRow(QStringLiteral("Spectrum"), spectrum_);
    }
    QImage Apply(const QImage& image, double) const override
    {
        // The operation takes a high-pass flag, so it is the negation of the Low-pass button; the
        // cut-off starts at 30 %.
        return ops::FilterFrequencies(image, {!lowPass_->isChecked(), cutoff_->value()});
    }
    // The dialog passes its preview result, so the spectrum shown is the filtered image's, scaled
    // to the 160×160 label keeping its aspect ratio.
    void PreviewShown(const QImage& preview) override
    {
        const QImage spectrum = ops::Spectrum(preview);
        spectrum_->setPixmap(QPixmap::fromImage(
            spectrum.scaled(spectrum_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

private:
    QRadioButton* lowPass_;
    QSpinBox* cutoff_;
    QLabel* spectrum_;
};

}  // namespace

// Pages come out in the fixed order of the checks below, whatever order the bits are given in. For
// example, kRotatePages is 6144 = 2048 + 4096, which gives Rotate then FFT.
std::vector<TEffectPage*> CreateEffectPages(int pageSet, QWidget* parent)
{
    // When bit 1 is set, every page is made whatever other bits are present; a pageSet of 1 gives
    // all twelve.
    const bool all = pageSet & kAllEffectPages;
    std::vector<TEffectPage*> pages;
    auto want = [&](int bit) { return all || (pageSet & bit); };
    if (want(kContrastPage))
        pages.push_back(new TContrastPage(parent));
    if (want(kHsvPage))
        pages.push_back(MakeHsvPage(parent));
    if (want(kHslPage))
        pages.push_back(MakeHslPage(parent));
    if (want(kRgbPage))
        pages.push_back(MakeRgbPage(parent));
    if (want(kUserFilterPage))
        pages.push_back(new TUserFilterPage(parent));
    if (want(kEqualizationPage))
        pages.push_back(new TEqualizationPage(parent));
    if (want(kBumpMapPage))
        pages.push_back(new TBumpMapPage(parent));
    if (want(kLensPage))
        pages.push_back(new TLensPage(parent));
    if (want(kWavePage))
        pages.push_back(new TWavePage(parent));
    if (want(kMorphPage))
        pages.push_back(new TMorphPage(parent));
    if (want(kRotatePage))
        pages.push_back(new TRotatePage(parent));
    if (want(kFftPage))
        pages.push_back(new TFftPage(parent));
    return pages;
}

}  // namespace quiba::app
