#pragma once
// The pixels of a window that its drawing surfaces draw into. The program
// draws from its handlers, outside paint events, so a window keeps this
// persistent image and its paint event only copies it to the screen
// (grafon/canvaswidget.h does that for a widget). The canvas is the device
// handle of a window surface.

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>

namespace grafon {

class WindowCanvas {
  public:
    explicit WindowCanvas(const QSize& size = QSize());

    // The pixels to draw into (or to read): from here on the canvas may
    // hold more than white.
    QImage& Image() {
        Settle();
        blank_ = false;
        return image_;
    }
    const QImage& Image() const {
        Settle();
        return image_;
    }
    QSize Size() const { return pending_ ? size_ : image_.size(); }

    // Keeps the pixels that still fit; new area is white. The image is made
    // at the new size when its pixels are next used, so the sizes a window
    // passes through while it is laid out and shown cost no image of their
    // own; the pixels kept are those every size since covered, as if each
    // size had been taken in turn.
    void Resize(const QSize& size);

    // Told after every drawing operation that changed pixels; a widget
    // schedules a repaint of the rectangle.
    std::function<void(const QRect&)> onChanged;
    // Told after a scroll uncovered a rectangle (already white), as a window
    // is asked to paint what a scroll uncovers; the owner may redraw it.
    std::function<void(const QRect&)> onExposed;

    void Changed(const QRect& rect) const {
        if (onChanged) onChanged(rect);
    }
    void Exposed(const QRect& rect) const {
        if (onExposed) onExposed(rect);
    }

  private:
    void Settle() const;

    mutable QImage image_;
    // While a resize waits: the size to take and the part of image_ every
    // size since covered.
    QSize size_;
    mutable QSize kept_;
    mutable bool pending_ = false;
    // White all over: nobody took the pixels to draw since the image was
    // made, so a resize has nothing to keep.
    mutable bool blank_ = true;
};

// Copies srcRect of src to dst at "at", combining with a block-transfer raster
// code (grafon/gdimap.h); both images are 32-bit. Parts outside either image
// are left out.
void BlitImage(QImage& dst, const QPoint& at, const QImage& src, const QRect& srcRect,
               unsigned long rop);

// Moves the pixels of rect by (dx, dy), clipped to rect, and whitens what is
// uncovered; returns the uncovered rectangles.
std::vector<QRect> ScrollImage(QImage& image, const QRect& rect, int dx, int dy);

}  // namespace grafon
