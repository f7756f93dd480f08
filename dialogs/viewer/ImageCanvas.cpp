// The picture area's geometry: the image is scaled by the zoom, centred when smaller
// than the viewport, and scrolled by the scroll bars when larger.

#include "dialogs/viewer/ImageCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quiba::app {

// Both scroll bars appear only when the shown image is larger than the viewport, and the open-hand
// cursor stays until a left-button drag turns it into a closed hand.
TImageCanvas::TImageCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::OpenHandCursor);
}

void TImageCanvas::SetImage(const QImage& image)
{
    image_ = image;
    message_.clear();
    // In fit mode the zoom is worked out again for the new image's size; otherwise the current
    // zoom carries over to the new image.
    if (fit_)
        zoom_ = FittingZoom();
    UpdateScrollBars();
    viewport()->update();
}

void TImageCanvas::SetMessage(const QString& text)
{
    // The null image makes paintEvent draw the message instead, and ShownSize becomes zero so both
    // scroll ranges collapse.
    image_ = QImage();
    message_ = text;
    UpdateScrollBars();
    viewport()->update();
}

void TImageCanvas::SetZoom(double percent)
{
    fit_ = false;
    // The image point at the middle of the viewport stays in place while the zoom changes.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    ZoomAround(percent, centre);
}

void TImageCanvas::SetFitToWindow(bool fit)
{
    fit_ = fit;
    // Leaving fit mode always resets to 100 percent, not to the zoom that was fitted.
    zoom_ = fit ? FittingZoom() : 100;
    UpdateScrollBars();
    viewport()->update();
    emit ZoomChanged(zoom_);
}

double TImageCanvas::FittingZoom() const
{
    if (image_.isNull())
        return 100;
    // maximumViewportSize is the area without scroll bars, so a fitted image is not shrunk to make
    // room for them. Example: area 800 x 600 and image 1600 x 900 give min(50, 66.7) = 50 percent.
    const QSize area = maximumViewportSize();
    return std::clamp(std::min(100.0 * area.width() / image_.width(), 100.0 * area.height() / image_.height()),
                      kMinZoom, kMaxZoom);
}

QSize TImageCanvas::ShownSize() const
{
    if (image_.isNull())
        return {0, 0};
    // Each side is rounded and kept at least 1 pixel. Example: a 30-pixel-wide image at 1 percent
    // gives 0.3, which rounds to 0 and becomes 1.
    return QSize(std::max(1, static_cast<int>(std::lround(image_.width() * zoom_ / 100))),
                 std::max(1, static_cast<int>(std::lround(image_.height() * zoom_ / 100))));
}

QPointF TImageCanvas::Origin() const
{
    const QSize shown = ShownSize();
    const QSize area = viewport()->size();
    // Each axis is handled separately: a side smaller than the viewport is centred, and a larger
    // one starts off-screen by the scroll bar's value.
    const double x = shown.width() < area.width() ? (area.width() - shown.width()) / 2.0
                                                   : -horizontalScrollBar()->value();
    const double y = shown.height() < area.height() ? (area.height() - shown.height()) / 2.0
                                                     : -verticalScrollBar()->value();
    return {x, y};
}

QPointF TImageCanvas::ImagePointAt(QPointF viewportPoint) const
{
    // This is the inverse of drawing at Origin with the scale zoom_/100. Example: at 200 percent
    // with origin (0, 0), viewport point (300, 100) is image point (150, 50).
    return (viewportPoint - Origin()) / (zoom_ / 100);
}

void TImageCanvas::UpdateScrollBars()
{
    // A fitted picture needs no scrolling; the viewport measured while the scroll bars
    // of a larger zoom are still there would be too small and keep them.
    const QSize shown = fit_ ? QSize(0, 0) : ShownSize();
    const QSize area = viewport()->size();
    // The range is the part of the shown image that does not fit. It is zero, and so hides the
    // bar, when the image fits.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void TImageCanvas::ZoomAround(double percent, QPointF viewportPoint)
{
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    // The image point must be taken before zoom_ changes, because ImagePointAt uses the current
    // zoom and scroll.
    const QPointF before = ImagePointAt(viewportPoint);
    zoom_ = percent;
    // The ranges must be updated before setValue, which clamps to them. Example: at 100 percent
    // with scroll 0, the point x = 400 is image x 400; at 200 percent it lies at 800, so the
    // scroll becomes 400 and the point stays under x = 400.
    UpdateScrollBars();
    const QPointF after = before * (zoom_ / 100);  // the same point, zoomed, from the corner
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(after.x() - viewportPoint.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(after.y() - viewportPoint.y())));
    viewport()->update();
    emit ZoomChanged(zoom_);
}

void TImageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (image_.isNull()) {
        if (!message_.isEmpty()) {
            painter.setPen(palette().color(QPalette::BrightText));
            painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                             message_);
        }
        return;
    }
    // Smoothing is used only when shrinking, so enlarged images show sharp pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 100);
    painter.drawImage(QRectF(Origin(), QSizeF(ShownSize())), image_);
}

void TImageCanvas::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so that viewport() already has its new size when the fitting zoom
    // and the ranges are worked out.
    QAbstractScrollArea::resizeEvent(event);
    if (fit_) {
        zoom_ = FittingZoom();
        emit ZoomChanged(zoom_);
    }
    UpdateScrollBars();
}

void TImageCanvas::wheelEvent(QWheelEvent* event)
{
    if (image_.isNull())
        return;
    // A standard wheel notch is 120, so one notch zooms by 1.25 (100 to 125 percent) and one notch
    // back divides by 1.25 (100 to 80). Touchpads give fractional steps.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    fit_ = false;
    ZoomAround(zoom_ * std::pow(1.25, steps), event->position());
    event->accept();
}

void TImageCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // The position and scroll values at the press are kept, so each move is measured from the
    // start and rounding does not add up.
    dragStart_ = event->position().toPoint();
    scrollAtDragStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void TImageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const QPoint moved = event->position().toPoint() - dragStart_;
    // The scroll moves against the pointer, so the image follows the hand. Example: dragging 30
    // pixels right lowers the horizontal value by 30, clamped to its range.
    horizontalScrollBar()->setValue(scrollAtDragStart_.x() - moved.x());
    verticalScrollBar()->setValue(scrollAtDragStart_.y() - moved.y());
}

void TImageCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button ends a drag; releasing any other button leaves it running.
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    viewport()->setCursor(Qt::OpenHandCursor);
}

}  // namespace quiba::app
