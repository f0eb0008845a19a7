#pragma once
// "Спады": one sample of the defectoscope's multi-channel series drawn over
// the channel number, listed channel by channel ("Большая" the big coil's
// series, "Малая" the other's), stepped by hand or every 100 ms ("Авто").
//
// The window owns no series. Its opener lends it series for the time it is
// open (Borrow); the window draws them on its own surface "OSCILL%u", lets
// the user change their scales, colours and visibility there, and before
// its surface goes (at the close, or when the window is deleted) gives each
// series back exactly as it was lent: its surface, its draw block, its pen
// colour and its titles.

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grafon/datafloatdimvis.h"
#include "plot/plotpane.h"
#include "viewers/curveview.h"

namespace Ui {
class TOSCILLFORM;
}

class DATAFLOATDIM;
class PLANSHET;
class PLANSHETWINDOWS98HND;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QScrollBar;
class QStatusBar;
class ChannelUpDown;
namespace grafon {
class CanvasWidget;
}

class TOSCILLFORM : public QDialog, public BoxMouseHandler {
    Q_OBJECT
  public:
    explicit TOSCILLFORM(QWidget* owner = nullptr);
    // Gives the lent series back before the surface goes.
    ~TOSCILLFORM() override;

    grafon::CanvasWidget* OSCILLVIS = nullptr;
    QScrollBar* SCROLLOSCILL = nullptr;
    QStatusBar* SBOSCILL = nullptr;
    QLineEdit* INDEXOSCILL = nullptr;
    ChannelUpDown* UpDownOSCILL = nullptr;
    QListWidget* BIGOSCILL = nullptr;
    QListWidget* SMALLOSCILL = nullptr;
    QCheckBox* Auto = nullptr;
    // The "Авто" stepping: one step every 100 ms while it runs.
    const QTimer& Timer1() const { return timer1_; }

    const std::string& ViewPrefix() const { return prefix_; }
    PLANSHETWINDOWS98HND* ViewSurface() const { return pane_.Surface(); }

    // Lends series to the window: it is drawn on the window's surface with
    // draw type 7 and its ordinate title shown, its scales fitted to the
    // row of element (the channels along the abscissa), until the window
    // gives it back. False when the window has no surface.
    bool Borrow(DATAFLOATDIM* series, unsigned long element);
    // Fits every lent series to the row shown and its channels to the
    // abscissa, over the plot its legends leave, and keeps the value ranges
    // and the channel range across the plot for the size the window shows
    // at.
    void FitShown();
    // The lent series, in the order they were lent.
    std::vector<DATAFLOATDIM*> Series() const;
    // Puts every lent series back as it was lent; the window shows none.
    void GiveBack();

    unsigned long CurrentElement() const { return element_; }
    void SetCurrentElement(unsigned long element);
    // One step: +1 "next", −1 "previous", inside every series' own
    // elements; then the sample's time (or depth) with its unit, the lists,
    // a fit of every series whose scale does not hold its new row (unless
    // the view is zoomed), and a full repaint.
    void UpDownOSCILLClick(int by);
    void Timer1Timer() { UpDownOSCILLClick(+1); }
    void AutoClick();
    void SCROLLOSCILLScroll(int position);

    void FormPaint();
    void FullRedraw();
    // Gives the series back, then deletes the window's surface.
    void FormClose();

    // The paint box's mouse, at points of the box.
    void BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) override;
    void BoxMouseMove(Qt::KeyboardModifiers mods, int x, int y) override;
    void BoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) override;
    void RedrawWithErase();

    // The channel range the scroll bar spans (0 .. the largest channel count
    // after the first rubber band; nothing before it).
    float RangeBegin() const { return pane_.IndexMin(); }
    float RangeEnd() const { return pane_.IndexMax(); }
    uint8_t ZoomedView() const { return pane_.Zoomed(); }

  public slots:
    // Any way the modal window ends closes it first.
    void done(int result) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Lent {
        DATAFLOATDIM* series;
        PLANSHET* surface;
        DrawBlockFltDim block;
        int32_t colour;
        std::optional<std::string> titleO, titleA;
        int32_t colourO;
    };

    // The channels 0 .. NumbFltEl along the surface's abscissa.
    void FitChannels(DATAFLOATDIM& s, PLANSHET& surface);
    // The smallest and the largest channel value of the row shown.
    std::optional<std::pair<float, float>> RowSpan(DATAFLOATDIM& s) const;
    void FitToRow(DATAFLOATDIM& s, PLANSHET& surface);
    // Whether the series' value scale spans the row shown.
    bool HoldsRow(DATAFLOATDIM& s, PLANSHET& surface) const;
    void FillLists();
    void Band(POSITIONPOINT a, POSITIONPOINT b);

    std::unique_ptr<Ui::TOSCILLFORM> ui_;
    PlotPane pane_;
    std::string prefix_;
    std::vector<Lent> lent_;
    unsigned long element_ = 0;
    float abscissaScale_ = 0.04f;
    float moveScroll_ = 0;
    bool bandArmed_ = false;
    bool closed_ = false;
    uint8_t paintEnabled_ = 0;
    QTimer timer1_;
    // Numbers the surfaces: shared by every decay window, since windows open
    // at once must not share a surface name; 0 when the program starts,
    // taken and then incremented by every window, never reset.
    static inline uint32_t surfaceCounter_ = 0;
};

// The decay of the sample at press (a point of the view's paint box) of the
// defectoscope view whose series are big and small (either may be null):
// the window opens modally on the element after the one at the press (the
// last element stays) and gives the series back when it closes. Nothing
// opens when the press lies outside both series' index ranges. The press
// is read on the abscissa of axis, the curve whose frame the view's time
// axis is drawn in (every float curve of the view shares it); without one,
// on each series' own frame. True when the window was shown.
bool OpenDecayWindow(DATAFLOATDIM* big, DATAFLOATDIM* small, POSITIONPOINT press,
                     QWidget* parent = nullptr, DATA* axis = nullptr);
