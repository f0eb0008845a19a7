#pragma once
// What the machinery every curve viewer shares (mouse and key editing,
// marks, the curve text round trip, printing, depth linking) works on: the
// viewer's record and names (RecordViewerWindow), its options, its plot pane
// and its editing state, and the few window actions the machinery triggers.
// The machinery takes this, never the window class, which calls it.

#include <cstdint>
#include <string>
#include <vector>

#include "plot/paintplan.h"
#include "plot/plotpane.h"
#include "records/viewerregistry.h"
#include "viewers/vieweroptions.h"

class QScrollBar;
class QWidget;
class OBJ;
class DATAFLOAT;
class PLANSHETWINDOWS98HND;
namespace grafon {
class CanvasWidget;
}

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
    ViewerDepthOptions depth{};
    ViewerSaveOptions save{};
};

// The mouse and key state of the viewers' editing commands (viewermouse,
// viewerkeys, depthlinking), kept by the viewer between events.
struct ViewerEditState {
    float MoveScrollPosition = 0;  // the scroll position the last move followed
    uint8_t BandArmed = 0;
    uint8_t ValueDragArmed = 0;
    uint8_t DragMode = 0;
    DATAFLOAT* DraggedCurve = nullptr;
    DATAFLOAT* HighlightedCurve = nullptr;
    int32_t LastKey = 0;
    uint8_t ViewerBusy = 0;
    // The text of a curve exchange's file read back after the editor closed,
    // and its length in bytes; kept until parsed, then empty and 0 again.
    std::string ReadBackText;
    uint32_t ReadBackLength = 0;
};

class CurveView : public RecordViewerWindow {
  public:
    ~CurveView() override = default;
    CurveView(const CurveView&) = delete;
    CurveView& operator=(const CurveView&) = delete;

    const CurveViewerOptions& Options() const { return options_; }
    // How long a print runs before it shows its progress window.
    void SetPrintProgressAfterMs(int ms) { options_.print.progressAfterMs = ms; }

    // The view: the plot pane of the paint box, with its surface
    // (ViewPlanshet), the scroll position in index units, the index range it
    // spans, the zoom modes of the buttons "ZOOMO" and "ZOOMA", the rubber
    // band's zoom, and the pointer (the cursor point) and press (the drag's
    // start).
    PlotPane& Pane() { return pane_; }
    const PlotPane& Pane() const { return pane_; }
    PLANSHETWINDOWS98HND* ViewPlanshet() const { return pane_.Surface(); }
    QScrollBar* ScrollBar() const { return pane_.ScrollBar(); }
    grafon::CanvasWidget* PaintBox() const { return pane_.Box(); }
    // The abscissa begin the scroll bar asks for, in index units, and the
    // one painted last.
    float ScrollPosition() const { return pane_.ScrollIndex(); }
    float PaintedScrollPosition() const { return pane_.ScrollIndexDrawn(); }
    float IndexMin() const { return pane_.IndexMin(); }
    float IndexMax() const { return pane_.IndexMax(); }
    uint8_t WindowZoomed() const { return pane_.Zoomed(); }
    uint8_t OrdinateZoomMode() const { return pane_.ValueZoomMode(); }
    uint8_t AbscissaZoomMode() const { return pane_.IndexZoomMode(); }
    // 0 before construction ends and inside a paint (and while a print or a
    // depth linking runs).
    uint8_t PaintEnabled() const { return paintEnabled_; }
    void SetPaintEnabled(uint8_t enabled) { paintEnabled_ = enabled; }
    // The state of the mouse and key editing.
    ViewerEditState& Edit() { return edit_; }
    const ViewerEditState& Edit() const { return edit_; }

    // The viewer's curve of that name ("P" finds "P&" + ViewPrefix).
    DATAFLOAT* Curve(const std::string& name) const;
    // Whether an object of the tree belongs to this viewer.
    bool Owns(const OBJ* object) const;
    // The viewer's series and surfaces, oldest first.
    std::vector<OBJ*> OwnObjects() const;

    // Paints the view: in full when RedrawRequest is set or the paint box
    // moved or changed size, else over the last picture.
    virtual void FormPaint() = 0;
    // RedrawRequest := 1, then paint at once.
    virtual void FullRedraw() = 0;
    // The same with the region erased first, in one off-screen picture.
    virtual void RedrawWithErase() = 0;
    // The values under the pointer; the status bar of the viewer class.
    virtual void ShowReadOut(const std::string&) {}
    // The window: the parent of the dialogs the machinery opens.
    virtual QWidget* Widget() = 0;

    // A digest of the time curve's indices as the record's conversion left
    // them (taken when the conversion shows the filled window); 0 before.
    uint64_t ConvertedTimeDigest() const { return convertedTime_; }
    void SetConvertedTimeDigest(uint64_t digest) { convertedTime_ = digest; }

  protected:
    explicit CurveView(CurveViewerOptions options);

    CurveViewerOptions options_;
    PlotPane pane_;
    ViewerEditState edit_;
    uint8_t paintEnabled_ = 0;
    uint64_t convertedTime_ = 0;
};

// The viewer's time curve "Время", or its depth curve "Глубина" when it has
// no time curve; null when it has neither.
DATAFLOAT* AxisCurve(const CurveView& viewer);

// The float curves of the view (names without "NULL"), in the order of the
// object tree; ownOnly leaves out curves fed by a source series.
std::vector<DATAFLOAT*> ViewCurves(const CurveView& viewer, bool ownOnly);

// A digest of the curve's element count and indices (never 0).
uint64_t TimeCurveDigest(DATAFLOAT& time);
