#include "viewers/curveviewer.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/plotkeys.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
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

bool Holds(const char* text, std::string_view part) {
    return text && std::string_view(text).find(part) != std::string_view::npos;
}

}  // namespace

CurveViewer::CurveViewer(CurveViewerOptions options, QWidget* owner, const DeviceRecord& record)
    : QWidget(owner, Qt::Window), options_(std::move(options)) {
    Record.RecordTitle = record.RecordTitle;
    Record.ModelName = record.ModelName;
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
    box_ = box;
    scroll_ = scroll;
    zoomO_ = zoomO;
    zoomA_ = zoomA;
    char number[16];
    std::snprintf(number, sizeof number, "%u", unsigned(ViewerCaptionCounter));
    std::string title = Record.RecordTitle;
    if (options_.prefixChars) {
        const size_t fixed = Utf8Chars(options_.prefixStem) + 3 + std::strlen(number);
        const size_t keep = options_.prefixChars > fixed ? options_.prefixChars - fixed : 0;
        title = options_.cutTitleLeft ? Utf8Suffix(title, keep) : Utf8Prefix(title, keep);
    }
    const std::string caption = title + " (" + number + ")";
    setWindowTitle(QString::fromStdString(caption));
    AbscissaScale = 0.04f;
    ViewPrefix = options_.prefixStem + caption;
    ++ViewerCaptionCounter;
    WindowZoomed = 0;
    if (GetHeadObj() && box_) {
        make_plan plan;
        plan.planshet = ViewPrefix;
        plan.expression = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        // The surface draws on the paint box's own canvas, whose origin is
        // the box's corner: no offsets.
        plan.height = box_->height();
        plan.width = box_->width();
        plan.hwnd = box_->Canvas();
        ViewPlanshet = Make_Plan(&plan);
        if (ViewPlanshet)
            divisors_ = FontDivisorsOf(ViewPlanshet->WidthPoint(), ViewPlanshet->HightPoint());
    }
    if (scroll_)
        connect(scroll_, &QScrollBar::actionTriggered, this,
                [this](int) { ScrollViewScroll(scroll_->sliderPosition()); });
    if (zoomO_) connect(zoomO_, &QAbstractButton::clicked, this, [this] { ZOOMOClick(); });
    if (zoomA_) connect(zoomA_, &QAbstractButton::clicked, this, [this] { ZOOMAClick(); });
    if (box_) {
        box_->setMouseTracking(true);
        box_->installEventFilter(this);
    }
}

void CurveViewer::FinishConstruction() {
    if (scroll_) {
        scroll_->setRange(0, kViewerScrollMax);
        scroll_->setValue(0);
    }
    PaintEnabled = 1;
    LayOutAsShown();
}

void CurveViewer::LayOutAsShown() {
    if (isVisible() || !box_ || !ViewPlanshet) return;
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
    make_datafloat r;
    r.series = "Время";
    r.planshet = ViewPrefix;
    r.typeIndex = "время";
    r.pencilPrefix = "Pen";
    r.penWIDTH = 1;
    r.penCOLOR = 0x0000FF;
    r.penSTYLE = 1;
    r.TYPEDRAW = 2;
    r.BEGGRENA = 0.0f;
    r.BEGGRENO = 32153.0f;
    r.SCALEA = 1.0f;
    r.SCALEO = 0.25f;
    SetSharedCurveLegend(r, divisors_);
    r.TITLEA = "Время";
    r.TITLEO = "~";
    r.TYPEDRAWA = 1;
    r.TYPEDRAWO = 1;
    return r;
}

std::string CurveViewer::Caption() const {
    return windowTitle().toStdString();
}

void CurveViewer::ShowRecord() {
    RedrawRequest = 1;
    showMaximized();
    FullRedraw();
}

bool CurveViewer::Owns(const OBJ* o) const {
    if (!o || ViewPrefix.empty()) return false;
    const std::string_view name = const_cast<OBJ*>(o)->Name();
    if (name == ViewPrefix) return true;
    return name.size() > ViewPrefix.size() && name.ends_with(ViewPrefix) &&
           name[name.size() - ViewPrefix.size() - 1] == '&';
}

std::vector<OBJ*> CurveViewer::OwnObjects() const {
    std::vector<OBJ*> out;
    OBJ* root = GetHeadObj();
    if (!root) return out;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) break;
        const char* type = o->TypeObj();
        if ((Holds(type, "DATAFLOAT") || Holds(type, "PLANSHETWINDOWS98HND")) && Owns(o))
            out.push_back(o);
    }
    return out;
}

DATAFLOAT* CurveViewer::Curve(const std::string& name) const {
    return FindNamedAs<DATAFLOAT>(name + "&" + ViewPrefix);
}

void CurveViewer::FormPaint() {
    if (!GetHeadObj() || !PaintEnabled || !box_ || closed_) return;
    PaintEnabled = 0;
    const int32_t geometry[4] = {box_->y(), box_->height(), box_->width(), box_->x()};
    bool moved = false;
    for (int i = 0; i < 4; ++i) moved |= geometry[i] != PaintedGeometry[i];
    if (RedrawRequest || moved) {
        RedrawRequest = 1;
        for (int i = 0; i < 4; ++i) PaintedGeometry[i] = geometry[i];
    }
    planMode_ = RedrawRequest ? kPlanRelayout : kPlanIdle;
    PlanPaintState st;
    st.lastBox = planBox_;
    st.mode = &planMode_;
    st.planName = ViewPrefix;
    st.ownBySuffix = true;
    st.indexMin = &IndexMin;
    st.indexMax = &IndexMax;
    st.indexRange = options_.indexRange;
    st.scrollIndex = &ScrollPosition;
    st.scrollIndexDrawn = &PaintedScrollPosition;
    st.eraseOrigin = options_.eraseOrigin;
    st.drawnFrom = 2;
    st.snapshots = 2;
    st.snapshotOnRelayout = true;
    st.restoreUnderPointer = false;
    const int32_t box[4] = {0, 0, box_->height(), box_->width()};
    PaintPlan(box_->Canvas(), box, st);
    PaintEnabled = 1;
    RedrawRequest = 0;
}

void CurveViewer::FullRedraw() {
    RedrawRequest = 1;
    FormPaint();
}

void CurveViewer::RedrawWithErase() {
    if (!ViewPlanshet) return;
    ViewPlanshet->BegPath(kSrcCopy);
    ViewPlanshet->EraseRegion(0, 0, ViewPlanshet->LengthAbsciss(), ViewPlanshet->LengthOrdinat(),
                              kWhite);
    FullRedraw();
    ViewPlanshet->EndPath(kSrcCopy);
}

void CurveViewer::ScrollViewScroll(int position) {
    ScrollPosition = float(position * double(IndexMax - IndexMin) / kViewerScrollMax);
    if (options_.scrollRedraws) {
        FullRedraw();
    } else {
        RedrawRequest = 0;
        FormPaint();
    }
}

void CurveViewer::ZOOMOClick() {
    OrdinateZoomMode ^= 1;
    AbscissaZoomMode = 0;
    if (zoomO_) zoomO_->setChecked(OrdinateZoomMode != 0);
    if (zoomA_) zoomA_->setChecked(false);
}

void CurveViewer::ZOOMAClick() {
    OrdinateZoomMode = 0;
    AbscissaZoomMode ^= 1;
    if (zoomO_) zoomO_->setChecked(false);
    if (zoomA_) zoomA_->setChecked(AbscissaZoomMode != 0);
}

void CurveViewer::COPYClick() {
    if (!ViewPlanshet) return;
    ViewPlanshet->CopyPath(kSrcCopy, kSave, 0);
    if (options_.copySavesSlot1) ViewPlanshet->CopyPath(kSrcCopy, kSave, 1);
    const QImage picture = ViewPlanshet->Snapshot(0);
    if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

void CurveViewer::DeleteOwnObjects() {
    DraggedCurve = HighlightedCurve = nullptr;
    ViewPlanshet = nullptr;
    // The curves first: they draw on the surface.
    std::vector<OBJ*> own = OwnObjects();
    std::stable_partition(own.begin(), own.end(),
                          [](OBJ* o) { return Holds(o->TypeObj(), "DATAFLOAT"); });
    for (OBJ* o : own) delete_OBJ(o);
}

void CurveViewer::FormClose() {
    // Only the viewer's own copy: RecordDump may be another record in hand.
    Record.RecordDump.clear();
    Record.RecordDump.shrink_to_fit();
    Record.RecordDumpLength = 0;
    if (options_.closeKeepsObjects) return;
    closed_ = true;
    PaintEnabled = 0;
    DeleteOwnObjects();
}

void CurveViewer::FormKeyUp() {
    LastKey = 0;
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
    if (watched != box_ || closed_) return QWidget::eventFilter(watched, event);
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* m = static_cast<QMouseEvent*>(event);
    const QPoint p = m->position().toPoint();
    if (t == QEvent::MouseButtonPress)
        BoxMouseDown(m->button(), m->modifiers(), p.x(), p.y());
    else if (t == QEvent::MouseMove)
        BoxMouseMove(m->modifiers(), p.x(), p.y());
    else
        BoxMouseUp(m->button(), m->modifiers(), p.x(), p.y());
    return true;
}

void CurveViewer::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control leaves come here, as the form's key preview
    // gives them.
    FormKeyDown(VirtualKeyOf(*event), event->modifiers());
    QWidget::keyPressEvent(event);
}

void CurveViewer::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FormPaint();
}

void CurveViewer::keyReleaseEvent(QKeyEvent* event) {
    FormKeyUp();
    QWidget::keyReleaseEvent(event);
}

void CurveViewer::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}
