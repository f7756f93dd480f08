#pragma once
// The image operations of the viewer and its effects dialog, all over QImage in one
// place. Each takes an image and its parameters and returns a new image; the input is
// never changed. Distances are given relative to the image (percent) where a preview
// of a reduced copy must look like the result on the whole image.

#include <QColor>
#include <QImage>
#include <array>

#include "dialogs/viewer/MorphOperation.h"

namespace quiba::app::ops {

QImage Negative(const QImage& image);
QImage GrayScale(const QImage& image);

// Contrast and brightness, each -100 to 100 (0 changes nothing).
struct TContrast {
    int contrast = 0;
    int brightness = 0;
};
QImage AdjustContrast(const QImage& image, const TContrast& settings);

// Offsets in the HSV and HSL models: hue in degrees (-180 to 180), the others in
// percent of their range (-100 to 100).
struct THsvShift {
    int hue = 0;
    int saturation = 0;
    int value = 0;
};
QImage ShiftHsv(const QImage& image, const THsvShift& shift);

struct THslShift {
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
};
QImage ShiftHsl(const QImage& image, const THslShift& shift);

// Offsets per channel, -255 to 255.
struct TRgbShift {
    int red = 0;
    int green = 0;
    int blue = 0;
};
QImage ShiftRgb(const QImage& image, const TRgbShift& shift);

// A 3x3 convolution: each channel becomes sum(kernel * neighbours) / divisor + bias.
// Rows of the kernel from top to bottom; edge pixels repeat outward. Divisor 0 acts as 1.
struct TUserFilter {
    std::array<int, 9> kernel{0, 0, 0, 0, 1, 0, 0, 0, 0};
    int divisor = 1;
    int bias = 0;
};
QImage ApplyUserFilter(const QImage& image, const TUserFilter& filter);

// Histogram equalisation: each channel on its own histogram, or one histogram of all
// three channels applied to each (keeps the balance between the colours).
enum class TEqualizeMode { PerChannel, Joint };
QImage Equalize(const QImage& image, TEqualizeMode mode);

// Lights the image as a relief whose height is its brightness. The light stands above
// the point (lightX, lightY), in percent of the width and height; depth 1 to 100.
struct TBumpMap {
    int lightX = 25;
    int lightY = 25;
    int depth = 50;
};
QImage BumpMap(const QImage& image, const TBumpMap& settings);

// A spherical lens over the image: centre in percent of the width and height, radius
// in percent of the shorter side, refraction index 1.0 (no change) and up.
struct TLens {
    int centerX = 50;
    int centerY = 50;
    int radius = 40;
    double refraction = 1.8;
};
QImage Lens(const QImage& image, const TLens& lens);

// Rows (horizontal) or columns (vertical) shifted along a sine wave. Amplitude in
// percent of the side the shift runs along, wavelength in percent of the other side,
// phase in degrees.
struct TWave {
    int amplitude = 5;
    int wavelength = 25;
    int phase = 0;
    bool horizontal = true;
};
QImage Wave(const QImage& image, const TWave& wave);

// Minimum, maximum, and their combinations over a square of kernelSize pixels.
QImage Morph(const QImage& image, TMorphOperation operation, int kernelSize);

// Rotation by any angle (degrees, counter-clockwise); the image grows to hold the
// turned picture, and the corners get the background colour.
struct TRotation {
    double angle = 0;
    QColor background = Qt::white;
    bool antialias = true;
};
QImage Rotate(const QImage& image, const TRotation& rotation);

// Passes the frequencies below (low-pass) or above (high-pass) the cut-off, in percent
// of the highest frequency, with a smooth edge at the cut-off; a high-pass keeps the
// mean brightness.
struct TFrequencyFilter {
    bool highPass = false;
    int cutoff = 30;
};
QImage FilterFrequencies(const QImage& image, const TFrequencyFilter& filter);
// The magnitude of the image's brightness spectrum, low frequencies in the centre, on
// a logarithmic grey scale.
QImage Spectrum(const QImage& image);

}  // namespace quiba::app::ops
