#include "viewers/curveviewer.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/firstshow.h"
#include "base/plotkeys.h"
#include "base/recordnames.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/leastplotsize.h"
#include "viewers/depthlinking.h"
#include "viewers/recordform.h"
#include "viewers/viewerkeys.h"
#include "viewers/viewermouse.h"

uint16_t ViewerCaptionCounter = 0;

namespace {

constexpr unsigned long kSrcCopy = 0x00CC0020;
constexpr unsigned char kSave = 1;
constexpr int kWhite = 0xFFFFFF;

size_t Utf8Chars(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The first chars characters of s.
std::string Utf8Prefix(const std::string& s, size_t chars) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == chars)
            return s.substr(0, i);
    return s;
}

// The last chars characters of s.
std::string Utf8Suffix(const std::string& s, size_t chars) {
    const size_t all = Utf8Chars(s);
    if (all <= chars) return s;
    size_t skip = all - chars, i = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && skip-- == 0) break;
    return s.substr(i);
}

}  // namespace

CurveViewer::CurveViewer(CurveViewerOptions options, QWidget* owner, const DeviceRecord& record)
    : QWidget(owner, Qt::Window), CurveView(std::move(options)) {
    DeviceRecord& own = OwnRecord();
    own.RecordTitle = record.RecordTitle;
    own.ModelName = record.ModelName;
    setAttribute(Qt::WA_DeleteOnClose, !options_.closeKeepsObjects);
}

CurveViewer::~CurveViewer() {
    // A viewer deleted by an owner without being closed still takes its
    // objects with it.
    if (!closed_) {
        options_.closeKeepsObjects = false;
        FormClose();
    }
}

void CurveViewer::AttachView(grafon::CanvasWidget* box, QScrollBar* scroll, QAbstractButton* zoomO,
                             QAbstractButton* zoomA) {
    KeepLeastPlotSize(box);
    pane_.Attach(box, scroll);
    zoomO_ = zoomO;
    zoomA_ = zoomA;
    char number[16];
    std::snprintf(number, sizeof number, "%u", unsigned(ViewerCaptionCounter));
    std::string title = Record().RecordTitle;
    if (options_.prefixChars) {
        const size_t fixed = Utf8Chars(options_.prefixStem) + 3 + std::strlen(number);
        const size_t keep = options_.prefixChars > fixed ? options_.prefixChars - fixed : 0;
        title = options_.cutTitleLeft ? Utf8Suffix(title, keep) : Utf8Prefix(title, keep);
    }
    const std::string caption = title + " (" + number + ")";
    setWindowTitle(QString::fromStdString(caption));
    SetAbscissaScale(0.04f);
    SetViewPrefix(options_.prefixStem + caption);
    pane_.SetPlanName(ViewPrefix());
    ++ViewerCaptionCounter;
    pane_.SetZoomed(0);
    if (GetHeadObj() && box) {
        make_plan plan;
        plan.planshet = ViewPrefix();
        plan.expression = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        // The surface draws on the paint box's own canvas, whose origin is
        // the box's corner: no offsets.
        plan.height = box->height();
        plan.width = box->width();
        plan.hwnd = box->Canvas();
        PLANSHETWINDOWS98HND* surface = Make_Plan(&plan);
        pane_.SetSurface(surface);
        if (surface) divisors_ = FontDivisorsOf(surface->WidthPoint(), surface->HightPoint());
    }
    if (scroll)
        connect(scroll, &QScrollBar::actionTriggered, this,
                [this, scroll](int) { ScrollViewScroll(scroll->sliderPosition()); });
    if (zoomO_) connect(zoomO_, &QAbstractButton::clicked, this, [this] { ZOOMOClick(); });
    if (zoomA_) connect(zoomA_, &QAbstractButton::clicked, this, [this] { ZOOMAClick(); });
    if (box) {
        box->setMouseTracking(true);
        box->installEventFilter(this);
    }
}

void CurveViewer::FinishConstruction() {
    if (QScrollBar* scroll = pane_.ScrollBar()) {
        scroll->setRange(0, kViewerScrollMax);
        scroll->setValue(0);
    }
    paintEnabled_ = 1;
    LayOutAsShown();
}

void CurveViewer::LayOutAsShown() {
    if (isVisible() || !pane_.Box() || !ViewPlanshet()) return;
    // A record's curves are fitted to the surface's axes before the window
    // is shown, and it is shown maximised: lay the form and the surface out
    // at that size now, so the record fills the plot it is fitted to. The
    // window keeps the size it was made with for when it is restored.
    const QSize made = size();
    if (QScreen* s = screen()) resize(s->availableGeometry().size());
    if (layout()) layout()->activate();
    FullRedraw();
    resize(made);
}

make_datafloat CurveViewer::DefaultCurveRecord() const {
    make_datafloat r = NewCurveRecord("Время", ViewPrefix(), "время", divisors_);
    r.penCOLOR = 0x0000FF;
    r.TYPEDRAW = 2;
    r.BEGGRENO = 32153.0f;
    r.TITLEA = "Время";
    r.TITLEO = "~";
    return r;
}

std::string CurveViewer::Caption() const {
    return windowTitle().toStdString();
}

void CurveViewer::ShowRecord() {
    RequestRedraw();
    // The conversion shows the window once its curves are filled (and again
    // once they are fitted): the time curve as it is now is the record's.
    if (options_.save.refuseEditedTime)
        if (DATAFLOAT* time = Curve("Время")) SetConvertedTimeDigest(TimeCurveDigest(*time));
    if (isVisible()) {
        showMaximized();
        FullRedraw();
        return;
    }
    // The record is drawn in full once, by the paint the window system asks
    // for once the window is shown at its maximized size. The window frame
    // the desktop adds is only known then, so the curves keep the ranges
    // they were fitted to at the size guessed here.
    pane_.KeepFittedRanges();
    TakeMaximizedGeometry(this);
    ShowMaximizedOnce(this);
}

void CurveViewer::FormPaint() {
    grafon::CanvasWidget* box = pane_.Box();
    if (!GetHeadObj() || !paintEnabled_ || !box || closed_) return;
    paintEnabled_ = 0;
    const int32_t geometry[4] = {box->y(), box->height(), box->width(), box->x()};
    if (pane_.TakeGeometry(geometry)) RequestRedraw();
    pane_.SetMode(RedrawRequested() ? kPlanRelayout : kPlanIdle);
    pane_.Paint();
    paintEnabled_ = 1;
    ClearRedrawRequest();
}

void CurveViewer::FullRedraw() {
    RequestRedraw();
    FormPaint();
}

void CurveViewer::RedrawWithErase() {
    PLANSHETWINDOWS98HND* s = ViewPlanshet();
    if (!s) return;
    s->BegPath(kSrcCopy);
    s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), kWhite);
    FullRedraw();
    s->EndPath(kSrcCopy);
}

void CurveViewer::ScrollViewScroll(int position) {
    pane_.SetScrollIndex(
        float(position * double(pane_.IndexMax() - pane_.IndexMin()) / kViewerScrollMax));
    // Back at the start the view is drawn afresh, so that it is the picture
    // it was before any scroll, to the pixel: pieces uncovered strip by strip
    // may join the grid a point off.
    if (options_.scrollRedraws || position == 0) {
        FullRedraw();
    } else {
        ClearRedrawRequest();
        FormPaint();
    }
}

void CurveViewer::ZOOMOClick() {
    pane_.SetValueZoomMode(pane_.ValueZoomMode() ^ 1);
    pane_.SetIndexZoomMode(0);
    if (zoomO_) zoomO_->setChecked(pane_.ValueZoomMode() != 0);
    if (zoomA_) zoomA_->setChecked(false);
}

void CurveViewer::ZOOMAClick() {
    pane_.SetValueZoomMode(0);
    pane_.SetIndexZoomMode(pane_.IndexZoomMode() ^ 1);
    if (zoomO_) zoomO_->setChecked(false);
    if (zoomA_) zoomA_->setChecked(pane_.IndexZoomMode() != 0);
}

void CurveViewer::COPYClick() {
    PLANSHETWINDOWS98HND* s = ViewPlanshet();
    if (!s) return;
    s->CopyPath(kSrcCopy, kSave, 0);
    if (options_.copySavesSlot1) s->CopyPath(kSrcCopy, kSave, 1);
    const QImage picture = s->Snapshot(0);
    if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

void CurveViewer::PRINTDATClick() {
    PrintViewer(*this);
}

void CurveViewer::LOADDEPTHClick() {
    LoadViewerDepth(*this);
}

void CurveViewer::SETDEPTHClick() {
    LinkViewerToDepth(*this);
}

void CurveViewer::AttachForm(const RecordFormWidgets& f) {
    setWindowState(Qt::WindowMaximized);
    AttachView(f.DVBOX, f.ScrollDatVis, f.ZOOMO, f.ZOOMA);
    ConnectCommandButtons({f.COPY, f.SAVEDAT, f.PRINTDAT, f.LOADDEPTH, f.SETDEPTH, f.EXPORTDAT});
}

void CurveViewer::ConnectCommandButtons(const CommandButtons& b) {
    const std::pair<QAbstractButton*, void (CurveViewer::*)()> commands[] = {
        {b.copy, &CurveViewer::COPYClick},          {b.save, &CurveViewer::SAVEDATClick},
        {b.print, &CurveViewer::PRINTDATClick},     {b.loadDepth, &CurveViewer::LOADDEPTHClick},
        {b.linkDepth, &CurveViewer::SETDEPTHClick}, {b.exportCurves, &CurveViewer::EXPORTDATClick}};
    // Through the virtual call, so a viewer's own command runs.
    for (auto [button, command] : commands)
        if (button)
            connect(button, &QAbstractButton::clicked, this,
                    [this, command] { (this->*command)(); });
}

void CurveViewer::DeleteOwnObjects() {
    edit_.DraggedCurve = edit_.HighlightedCurve = nullptr;
    pane_.SetSurface(nullptr);
    // The curves first: they draw on the surface.
    std::vector<OBJ*> own = OwnObjects();
    std::stable_partition(own.begin(), own.end(),
                          [](OBJ* o) { return Contains(o->TypeObj(), "DATAFLOAT"); });
    for (OBJ* o : own) delete_OBJ(o);
}

void CurveViewer::FormClose() {
    // Only the viewer's own copy: RecordDump may be another record in hand.
    DeviceRecord& own = OwnRecord();
    own.RecordDump.clear();
    own.RecordDump.shrink_to_fit();
    own.RecordDumpLength = 0;
    if (options_.closeKeepsObjects) return;
    closed_ = true;
    paintEnabled_ = 0;
    DeleteOwnObjects();
}

void CurveViewer::FormKeyUp() {
    edit_.LastKey = 0;
}

void CurveViewer::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    ViewerKeyDown(*this, key, shift);
}

void CurveViewer::BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    ViewerMouseDown(*this, button, shift, x, y);
}

void CurveViewer::BoxMouseMove(Qt::KeyboardModifiers shift, int x, int y) {
    ViewerMouseMove(*this, shift, x, y);
}

void CurveViewer::BoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    ViewerMouseUp(*this, button, shift, x, y);
}

bool CurveViewer::eventFilter(QObject* watched, QEvent* event) {
    if (!closed_ && pane_.RouteMouse(watched, event, *this)) return true;
    return QWidget::eventFilter(watched, event);
}

void CurveViewer::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control leaves come here, as the form's key preview
    // gives them.
    if (!options_.edit.keysOnRelease) FormKeyDown(VirtualKeyOf(*event), event->modifiers());
    QWidget::keyPressEvent(event);
}

void CurveViewer::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FormPaint();
}

void CurveViewer::keyReleaseEvent(QKeyEvent* event) {
    if (options_.edit.keysOnRelease && !event->isAutoRepeat())
        FormKeyDown(VirtualKeyOf(*event), event->modifiers());
    FormKeyUp();
    QWidget::keyReleaseEvent(event);
}

void CurveViewer::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}
