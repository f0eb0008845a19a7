/*
 * Shows one element of several multi-channel float series as curves over the channel number, in a
 * modal dialog with its own drawing surface. OpenDecayWindow turns a mouse press into an element,
 * lends the series, takes one step and runs the dialog. From then on the lists, the fits, the
 * caption and the mouse readout all read the row at element_, while the scales live in each
 * series' own draw block. Scale changes therefore go straight into borrowed objects, and FormClose
 * has to put them back before the surface is deleted. Painting funnels through FormPaint, which
 * does nothing without a surface or after the close.
 */
#include "toolviewers/decaywindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/numberdialog.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/leastplotsize.h"
#include "toolviewers/defectoscopeupdown.h"
#include "toolviewers/ui_decaywindow.h"

namespace {

constexpr unsigned long kSrcCopy = 0x00CC0020;
constexpr unsigned char kRestore = 0, kSave = 1;
constexpr int kCopyPen = 13;
constexpr int kWhite = 0xFFFFFF;
constexpr float kZeroScale = 0.1f;
// The draw type a lent series is given. A right click on the legend's bracket switches it between
// 7 and 0x107, which is 7 with kHiddenBit set.
constexpr int32_t kLine = 7;
constexpr int32_t kHiddenBit = 0x100;

// For one number per format. Even the largest float under "%f" takes 46 characters, so 64 bytes
// hold it; anything longer would be cut, not overrun.
std::string Printf(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Keeps a draw block's scale usable: a row with equal values gives a scale of 0, and a division
// may give infinity or NaN; all become 0.1. Negative scales pass unchanged.
float NonZero(float scale) {
    return scale == 0 || !std::isfinite(scale) ? kZeroScale : scale;
}

// The row of element i (the null row past the end): NumbFltEl floats.
const float* Row(DATAFLOATDIM& s, unsigned long i) {
    return static_cast<const float*>(s.GetData(i, 1));
}

// Called whenever a series changes surface, both on lending and on return, so that the legend does
// not keep pointing at the surface it was last laid out on.
void ClearLegendLayout(DATAFLOATDIM& s) {
    if (auto* legend = dynamic_cast<LEGEND*>(s.Legend())) legend->LayoutSurface = nullptr;
}

void DrawLines(PLANSHET& s, POSITIONPOINT* points, int count, int style) {
    PENCIL pen("PenOS&DATAVIS", &s);
    pen.COLOR = 0x0000FF;
    pen.STYLE = style;
    pen.WIDTH = 1;
    s.LinePoint(points, count, &pen, kCopyPen);
}

// The factor between a value scale and a value range: the top of the plot is BEGGRENO + SCALEO *
// span. With BEGGRENO 10, SCALEO 0.25 and a span of 200 the top is 60.
double OrdinateSpan(PLANSHET& s) {
    return double(s.ResolutionO()) * s.LengthOrdinat();
}

}  // namespace

TOSCILLFORM::TOSCILLFORM(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::TOSCILLFORM>()),
      pane_(PlotPaneOptions{.ownBySuffix = true,
                            .seriesBySurface = true,
                            .indexRange = IndexRangeRule::Keep,
                            .scrollByIndex = true,
                            .eraseOrigin = -200,
                            .drawnFrom = 0,
                            .snapshots = 2}) {
    ui_->setupUi(this);
    OSCILLVIS = ui_->OSCILLVIS;
    SCROLLOSCILL = ui_->SCROLLOSCILL;
    SBOSCILL = ui_->SBOSCILL;
    INDEXOSCILL = ui_->INDEXOSCILL;
    UpDownOSCILL = ui_->UpDownOSCILL;
    BIGOSCILL = ui_->BIGOSCILL;
    SMALLOSCILL = ui_->SMALLOSCILL;
    Auto = ui_->Auto;
    // Gives "OSCILL0" to the first window, "OSCILL1" to the next. The same text names the surface
    // and is what FormClose looks for in object names.
    prefix_ = "OSCILL" + std::to_string(surfaceCounter_++);
    KeepLeastPlotSize(OSCILLVIS);
    pane_.Attach(OSCILLVIS, SCROLLOSCILL);
    pane_.SetPlanName(prefix_);
    pane_.SetIndexRange(0, 0);
    // Runs the layout now, because the height and width copied into the plan below must be those
    // of the arranged box.
    layout()->activate();
    // Without an object tree no surface is made. ViewSurface() then stays null, Borrow refuses,
    // and the drawing and mouse methods return early.
    if (GetHeadObj()) {
        make_plan plan;
        plan.planshet = prefix_;
        plan.expression = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        plan.height = OSCILLVIS->height();
        plan.width = OSCILLVIS->width();
        plan.hwnd = OSCILLVIS->Canvas();
        pane_.SetSurface(Make_Plan(&plan));
    }
    SCROLLOSCILL->setRange(0, kViewerScrollMax);
    SCROLLOSCILL->setValue(0);
    timer1_.setInterval(100);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Auto, &QCheckBox::clicked, this, [this] { AutoClick(); });
    connect(UpDownOSCILL, &ChannelUpDown::stepped, this, [this](int by) { UpDownOSCILLClick(by); });
    // actionTriggered comes from the user's actions only, so the setValue calls in Band do not
    // come back here. Qt emits it before value() changes, hence sliderPosition().
    connect(SCROLLOSCILL, &QScrollBar::actionTriggered, this,
            [this](int) { SCROLLOSCILLScroll(SCROLLOSCILL->sliderPosition()); });
    // Moves must arrive with no button held, since the crosshair and the channel readout follow
    // the bare pointer.
    OSCILLVIS->setMouseTracking(true);
    OSCILLVIS->installEventFilter(this);
    // Set last: until here FormPaint returns at once, so nothing is drawn on a half-built window.
    paintEnabled_ = 1;
}

TOSCILLFORM::~TOSCILLFORM() {
    FormClose();
}

// Saves the series' state in lent_ before the first change, so GiveBack can undo everything done
// here and later by the user. A refused loan leaves the series untouched.
bool TOSCILLFORM::Borrow(DATAFLOATDIM* series, unsigned long element) {
    PLANSHETWINDOWS98HND* surface = ViewSurface();
    PENCIL* pen = series ? series->PencilCurrent() : nullptr;
    DrawBlockFltDim* b = DrawBlockDimOf(pen);
    if (!surface || !b) return false;
    DataFloatDimLegParams& p = series->LegParam();
    lent_.push_back({series, series->PlanshetCurrent(), *b, pen->COLOR, p.TITLEO, p.TITLEA,
                     p.COLORO});
    series->PlanshetCurrent(surface);
    ClearLegendLayout(*series);
    DataDrawFltDimPencil(pen, "TYPEDRAW", &kLine);
    // Only the first character changes: "~abc" becomes " abc". The saved copy keeps the '~' for
    // the return.
    if (p.TITLEO && !p.TITLEO->empty() && p.TITLEO->front() == '~') p.TITLEO->front() = ' ';
    FitChannels(*series, *surface);
    // RowSpan reads element_, so the wanted element is put there for the fit and the window's own
    // one restored afterwards.
    const unsigned long keep = element_;
    element_ = element;
    FitToRow(*series, *surface);
    element_ = keep;
    return true;
}

void TOSCILLFORM::FitShown() {
    PLANSHETWINDOWS98HND* surface = ViewSurface();
    if (!surface) return;
    // The pane is laid out first because both fits divide by the surface's lengths, which the
    // legends reduce.
    pane_.LayOut();
    for (const Lent& l : lent_) {
        FitChannels(*l.series, *surface);
        FitToRow(*l.series, *surface);
    }
    // The channels span the plot's width, whatever size it is shown at.
    pane_.KeepFittedRanges(true);
    FullRedraw();
}

// Searched afresh in the object tree on every call. Membership is decided by the series' current
// surface and not by lent_, so a series drops out as soon as it is given back.
std::vector<DATAFLOATDIM*> TOSCILLFORM::Series() const {
    std::vector<DATAFLOATDIM*> out;
    PLANSHETWINDOWS98HND* surface = ViewSurface();
    OBJ* root = GetHeadObj();
    if (!surface || !root) return out;
    // In the order of the object tree, as the paint draws them.
    for (long i = 0; OBJ* o = root->SearchObj(i); ++i)
        if (Contains(o->TypeObj(), DATAFLOATDIM::kClassName) &&
            static_cast<DATAFLOATDIM*>(o)->PlanshetCurrent() == surface)
            out.push_back(static_cast<DATAFLOATDIM*>(o));
    return out;
}

void TOSCILLFORM::GiveBack() {
    // Goes backwards so that a series lent twice ends in its earliest saved state; the later
    // record already holds this window's surface and scales. Clearing the list makes a second call
    // harmless.
    for (auto l = lent_.rbegin(); l != lent_.rend(); ++l) {
        DATAFLOATDIM& s = *l->series;
        s.PlanshetCurrent(l->surface);
        ClearLegendLayout(s);
        PENCIL* pen = s.PencilCurrent();
        if (DrawBlockFltDim* b = DrawBlockDimOf(pen)) *b = l->block;
        if (pen) pen->COLOR = l->colour;
        DataFloatDimLegParams& p = s.LegParam();
        p.TITLEO = l->titleO;
        p.TITLEA = l->titleA;
        p.COLORO = l->colourO;
    }
    lent_.clear();
}

// Reached from done, closeEvent and the destructor, often more than one of them for the same
// window; closed_ lets only the first call do the work.
void TOSCILLFORM::FormClose() {
    if (closed_) return;
    closed_ = true;
    // Painting and the timer stop before anything is taken apart, since a tick would step the
    // element and repaint.
    paintEnabled_ = 0;
    timer1_.stop();
    // The series go home before the surface they are drawn on goes.
    GiveBack();
    // Fetched before the pane forgets it: after SetSurface(nullptr) ViewSurface() returns null,
    // and the loop below could not recognise the surface to delete.
    PLANSHETWINDOWS98HND* surface = ViewSurface();
    pane_.SetSurface(nullptr);
    OBJ* root = GetHeadObj();
    if (!root) return;
    // A deletion shifts the positions SearchObj counts by, so the search starts again from 0 after
    // each one and ends with a pass that deletes nothing.
    for (bool deleted = true; deleted;) {
        deleted = false;
        for (long i = 0; OBJ* o = root->SearchObj(i); ++i) {
            const bool own =
                Contains(o->Name(), prefix_.c_str()) && Contains(o->TypeObj(), "DATAFLOAT");
            if (own || (surface && o == static_cast<OBJ*>(surface))) {
                delete_OBJ(o);
                deleted = true;
                break;
            }
        }
    }
}

void TOSCILLFORM::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TOSCILLFORM::SetCurrentElement(unsigned long element) {
    element_ = element;
}

// Puts channel 0 at the left edge and the channel count at the right one: 20 channels over a
// length of 400 give SCALEA 0.05. A zero length gives 0.1 through NonZero.
void TOSCILLFORM::FitChannels(DATAFLOATDIM& s, PLANSHET& surface) {
    DrawBlockFltDim* b = DrawBlockDimOf(s.PencilCurrent());
    if (!b) return;
    b->BEGGRENA = 0;
    const double lengthA = double(surface.ResolutionA()) * surface.LengthAbsciss();
    b->SCALEA = NonZero(lengthA ? float(s.NumbFltEl() / lengthA) : 0);
}

// Gives {3, 8} for a row of 3, unset, 8. When no channel has a value, lo stays above hi and the
// result is empty, as it is for a missing row.
std::optional<std::pair<float, float>> TOSCILLFORM::RowSpan(DATAFLOATDIM& s) const {
    const float* row = Row(s, element_);
    if (!row) return std::nullopt;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (unsigned long c = 0; c < s.NumbFltEl(); ++c) {
        uint32_t bits;
        // The unset mark is compared as raw bits because as a float it is a NaN, which equals
        // nothing, not even itself.
        std::memcpy(&bits, &row[c], 4);
        // A channel without a value has every bit set.
        if (bits == DATAFLOATDIM::kUnset || !std::isfinite(row[c])) continue;
        lo = std::min(lo, row[c]);
        hi = std::max(hi, row[c]);
    }
    if (lo > hi) return std::nullopt;
    return std::pair{lo, hi};
}

// A row from 10 to 60 over a length of 200 gives BEGGRENO 10 and SCALEO 0.25. A row without values
// leaves the scale as it was; a row of equal values gets SCALEO 0.1.
void TOSCILLFORM::FitToRow(DATAFLOATDIM& s, PLANSHET& surface) {
    DrawBlockFltDim* b = DrawBlockDimOf(s.PencilCurrent());
    const std::optional<std::pair<float, float>> span = RowSpan(s);
    if (!b || !span) return;
    const auto [lo, hi] = *span;
    const double length = OrdinateSpan(surface);
    b->BEGGRENO = lo;
    b->SCALEO = NonZero(length ? float((double(hi) - lo) / length) : 0);
}

// Answers whether a refit can be skipped, so a series without a draw block or without values in
// the row counts as held.
bool TOSCILLFORM::HoldsRow(DATAFLOATDIM& s, PLANSHET& surface) const {
    const DrawBlockFltDim* b = DrawBlockDimOf(s.PencilCurrent());
    const std::optional<std::pair<float, float>> span = RowSpan(s);
    if (!b || !span) return true;
    const double bottom = b->BEGGRENO, top = bottom + double(b->SCALEO) * OrdinateSpan(surface);
    // What a fit rounds off is held.
    const double slack = 1e-5 * std::max({std::fabs(top - bottom), std::fabs(top), 1e-30});
    return span->first >= bottom - slack && span->second <= top + slack;
}

void TOSCILLFORM::FillLists() {
    BIGOSCILL->clear();
    SMALLOSCILL->clear();
    for (DATAFLOATDIM* s : Series()) {
        const float* row = Row(*s, element_);
        // The name picks the list: "БД" or "LS" anywhere in it means the big one, anything else
        // the small one.
        QListWidget* list =
            Contains(s->Name(), "БД") || Contains(s->Name(), "LS") ? BIGOSCILL : SMALLOSCILL;
        for (unsigned long c = 0; row && c < s->NumbFltEl(); ++c)
            list->addItem(QString::fromStdString(Printf("%.0f", row[c])));
    }
    // Both lists end with a blank entry, so neither is empty even when no series is shown.
    BIGOSCILL->addItem(" ");
    SMALLOSCILL->addItem(" ");
}

void TOSCILLFORM::UpDownOSCILLClick(int by) {
    const std::vector<DATAFLOATDIM*> series = Series();
    if (!series.empty()) {
        // Every series is read at the element: none steps past its own last.
        unsigned long last = ~0UL;
        // Series of 50 and 40 elements give 39. The inner max keeps an empty series at 0; without
        // it the unsigned 0 - 1 would wrap to a huge number.
        for (DATAFLOATDIM* s : series) last = std::min(last, std::max(s->NumbElements(), 1UL) - 1);
        if (by > 0 && element_ < last) ++element_;
        // Stepping back stops at element 1, so this never moves the view to element 0.
        if (by < 0 && element_ > 1) --element_;
        DATAFLOATDIM& first = *series.front();
        INDEXOSCILL->setText(QString::fromStdString(Printf("%.3f", first.GetIndex(element_, 1))));
        ui_->IndexLabel->setText(Contains(first.TypeIndex(), "время") ? "Время отсчёта, мин"
                                                                      : "Глубина отсчёта, м");
        // The value scales stay while they hold the row shown; a row that
        // runs past either end is fitted. A zoomed view stays as zoomed.
        if (PLANSHETWINDOWS98HND* surface = ViewSurface(); surface && !pane_.Zoomed())
            for (DATAFLOATDIM* s : series)
                if (!HoldsRow(*s, *surface)) FitToRow(*s, *surface);
    }
    FillLists();
    FullRedraw();
}

// Follows the timer's state and does not read the check box, so each click flips the stepping.
void TOSCILLFORM::AutoClick() {
    if (timer1_.isActive())
        timer1_.stop();
    else
        timer1_.start();
}

// Maps the bar linearly onto the index range, which starts at 0. Until the first band the range is
// empty and every position gives index 0.
void TOSCILLFORM::SCROLLOSCILLScroll(int position) {
    pane_.SetScrollIndex(
        float(position * double(pane_.IndexMax() - pane_.IndexMin()) / kViewerScrollMax));
    FormPaint();
}

void TOSCILLFORM::FormPaint() {
    grafon::CanvasWidget* box = OSCILLVIS;
    if (!GetHeadObj() || !paintEnabled_ || closed_ || !ViewSurface()) return;
    // Held at 0 while the pane paints, so a paint request raised from inside returns at once
    // instead of recursing.
    paintEnabled_ = 0;
    const int32_t geometry[4] = {box->y(), box->height(), box->width(), box->x()};
    if (pane_.TakeGeometry(geometry)) pane_.SetMode(kPlanRelayout);
    pane_.SetElement(element_);
    pane_.Paint();
    paintEnabled_ = 1;
}

void TOSCILLFORM::FullRedraw() {
    pane_.SetMode(kPlanRelayout);
    FormPaint();
}

void TOSCILLFORM::RedrawWithErase() {
    PLANSHETWINDOWS98HND* s = ViewSurface();
    if (!s) return;
    s->BegPath(kSrcCopy);
    s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), kWhite);
    FullRedraw();
    s->EndPath(kSrcCopy);
}

void TOSCILLFORM::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

// Mouse events of the box go through the pane to the BoxMouse handlers below. After the close the
// pane is no longer asked, and events take the dialog's normal path.
bool TOSCILLFORM::eventFilter(QObject* watched, QEvent* event) {
    if (!closed_ && pane_.RouteMouse(watched, event, *this)) return true;
    return QDialog::eventFilter(watched, event);
}

void TOSCILLFORM::BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    PLANSHETWINDOWS98HND* surface = ViewSurface();
    OBJ* root = GetHeadObj();
    if (!surface || !root) return;
    DATAFLOATDIM* c = nullptr;
    uint8_t part = LEGENDFLT::kNone;
    // Looks for a legend under the press, only among those whose series is on this surface. The
    // first hit wins and its zone decides the action; with no hit, a left press starts a rubber
    // band.
    for (long i = 0; OBJ* o = root->SearchObj(i); ++i) {
        if (std::strcmp(o->TypeObj(), LEGENDFLTDIM::kClassName) != 0) continue;
        auto* legend = static_cast<LEGENDFLTDIM*>(o);
        if (!legend->Series || legend->Series->PlanshetCurrent() != surface) continue;
        HitQuery q;
        q.kind = 1;
        q.x = x;
        q.y = y;
        if (o->FindObj(LEGENDFLTDIM::kClassName, &q) == o && q.zone != LEGENDFLT::kNone) {
            c = legend->Series;
            part = q.zone;
            break;
        }
    }
    if (!c) {
        if (button == Qt::LeftButton) {
            bandArmed_ = true;
            pane_.SetPress({x, y});
        }
        return;
    }
    PENCIL* pen = c->PencilCurrent();
    DrawBlockFltDim* b = DrawBlockDimOf(pen);
    if (!b) return;
    const double span = OrdinateSpan(*surface);
    if (button == Qt::LeftButton) {
        if (part == LEGENDFLT::kBracket) {
            if (std::optional<uint32_t> colour = Io().pickColor(this, uint32_t(pen->COLOR))) {
                pen->COLOR = int32_t(*colour);
                // The pen and the legend's colour change together; both were saved by Borrow and
                // are restored on return.
                c->LegParam().COLORO = int32_t(*colour);
                FullRedraw();
            }
        } else if (part == LEGENDFLT::kLowerValue) {
            // Taken before BEGGRENO changes. With a scale from 10 to 60 over a span of 200, typing
            // 20 gives SCALEO (60 - 20) / 200 = 0.2.
            const double upper = b->BEGGRENO + b->SCALEO * span;
            if (std::optional<float> low =
                    AskNumber(this, "Левая граница", Printf("%f", b->BEGGRENO))) {
                b->BEGGRENO = *low;
                // The upper end stays where it was.
                b->SCALEO = NonZero(span ? float((upper - *low) / span) : 0);
                RedrawWithErase();
            }
        } else if (part == LEGENDFLT::kUpperValue) {
            if (std::optional<float> high = AskNumber(this, "Правая граница",
                                                      Printf("%f", b->BEGGRENO + b->SCALEO * span))) {
                // The lower end stays: with BEGGRENO 10 and a span of 200, typing 110 gives 0.5.
                b->SCALEO = NonZero(span ? float((*high - b->BEGGRENO) / span) : 0);
                RedrawWithErase();
            }
        }
    } else if (button == Qt::RightButton) {
        if (part == LEGENDFLT::kBracket) {
            // Showing again sets plain 7 whatever the other bits were. A draw type that is neither
            // hidden nor 7 stays as it is.
            if (b->TYPEDRAW & kHiddenBit)
                b->TYPEDRAW = kLine;
            else if (b->TYPEDRAW == kLine)
                b->TYPEDRAW = kLine | kHiddenBit;
            FullRedraw();
        } else if (part == LEGENDFLT::kLowerValue) {
            FitToRow(*c, *surface);
            FullRedraw();
        } else if (part == LEGENDFLT::kUpperValue) {
            // Here the scale itself is typed, not an end value, so the lower end stays and the
            // upper one moves. A typed 0 becomes 0.1.
            if (std::optional<float> scale = AskNumber(this, "Масштаб", Printf("%f", b->SCALEO))) {
                b->SCALEO = NonZero(*scale);
                RedrawWithErase();
            }
        }
    }
}

void TOSCILLFORM::BoxMouseMove(Qt::KeyboardModifiers mods, int x, int y) {
    PLANSHETWINDOWS98HND* s = ViewSurface();
    if (!s) return;
    if (pane_.ScrollIndex() != moveScroll_) {
        moveScroll_ = pane_.ScrollIndex();
        FullRedraw();
    }
    const POSITIONPOINT ao = s->ConvertRel2AO(x, y);
    // Shift turns off the crosshair and the band, but the channel readout below still follows the
    // pointer.
    if (!(mods & Qt::ShiftModifier) && s->PointInRegion(x, y) && ao.x >= 0 && ao.y >= 0) {
        // Bringing back the saved picture removes the crosshair and band of the previous move;
        // without it they would pile up.
        s->CopyPath(kSrcCopy, kRestore, 0);
        const int lengthA = s->LengthAbsciss(), lengthO = s->LengthOrdinat();
        POSITIONPOINT vertical[2] = {{ao.x, 1}, {ao.x, lengthO - 1}};
        POSITIONPOINT horizontal[2] = {{1, ao.y}, {lengthA - 1, ao.y}};
        DrawLines(*s, vertical, 2, 4);
        DrawLines(*s, horizontal, 2, 4);
        if (bandArmed_) {
            const POSITIONPOINT from = s->ConvertRel2AO(pane_.Press().x, pane_.Press().y);
            const int x1 = std::clamp(from.x, 0, lengthA), y1 = std::clamp(from.y, 0, lengthO);
            const int x2 = std::clamp(ao.x, 0, lengthA), y2 = std::clamp(ao.y, 0, lengthO);
            POSITIONPOINT band[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
            DrawLines(*s, band, 5, 1);
        }
    }
    std::string line;
    for (DATAFLOATDIM* series : Series()) {
        if (std::strcmp(series->TypeObj(), DATAFLOATDIM::kClassName) != 0 ||
            Contains(series->Name(), "Время") || Contains(series->Name(), "NULL"))
            continue;
        const float at = series->Point2PhysA(ao.x, s, 0);
        const double k = std::trunc(double(at));
        // Written as a negated range test so that NaN is skipped too. A position of 5.7 reads
        // channel 5, and a position equal to the channel count is already outside.
        if (!(k >= 0 && k < double(series->NumbFltEl()))) continue;
        const float* row = Row(*series, element_);
        if (!row) continue;
        const std::string name = series->NameStr();
        char text[160];
        // Gives text like "LS=123( 5 ) ": the name up to the first '&', the value, the channel. A
        // longer piece is cut at the buffer's end.
        std::snprintf(text, sizeof text, "%s=%.0f( %d ) ", name.substr(0, name.find('&')).c_str(),
                      double(row[size_t(k)]), int(k));
        line += text;
    }
    if (line.empty())
        SBOSCILL->clearMessage();
    else
        SBOSCILL->showMessage(QString::fromStdString(line));
}

void TOSCILLFORM::BoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers mods, int x, int y) {
    PLANSHETWINDOWS98HND* s = ViewSurface();
    if (s && !(mods & Qt::ShiftModifier) && bandArmed_) {
        const POSITIONPOINT a = s->ConvertRel2AO(pane_.Press().x, pane_.Press().y);
        const POSITIONPOINT b = s->ConvertRel2AO(x, y);
        // A click without movement is no band. Shift held at the release cancels the band, and the
        // arming is dropped in every case.
        if (!(a == b)) Band(a, b);
    }
    bandArmed_ = false;
}

void TOSCILLFORM::Band(POSITIONPOINT a, POSITIONPOINT e) {
    PLANSHETWINDOWS98HND* s = ViewSurface();
    std::vector<DATAFLOATDIM*> series;
    for (DATAFLOATDIM* d : Series())
        if (!Contains(d->Name(), "NULL") && DrawBlockDimOf(d->PencilCurrent())) series.push_back(d);
    // Also covers a missing surface, for which Series() returns nothing, so s can be used from
    // here on.
    if (series.empty()) return;
    bandArmed_ = false;
    s->BegPath(kSrcCopy);
    const double lengthA = double(s->ResolutionA()) * s->LengthAbsciss();
    float rangeEnd = -FLT_MAX;
    // The largest channel count sets the range and the common scale: with 20 and 30 channels the
    // range is 0 to 30, so after a restore a given channel sits at the same abscissa in every
    // series.
    for (DATAFLOATDIM* d : series)
        if (float(d->NumbFltEl()) > rangeEnd) {
            rangeEnd = float(d->NumbFltEl());
            abscissaScale_ = NonZero(lengthA ? float(rangeEnd / lengthA) : 0);
        }
    pane_.SetIndexRange(0, rangeEnd);
    // The drag's direction chooses the action: right to left restores the full view, anything else
    // zooms into the band.
    const bool restore = a.x > e.x;
    const double span = OrdinateSpan(*s);
    float a0 = 0;
    for (DATAFLOATDIM* d : series) {
        DrawBlockFltDim* b = DrawBlockDimOf(d->PencilCurrent());
        // All four corners are converted before this series' scale is changed, because the
        // conversion depends on the scale in force when the band was drawn.
        a0 = d->Point2PhysA(a.x, s, 0);
        const float a1 = d->Point2PhysA(e.x, s, 0);
        const float o0 = d->Point2PhysO(a.y, s, 0), o1 = d->Point2PhysO(e.y, s, 0);
        if (restore) {
            FitToRow(*d, *s);
            b->BEGGRENA = 0;
            b->SCALEA = abscissaScale_;
        } else {
            b->SCALEO = NonZero(span ? float(std::fabs(double(o0) - o1) / span) : 0);
            b->BEGGRENO = o1;
            // A band from channel 5 to channel 15 over a length of 200 gives SCALEA 0.05. Its left
            // edge is not set here but reached by scrolling after the redraw.
            b->SCALEA = NonZero(lengthA ? float(std::fabs(double(a0) - a1) / lengthA) : 0);
        }
    }
    if (restore) {
        s->ScrollOffsetA(0);
        SCROLLOSCILL->setValue(0);
        pane_.SetScrollIndex(0);
        pane_.SetScrollIndexDrawn(0);
        pane_.SetZoomed(0);
    } else {
        pane_.SetZoomed(1);
    }
    FullRedraw();
    if (pane_.Zoomed()) {
        // The view begins at the band's left edge.
        pane_.SetScrollIndex(pane_.ScrollIndexDrawn() + (a0 - s->BegAGren()));
        FullRedraw();
    }
    s->EndPath(kSrcCopy);
    pane_.SetPress({1, 1});
    // Saved after the last repaint, so that the next mouse move, which restores slot 0, brings
    // back the new view and not the old one.
    s->CopyPath(kSrcCopy, kSave, 1);
    s->CopyPath(kSrcCopy, kSave, 0);
    if (pane_.Zoomed() && rangeEnd != 0) {
        // A view beginning at 5 in a range of 20 puts the bar at a quarter of its travel. The bar
        // takes a whole number, while the scroll index comes from the unrounded r and so stays
        // exact.
        const double r = double(s->BegAGren()) * kViewerScrollMax / rangeEnd;
        SCROLLOSCILL->setValue(int(std::clamp(std::trunc(r), 0.0, double(kViewerScrollMax))));
        pane_.SetScrollIndex(float(rangeEnd * r / kViewerScrollMax));
        pane_.SetScrollIndexDrawn(pane_.ScrollIndex());
    }
}

// Accepting, rejecting and Esc all end here, so the series are back with their owner before exec()
// returns.
void TOSCILLFORM::done(int result) {
    FormClose();
    QDialog::done(result);
}

// The big series' surface is used to read the press when there is one, otherwise the small one's.
// The window lives on the stack, so its destructor is a last guarantee that the loans end here.
bool OpenDecayWindow(DATAFLOATDIM* big, DATAFLOATDIM* small, POSITIONPOINT press,
                     QWidget* parent, DATA* axis) {
    DATAFLOATDIM* any = big ? big : small;
    PLANSHET* view = any ? any->PlanshetCurrent() : nullptr;
    if (!view) return false;
    const POSITIONPOINT ao = view->ConvertRel2AO(press.x, press.y);
    // The coils are not drawn in the view, so their own frames need not be
    // the one the user sees the record on: the time axis decides.
    if (axis && (!axis->PencilCurrent() || axis->PlanshetCurrent() != view)) axis = nullptr;
    // The element of a series at the press; 0 outside its range.
    auto elementAt = [&](DATAFLOATDIM* s) -> unsigned long {
        // 0 stands for "no element here", so a series that is null, has no pencil or has fewer
        // than two elements cannot open the window.
        if (!s || s->NumbElements() < 2 || !s->PencilCurrent()) return 0;
        const float x = axis ? axis->Point2PhysA(ao.x, view, 0)
                             : s->Point2PhysA(ao.x, s->PlanshetCurrent(), 0);
        // The negated test also rejects a NaN abscissa.
        if (!(x >= *s->MinIndex() && x <= *s->MaxIndex())) return 0;
        return s->GetIndex(x, 1);
    };
    const unsigned long atBig = elementAt(big), atSmall = elementAt(small);
    if (!atBig && !atSmall) return false;
    TOSCILLFORM window(parent);
    // Lending a null series is simply refused, so the result is not checked.
    window.Borrow(small, atSmall);
    window.Borrow(big, atBig);
    window.SetCurrentElement(atBig ? atBig : atSmall);
    // Moves to the element after the press and fills the caption and lists. FitShown has to
    // follow, because it fits to the element reached by this step.
    window.UpDownOSCILLClick(+1);
    window.FitShown();
    window.exec();
    return true;
}
