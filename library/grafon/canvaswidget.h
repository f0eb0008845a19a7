#pragma once
// A widget that shows a WindowCanvas: the canvas follows the widget's size
// and every change the surfaces report schedules a repaint, whose paint
// event only copies the canvas. Header-only, so the library itself needs
// nothing beyond QtGui; users link Qt Widgets.

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <utility>

#include "grafon/windowcanvas.h"

namespace grafon {

class CanvasWidget : public QWidget {
  public:
    explicit CanvasWidget(QWidget* parent = nullptr) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        canvas_.Resize(size());
        canvas_.onChanged = [this](const QRect& r) { update(r); };
    }

    WindowCanvas* Canvas() { return &canvas_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        canvas_.Resize(event->size());
        QWidget::resizeEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), std::as_const(canvas_).Image(), event->rect());
    }

  private:
    WindowCanvas canvas_;
};

}  // namespace grafon
