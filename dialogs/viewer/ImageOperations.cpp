// The viewer's image operations. Contrast, per-channel equalisation and the morphology
// filters are ImageMagick's; the rest are written here over 32-bit pixels.

#include "dialogs/viewer/ImageOperations.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numeric>
#include <numbers>
#include <vector>

#include "dialogs/viewer/MagickBridge.h"

namespace quiba::app::ops {

namespace {

// Every operation works on 32-bit pixels; an image with alpha keeps it.
QImage Working(const QImage& image)
{
    // ARGB32 keeps straight (not premultiplied) alpha, so colour arithmetic never has to undo
    // alpha; RGB32 always holds 0xff in the alpha byte.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

int Clamp255(double v)
{
    // Rounding comes before clamping. Example: 255.6 rounds to 256 and becomes 255; -3.2 rounds to
    // -3 and becomes 0.
    return static_cast<int>(std::clamp(std::lround(v), 0L, 255L));
}

// Applies f(QRgb) -> QRgb to every pixel, keeping alpha.
template <typename F>
QImage MapPixels(const QImage& source, F f)
{
    QImage out = Working(source);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = (f(line[x]) & 0x00ffffffu) | (line[x] & 0xff000000u);
    }
    return out;
}

QRgb PixelClamped(const QImage& image, int x, int y)
{
    // Out-of-range coordinates read the nearest edge pixel, e.g. x = -1 reads column 0. The image
    // must not be empty.
    x = std::clamp(x, 0, image.width() - 1);
    y = std::clamp(y, 0, image.height() - 1);
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

double Luminance(QRgb p)
{
    // The weights sum to 1, so white gives 255 and black gives 0.
    return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Hue in [0, 1): a shift wraps around the colour circle.
double WrapHue(double hue)
{
    // fmod keeps the sign of its input, so negatives are moved up by one. Example: -0.25 becomes
    // 0.75, and 1.2 becomes 0.2.
    hue = std::fmod(hue, 1.0);
    return hue < 0 ? hue + 1.0 : hue;
}

// One transform over n complex values spaced by stride (n a power of two): iterative
// radix-2, bit-reversed order first. The inverse leaves the 1/n scaling to the caller.
void Fft(std::complex<float>* data, int n, int stride, bool inverse, std::vector<std::complex<float>>& line)
{
    // The caller's buffer is reused for every row and column of a grid instead of being allocated
    // each time.
    line.resize(static_cast<size_t>(n));
    // j is always i with its bits reversed. The inner loop clears set bits from the top, then sets
    // the first clear one, a reversed increment. Example for n = 8: i = 1 gives j = 4 and i = 3
    // gives j = 6.
    for (int i = 0, j = 0; i < n; ++i) {
        line[static_cast<size_t>(j)] = data[static_cast<ptrdiff_t>(i) * stride];
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
    }
    // Each pass merges pairs of transforms of length len/2 into one of length len. The twiddle w
    // turns by step, one len-th of a circle, each butterfly.
    for (int len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / len * (inverse ? 1 : -1);
        const std::complex<float> step(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        for (int i = 0; i < n; i += len) {
            std::complex<float> w(1);
            for (int k = 0; k < len / 2; ++k) {
                const std::complex<float> a = line[static_cast<size_t>(i + k)];
                const std::complex<float> b = line[static_cast<size_t>(i + k + len / 2)] * w;
                line[static_cast<size_t>(i + k)] = a + b;
                line[static_cast<size_t>(i + k + len / 2)] = a - b;
                w *= step;
            }
        }
    }
    // The result goes back to the same strided positions it was read from.
    for (int i = 0; i < n; ++i)
        data[static_cast<ptrdiff_t>(i) * stride] = line[static_cast<size_t>(i)];
}

int NextPowerOfTwo(int v)
{
    // Example: 600 gives 1024, 512 stays 512, and 0 or 1 gives 1.
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// A grid of complex values padded to powers of two, for the 2-D transforms.
struct TSpectrumGrid {
    int width = 0;
    int height = 0;
    std::vector<std::complex<float>> cells;

    TSpectrumGrid(const QImage& image, const std::function<double(QRgb)>& channel)
        : width(NextPowerOfTwo(image.width())), height(NextPowerOfTwo(image.height())),
          cells(static_cast<size_t>(width) * static_cast<size_t>(height))
    {
        // The padding repeats the edge pixels, so the border adds no false edges.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = static_cast<float>(channel(PixelClamped(image, x, y)));
    }

    // Cells are stored row by row, so a column's entries are width apart, which Transform uses as
    // the stride.
    std::complex<float>& At(int x, int y) { return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }

    void Transform(bool inverse)
    {
        std::vector<std::complex<float>> line;
        // The 2-D transform is done as 1-D transforms of every row, then of every column.
        for (int y = 0; y < height; ++y)
            Fft(&At(0, y), width, 1, inverse, line);
        for (int x = 0; x < width; ++x)
            Fft(&At(x, 0), height, width, inverse, line);
        if (inverse) {
            // Scaling the inverse by 1/(width x height) makes a forward then inverse pass give
            // back the original values.
            const float scale = 1.0f / (static_cast<float>(width) * static_cast<float>(height));
            for (auto& c : cells)
                c *= scale;
        }
    }

    // Distance of cell (x, y) from the zero frequency, 1.0 at the highest frequency of
    // either axis.
    double Frequency(int x, int y) const
    {
        // Indices in the upper half stand for negative frequencies. Example with width 8: x = 6
        // gives -2/4 = -0.5 and x = 4 gives -1.0, so a corner cell reaches about 1.41.
        const double fx = (x < width / 2 ? x : x - width) / (width / 2.0);
        const double fy = (y < height / 2 ? y : y - height) / (height / 2.0);
        return std::sqrt(fx * fx + fy * fy);
    }
};

}  // namespace

QImage Negative(const QImage& image)
{
    QImage out = Working(image);
    // InvertRgb leaves the alpha byte as it is.
    out.invertPixels(QImage::InvertRgb);
    return out;
}

QImage GrayScale(const QImage& image)
{
    return MapPixels(image, [](QRgb p) {
        const int g = Clamp255(Luminance(p));
        return qRgb(g, g, g);
    });
}

QImage AdjustContrast(const QImage& image, const TContrast& settings)
{
    // With both settings zero, ImageMagick is not called, and the working-format copy comes back
    // unchanged.
    if (settings.contrast == 0 && settings.brightness == 0)
        return Working(image);
    return magick::BrightnessContrast(Working(image), settings.brightness, settings.contrast);
}

QImage ShiftHsv(const QImage& image, const THsvShift& shift)
{
    return MapPixels(image, [&](QRgb p) {
        float h, s, v;
        // Qt reports hue -1 for grey pixels, which is treated as 0. The shift is in degrees, and
        // saturation and value in percent. Example: 350 degrees + 20 wraps to 10.
        QColor::fromRgb(p).getHsvF(&h, &s, &v);
        const double hue = WrapHue((h < 0 ? 0 : h) + shift.hue / 360.0);
        return QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(Clamp01(s + shift.saturation / 100.0)),
                                static_cast<float>(Clamp01(v + shift.value / 100.0)))
            .rgb();
    });
}

QImage ShiftHsl(const QImage& image, const THslShift& shift)
{
    return MapPixels(image, [&](QRgb p) {
        float h, s, l;
        // Same handling as ShiftHsv, with lightness in place of value.
        QColor::fromRgb(p).getHslF(&h, &s, &l);
        const double hue = WrapHue((h < 0 ? 0 : h) + shift.hue / 360.0);
        return QColor::fromHslF(static_cast<float>(hue), static_cast<float>(Clamp01(s + shift.saturation / 100.0)),
                                static_cast<float>(Clamp01(l + shift.lightness / 100.0)))
            .rgb();
    });
}

QImage ShiftRgb(const QImage& image, const TRgbShift& shift)
{
    return MapPixels(image, [&](QRgb p) {
        // Each offset is added to its channel and clamped, so +300 turns any value to 255.
        return qRgb(Clamp255(qRed(p) + shift.red), Clamp255(qGreen(p) + shift.green), Clamp255(qBlue(p) + shift.blue));
    });
}

QImage ApplyUserFilter(const QImage& image, const TUserFilter& filter)
{
    const QImage source = Working(image);
    // The result is read from source and written to out, so every pixel sees unfiltered neighbours
    // whatever the order of the loop.
    QImage out = source;
    // A divisor of zero is treated as 1, and the bias is added after the division.
    const double divisor = filter.divisor == 0 ? 1.0 : filter.divisor;
    for (int y = 0; y < source.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 9; ++k) {
                // The kernel is row-major from the top-left: k % 3 - 1 is the column offset and k
                // / 3 - 1 the row offset, so k = 0 is (-1, -1), k = 4 the pixel itself, and k = 8
                // is (+1, +1).
                const QRgb p = PixelClamped(source, x + k % 3 - 1, y + k / 3 - 1);
                const int weight = filter.kernel[static_cast<size_t>(k)];
                r += weight * qRed(p);
                g += weight * qGreen(p);
                b += weight * qBlue(p);
            }
            // Alpha comes from out, which at this point still holds the source pixel.
            line[x] = qRgba(Clamp255(r / divisor + filter.bias), Clamp255(g / divisor + filter.bias),
                            Clamp255(b / divisor + filter.bias), qAlpha(line[x]));
        }
    }
    return out;
}

QImage Equalize(const QImage& image, TEqualizeMode mode)
{
    if (mode == TEqualizeMode::PerChannel)
        return magick::EqualizeChannels(Working(image));
    // One histogram of the red, green and blue values together; its cumulative form
    // maps every channel.
    const QImage source = Working(image);
    // Each pixel adds three counts, one per channel, so total is three times the pixel count.
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            ++histogram[static_cast<size_t>(qRed(line[x]))];
            ++histogram[static_cast<size_t>(qGreen(line[x]))];
            ++histogram[static_cast<size_t>(qBlue(line[x]))];
        }
    }
    std::array<int, 256> map{};
    const qint64 total = std::accumulate(histogram.begin(), histogram.end(), qint64(0));
    // first is the count of the lowest value present, which therefore maps to 0 and the highest to
    // 255. Example: only values 100 and 200, c counts each, give total 2c, so 100 maps to 0 and
    // 200 to 255.
    const qint64 first = *std::find_if(histogram.begin(), histogram.end(), [](qint64 n) { return n > 0; });
    qint64 running = 0;
    for (size_t v = 0; v < 256; ++v) {
        running += histogram[v];
        // When only one value occurs, total equals first and the division would be by zero, so
        // values map to themselves.
        map[v] = total == first ? static_cast<int>(v)
                                : Clamp255(255.0 * static_cast<double>(running - first) / static_cast<double>(total - first));
    }
    return MapPixels(source, [&](QRgb p) {
        return qRgb(map[static_cast<size_t>(qRed(p))], map[static_cast<size_t>(qGreen(p))],
                    map[static_cast<size_t>(qBlue(p))]);
    });
}

QImage BumpMap(const QImage& image, const TBumpMap& settings)
{
    const QImage source = Working(image);
    QImage out = source;
    // The light's x and y are percentages of the image size, and its height is half the longer
    // side.
    const double lightX = settings.lightX / 100.0 * source.width();
    const double lightY = settings.lightY / 100.0 * source.height();
    const double lightZ = std::max(source.width(), source.height()) / 2.0;
    const double depth = settings.depth / 10.0;
    for (int y = 0; y < source.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Surface normal from the brightness slope (Sobel), light direction from the
            // point to the light; Lambert shading over an ambient part.
            auto h = [&](int dx, int dy) { return Luminance(PixelClamped(source, x + dx, y + dy)) / 255.0; };
            // Sobel slopes of luminance in x and y, each over a 3 x 3 neighbourhood with edge
            // pixels repeated.
            const double gx = (h(1, -1) + 2 * h(1, 0) + h(1, 1)) - (h(-1, -1) + 2 * h(-1, 0) + h(-1, 1));
            const double gy = (h(-1, 1) + 2 * h(0, 1) + h(1, 1)) - (h(-1, -1) + 2 * h(0, -1) + h(1, -1));
            // The normal tilts away from uphill, more so with a larger depth; a depth of zero
            // keeps it flat.
            const double nx = -gx * depth, ny = -gy * depth, nz = 1.0;
            const double lx = lightX - x, ly = lightY - y, lz = lightZ;
            const double dot = (nx * lx + ny * ly + nz * lz) / (std::sqrt(nx * nx + ny * ny + nz * nz) *
                                                               std::sqrt(lx * lx + ly * ly + lz * lz));
            // The shade runs from 0.3, facing away from the light, to 1.2, facing it, so lit
            // slopes get up to 20 percent brighter.
            const double shade = 0.3 + 0.9 * std::max(0.0, dot);
            const QRgb p = line[x];
            line[x] = qRgba(Clamp255(qRed(p) * shade), Clamp255(qGreen(p) * shade), Clamp255(qBlue(p) * shade),
                            qAlpha(p));
        }
    }
    return out;
}

QImage Lens(const QImage& image, const TLens& lens)
{
    const QImage source = Working(image);
    QImage out = source;
    const double cx = lens.centerX / 100.0 * source.width();
    const double cy = lens.centerY / 100.0 * source.height();
    // The radius is a percentage of the shorter side, at least 1 pixel. A refraction of at least 1
    // keeps the asin argument within [-1, 1].
    const double radius = std::max(1.0, lens.radius / 100.0 * std::min(source.width(), source.height()));
    const double r2 = radius * radius;
    const double refraction = std::max(1.0, lens.refraction);
    // A half sphere of the given radius over the image: a ray straight down through a
    // point of the sphere is bent by the refraction index (Snell), and the pixel where it
    // meets the image is seen there.
    auto bend = [&](double d, double z) {
        // angle is measured from the image plane to the sphere point. At the centre d = 0, so
        // angle is pi/2 and there is no shift. With refraction 1, inner equals pi/2 - angle and
        // the tangent is 0, so every pixel stays where it is.
        const double angle = std::acos(d / std::sqrt(d * d + z * z));
        const double inner = std::asin(std::sin(std::numbers::pi / 2 - angle) / refraction);
        return d - std::tan(std::numbers::pi / 2 - angle - inner) * z;
    };
    for (int y = 0; y < source.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double rest = 1.0 - (dx * dx + dy * dy) / r2;
            // Pixels outside the circle keep the copied source value.
            if (rest <= 0)
                continue;
            const double z = std::sqrt(rest * r2);
            const double sx = cx + bend(dx, z), sy = cy + bend(dy, z);
            // The pixel under the bent ray is taken without interpolation, rounded down.
            line[x] = PixelClamped(source, static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)));
        }
    }
    return out;
}

QImage Wave(const QImage& image, const TWave& wave)
{
    const QImage source = Working(image);
    QImage out = source;
    const int along = wave.horizontal ? source.width() : source.height();
    const int across = wave.horizontal ? source.height() : source.width();
    // The amplitude is a percentage of the length along the shift, and the wavelength a percentage
    // of the other side. Example: wavelength 50 on a 200-row image is 100 pixels, so row 25 with
    // phase 0 shifts by the full amplitude.
    const double amplitude = wave.amplitude / 100.0 * along;
    const double wavelength = std::max(1.0, wave.wavelength / 100.0 * across);
    const double phase = wave.phase * std::numbers::pi / 180.0;
    for (int y = 0; y < source.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Horizontal: each row moves sideways by a sine of its row; vertical: each
            // column moves up or down by a sine of its column.
            const int position = wave.horizontal ? y : x;
            const int shift =
                static_cast<int>(std::lround(amplitude * std::sin(2 * std::numbers::pi * position / wavelength + phase)));
            // Pixels shifted in from past the border repeat the edge.
            line[x] = wave.horizontal ? PixelClamped(source, x - shift, y) : PixelClamped(source, x, y - shift);
        }
    }
    return out;
}

QImage Morph(const QImage& image, TMorphOperation operation, int kernelSize)
{
    // The kernel size is raised to at least 1.
    return magick::Morphology(Working(image), operation, std::max(1, kernelSize));
}

QImage Rotate(const QImage& image, const TRotation& rotation)
{
    const QImage source = Working(image);
    QTransform turn;
    turn.rotate(-rotation.angle);  // counter-clockwise on screen, where y runs down
    // The bounding box of the turned image sets the new size. The small epsilon keeps float error,
    // as in a 90-degree turn of 100 x 50, from adding an extra row or column.
    const QRectF bounds = turn.mapRect(QRectF(source.rect()));
    const QSize size(std::max(1, static_cast<int>(std::ceil(bounds.width() - 1e-6))),
                     std::max(1, static_cast<int>(std::ceil(bounds.height() - 1e-6))));
    // Alpha is needed when the source has it or the background is translucent, so the corners
    // outside the turned image can be transparent.
    const bool alpha = source.hasAlphaChannel() || rotation.background.alpha() < 255;
    QImage out(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(rotation.background);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, rotation.antialias);
    painter.setRenderHint(QPainter::Antialiasing, rotation.antialias);
    // The origin moves to the new centre, the rotation is added, and the image is drawn centred on
    // the origin, so it turns about its own centre.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.setTransform(turn, true);
    painter.drawImage(QPointF(-source.width() / 2.0, -source.height() / 2.0), source);
    painter.end();
    // The result goes back to straight ARGB32, the same format Working uses.
    return alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
}

QImage FilterFrequencies(const QImage& image, const TFrequencyFilter& filter)
{
    QImage out = Working(image);
    const double cutoff = filter.cutoff / 100.0;
    // Each channel is filtered on its own. Later grids are built from out, whose earlier channels
    // are already replaced, but the channel being read is still original.
    const std::array<int, 3> shifts{16, 8, 0};  // red, green, blue within a QRgb
    for (int shift : shifts) {
        TSpectrumGrid grid(out, [shift](QRgb p) { return (p >> shift) & 0xff; });
        grid.Transform(false);
        // A Butterworth response (order 2) instead of a hard edge: cutting the spectrum
        // sharply rings around every contour of the picture.
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < grid.width; ++x) {
                // cutoff is a percentage of the highest frequency. Example: cutoff 50 percent at
                // frequency 0.5 gives ratio 1 and low-pass gain 0.5; at 1.0 it gives ratio 2 and
                // gain 1/17.
                const double ratio = grid.Frequency(x, y) / std::max(cutoff, 1e-6);
                const double lowPass = 1.0 / (1.0 + ratio * ratio * ratio * ratio);
                // The zero-frequency term, the mean, passes even the high-pass, so the picture
                // keeps its average brightness rather than going to near black.
                const bool mean = x == 0 && y == 0;
                grid.At(x, y) *= static_cast<float>(filter.highPass && !mean ? 1.0 - lowPass : lowPass);
            }
        }
        grid.Transform(true);
        // Only the image's own area is copied back; the padding cells are dropped.
        for (int y = 0; y < out.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const QRgb value = static_cast<QRgb>(Clamp255(grid.At(x, y).real()));
                // Only this channel's byte is replaced, leaving the others and alpha as they are.
                line[x] = (line[x] & ~(0xffu << shift)) | (value << shift);
            }
        }
    }
    return out;
}

QImage Spectrum(const QImage& image)
{
    TSpectrumGrid grid(Working(image), [](QRgb p) { return Luminance(p); });
    grid.Transform(false);
    std::vector<double> magnitude(grid.cells.size());
    double highest = 0;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        // log1p squeezes the range so weak frequencies stay visible beside strong ones, and a zero
        // magnitude stays 0.
        magnitude[i] = std::log1p(std::abs(grid.cells[i]));
        highest = std::max(highest, magnitude[i]);
    }
    QImage out(grid.width, grid.height, QImage::Format_Grayscale8);
    for (int y = 0; y < grid.height; ++y) {
        // Rows and columns are shifted by half, which puts zero frequency in the middle. The
        // output has the padded grid's size, not the image's.
        uchar* line = out.scanLine((y + grid.height / 2) % grid.height);
        for (int x = 0; x < grid.width; ++x) {
            const double m = magnitude[static_cast<size_t>(y) * static_cast<size_t>(grid.width) + static_cast<size_t>(x)];
            // An all-zero spectrum leaves highest at 0, and the image is drawn black instead of
            // dividing by zero.
            line[(x + grid.width / 2) % grid.width] = static_cast<uchar>(highest > 0 ? Clamp255(255 * m / highest) : 0);
        }
    }
    return out;
}

}  // namespace quiba::app::ops
