#pragma once
// The shared base of the curve viewers: a top-level window whose picture is
// one drawing surface of the library on a paint box, and whose curves are
// series of the object tree. The base names the window, makes its surface,
// paints it double-buffered, scrolls, toggles the zoom buttons, copies the
// picture to the clipboard and deletes its objects when the window closes;
// a viewer class adds its form, its curves and its own commands.
//
// Ownership: every object of a viewer ends in '&' and ViewPrefix, and its
// surface is named ViewPrefix exactly; one process-wide counter numbers every
// viewer of every class, so no viewer finds or deletes another's objects.
// A viewer deletes itself when it is closed, after its objects.

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "records/viewerregistry.h"
#include "base/curverecord.h"
#include "viewers/curvetext.h"
#include "viewers/paintplan.h"
#include "viewers/vieweroptions.h"
#include "viewers/viewerprint.h"

class QAbstractButton;
class QScrollBar;
class OBJ;
class DATAFLOAT;
class PLANSHETWINDOWS98HND;
struct make_datafloat;
namespace grafon {
class CanvasWidget;
}

// Numbers the viewers of every class; 0 when the program starts, never reset,
// wrapping at 16 bits.
extern uint16_t ViewerCaptionCounter;

// The range of the scroll bar of every viewer.
inline constexpr int kViewerScrollMax = 32767;

// What tells one viewer class from another in painting, scrolling and naming.
struct CurveViewerOptions {
    std::string prefixStem;  // ViewPrefix is the stem followed by the caption
    IndexRangeRule indexRange = IndexRangeRule::Widen;
    int eraseOrigin = 0;
    // A scroll redraws everything; otherwise it only moves the picture.
    bool scrollRedraws = true;
    // "Копировать" saves the picture into slot 1 as well as slot 0.
    bool copySavesSlot1 = true;
    // Closing only hides the window and frees the dump copy: the window,
    // its surface and its curves stay until the window is deleted.
    bool closeKeepsObjects = false;
    // ViewPrefix holds at most this many characters (0: no bound); the
    // record title is cut to keep the caption's number.
    size_t prefixChars = 0;
    // The title is cut from its left instead (a path keeps its file name).
    bool cutTitleLeft = false;
    ViewerEditOptions edit{};
    CurveTextOptions text{};
    ViewerPrintOptions print{};
};

class CurveViewer : public QWidget, public RecordViewerWindow {
    Q_OBJECT
  public:
    ~CurveViewer() override;

    // Paint state.
    uint8_t PaintEnabled = 0;  // 0 before construction ends and inside a paint
    uint8_t OrdinateZoomMode = 0;
    uint8_t AbscissaZoomMode = 0;
    // Top of the paint box in the form, its client height and width, its
    // left, as at the last full paint.
    int32_t PaintedGeometry[4] = {};
    float ScrollPosition = 0;  // abscissa begin the scroll bar asks for, in index units
    float PaintedScrollPosition = 0;
    float IndexMax = 0;
    float IndexMin = 0;
    uint8_t WindowZoomed = 0;
    PLANSHETWINDOWS98HND* ViewPlanshet = nullptr;

    // Mouse and key state of the viewer's editing commands.
    int32_t CursorPoint[2] = {};
    float MoveScrollPosition = 0;
    uint8_t BandArmed = 0;
    uint8_t ValueDragArmed = 0;
    int32_t DragStart[2] = {};
    uint8_t DragMode = 0;
    DATAFLOAT* DraggedCurve = nullptr;
    DATAFLOAT* HighlightedCurve = nullptr;
    int32_t LastKey = 0;
    uint8_t ViewerBusy = 0;

    std::string Caption() const override;
    void ShowRecord() override;
    void LayOutAsShown() override;

    // Paints the view: in full when RedrawRequest is set or the paint box
    // moved or changed size, else over the last picture.
    void FormPaint();
    // RedrawRequest := 1, then paint at once.
    void FullRedraw();
    // The same with the region erased first, in one off-screen picture.
    void RedrawWithErase();
    // A scroll-bar position of 0 to kViewerScrollMax.
    void ScrollViewScroll(int position);
    void ZOOMOClick();
    void ZOOMAClick();
    // The picture of the surface's region to the clipboard.
    void COPYClick();
    // Frees the viewer's own dump copy and deletes its objects; the window
    // itself goes when the close is over.
    void FormClose();
    void FormKeyUp();
    // A key of the whole window, by its virtual-key code (base/plotkeys.h).
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    // The paint box's mouse events, at points of the box.
    void BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void BoxMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void BoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The values under the pointer; the status bar of the viewer class.
    virtual void ShowReadOut(const std::string&) {}

    // The viewer's curve of that name ("P" finds "P&" + ViewPrefix).
    DATAFLOAT* Curve(const std::string& name) const;
    // Whether an object of the tree belongs to this viewer.
    bool Owns(const OBJ* object) const;
    // The viewer's series and surfaces, oldest first.
    std::vector<OBJ*> OwnObjects() const;

    const CurveViewerOptions& Options() const { return options_; }
    QScrollBar* ScrollBar() const { return scroll_; }
    grafon::CanvasWidget* PaintBox() const { return box_; }

  protected:
    // The viewer keeps record's title (its caption) and model.
    explicit CurveViewer(CurveViewerOptions options, QWidget* owner = nullptr,
                         const DeviceRecord& record = RecordForNewViewer());

    // Construction, after the form is set up: the caption "%s (%u)" of the
    // record's title and the counter, ViewPrefix, AbscissaScale 0.04; then the
    // surface on the paint box (when the library has its head object) and the
    // hook-up of the scroll bar and the zoom buttons.
    void AttachView(grafon::CanvasWidget* box, QScrollBar* scroll, QAbstractButton* zoomO,
                    QAbstractButton* zoomA);
    // The scroll bar at 0 of 0..kViewerScrollMax, painting allowed, and the
    // surface laid out at the size the window is shown at.
    void FinishConstruction();
    // The defaults of a curve record of this viewer (the time curve "Время").
    make_datafloat DefaultCurveRecord() const;
    FontDivisors Divisors() const { return divisors_; }

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void DeleteOwnObjects();

    CurveViewerOptions options_;
    grafon::CanvasWidget* box_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QAbstractButton* zoomO_ = nullptr;
    QAbstractButton* zoomA_ = nullptr;
    FontDivisors divisors_;
    int32_t planBox_[4] = {};
    uint8_t planMode_ = 0;
    bool closed_ = false;
};
