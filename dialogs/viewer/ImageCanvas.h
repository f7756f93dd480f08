#pragma once
// TImageCanvas: the viewer's picture area. Shows an image centred at a zoom in percent
// with both scroll bars, or fitted to the window; the mouse wheel zooms around the
// pointer and dragging with the left button scrolls. Without an image it shows a
// message in words.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

namespace quiba::app {

class TImageCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TImageCanvas(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }
    // Shown instead of an image (and the image dropped).
    void SetMessage(const QString& text);
    const QString& Message() const { return message_; }

    // The zoom in percent; setting it leaves fit-to-window mode.
    double Zoom() const { return zoom_; }
    void SetZoom(double percent);
    bool FitToWindow() const { return fit_; }
    void SetFitToWindow(bool fit);
    // The point of the image (in its own pixels) shown at a point of the viewport.
    QPointF ImagePointAt(QPointF viewportPoint) const;

    // The smallest and largest zoom the wheel reaches.
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 3200;

signals:
    void ZoomChanged(double percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize ShownSize() const;
    // Where the image's top-left corner is drawn in the viewport.
    QPointF Origin() const;
    void UpdateScrollBars();
    double FittingZoom() const;
    // Sets the zoom and scrolls so that the image point under viewportPoint stays there.
    void ZoomAround(double percent, QPointF viewportPoint);

    QImage image_;
    QString message_;
    double zoom_ = 100;
    bool fit_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint scrollAtDragStart_;
};

}  // namespace quiba::app
