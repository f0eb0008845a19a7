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

#include "base/curverecord.h"
#include "viewers/curvetext.h"
#include "viewers/curveview.h"
#include "viewers/viewerprint.h"

class QAbstractButton;
class QScrollBar;
class OBJ;
class DATAFLOAT;
class PLANSHETWINDOWS98HND;
struct RecordFormWidgets;
struct make_datafloat;
namespace grafon {
class CanvasWidget;
}

// Numbers the viewers of every class; 0 when the program starts, never reset,
// wrapping at 16 bits. Shared by every viewer class, so that no two open
// viewers carry the same caption or object-name prefix.
extern uint16_t ViewerCaptionCounter;

class CurveViewer : public QWidget, public CurveView, public BoxMouseHandler {
    Q_OBJECT
  public:
    ~CurveViewer() override;

    std::string Caption() const override;
    void ShowRecord() override;
    void LayOutAsShown() override;

    // Paints the view: in full when RedrawRequest is set or the paint box
    // moved or changed size, else over the last picture.
    void FormPaint() override;
    // RedrawRequest := 1, then paint at once.
    void FullRedraw() override;
    // The same with the region erased first, in one off-screen picture.
    void RedrawWithErase() override;
    // A scroll-bar position of 0 to kViewerScrollMax.
    void ScrollViewScroll(int position);
    void ZOOMOClick();
    void ZOOMAClick();
    // The picture of the surface's region to the clipboard.
    void COPYClick();
    // The commands of the other buttons every record viewer has: "Сохранить"
    // and "Экспорт" (viewerexport.h), "Печать" (viewerprint.h), "Добавить
    // глубину" and "Привязать к глубине" (depthlinking.h), each the shared
    // one, told this viewer's differences by its options; a viewer class
    // with a command of its own overrides it.
    virtual void SAVEDATClick();
    virtual void PRINTDATClick();
    virtual void LOADDEPTHClick();
    virtual void SETDEPTHClick();
    virtual void EXPORTDATClick();
    // Frees the viewer's own dump copy and deletes its objects; the window
    // itself goes when the close is over.
    void FormClose();
    void FormKeyUp();
    // A key of the whole window, by its virtual-key code (base/plotkeys.h).
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    // The paint box's mouse events, at points of the box.
    void BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void BoxMouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    void BoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    QWidget* Widget() override { return this; }

  protected:
    // The viewer keeps record's title (its caption) and model.
    explicit CurveViewer(CurveViewerOptions options, QWidget* owner = nullptr,
                         const DeviceRecord& record = RecordForNewViewer());

    // Construction, after the form is set up: the paint box kept at least
    // the least plot size, the caption "%s (%u)" of the record's title and the
    // counter, ViewPrefix, AbscissaScale 0.04; then the surface on the paint
    // box (when the library has its head object) and the hook-up of the
    // scroll bar and the zoom buttons.
    void AttachView(grafon::CanvasWidget* box, QScrollBar* scroll, QAbstractButton* zoomO,
                    QAbstractButton* zoomA);
    // The command buttons of a viewer's form; a button it lacks stays null.
    struct CommandButtons {
        QAbstractButton* copy = nullptr;          // "Копировать"
        QAbstractButton* save = nullptr;          // "Сохранить"
        QAbstractButton* print = nullptr;         // "Печать"
        QAbstractButton* loadDepth = nullptr;     // "Добавить глубину"
        QAbstractButton* linkDepth = nullptr;     // "Привязать к глубине"
        QAbstractButton* exportCurves = nullptr;  // "Экспорт"
    };
    // Each button given runs its command above when clicked.
    void ConnectCommandButtons(const CommandButtons& buttons);
    // A record viewer's form (recordform.h) made ready as a whole: maximized,
    // its view attached, its six command buttons connected.
    void AttachForm(const RecordFormWidgets& form);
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

    QAbstractButton* zoomO_ = nullptr;
    QAbstractButton* zoomA_ = nullptr;
    FontDivisors divisors_;
    bool closed_ = false;
};
