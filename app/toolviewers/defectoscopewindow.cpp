#include "toolviewers/defectoscopewindow.h"

#include <QMouseEvent>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/curverecord.h"
#include "base/globals.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/datafloatvis.h"
#include "grafon/obj.h"
#include "grafon/planshet.h"
#include "toolviewers/decaywindow.h"
#include "toolviewers/defectoscopechannels.h"
#include "toolviewers/defectoscopeprotocols.h"
#include "toolviewers/defectoscopesave.h"
#include "toolviewers/ui_defectoscopewindow.h"

uint32_t DefectoscopeMarkCounter = 0;
TDATVIS_DEFORP* DATVIS_DEFORP = nullptr;

namespace {

// A float curve reserves this many bytes and grows by the step; a
// multi-channel series starts small and grows as its rows come (at least
// by half again each time).
constexpr uint32_t kCurveReserve = 1048576;
constexpr uint32_t kCurveGrowth = 1024;
constexpr uint32_t kCoilGrowth = 1048576;
constexpr float kFlatScale = 0.1f;

int32_t Scaled(float size, float divisor) {
    return static_cast<int32_t>(std::trunc(size / divisor));
}

}  // namespace

CurveViewerOptions DefectoscopeViewerOptions() {
    CurveViewerOptions o;
    o.prefixStem = "DATADEVVIS";
    // A scroll only moves the picture and draws what it uncovers.
    o.scrollRedraws = false;
    o.edit.markCounter = &DefectoscopeMarkCounter;
    o.edit.readOut = ReadOutRule::Defectoscope;
    // Move and release as the flowmeter's: "Сдвиг по ..." with and without
    // marks, the highlight following drags, the dragged curve drawn alone
    // over the picture without it.
    o.edit.stretchCaption = false;
    o.edit.highlightDuringDrags = true;
    o.edit.hideDuringValueDrag = true;
    o.edit.valueDragRedraws = false;
    // The colour maps follow the abscissa edits and the cut; a band of no
    // width zooms; restoring the view fits the channel curves to it.
    o.edit.multiChannelSeries = true;
    o.edit.flatBandZooms = true;
    o.edit.afterBandRestore = [](CurveView& v) {
        if (auto* w = dynamic_cast<TDATVIS_DEFORP*>(&v)) w->FitChannelCurves();
    };
    // C and S only.
    o.edit.markTextAndAverages = false;
    o.edit.shiftLeftEmpty = DefectoscopeCalibrationProtocol;
    o.edit.shiftRightEmpty = DefectoscopePressureGaugeTest;
    o.text.elementRows = TextElementRows::ThroughEnd;
    o.save = DefectoscopeSaveOptions();
    // The depth load hides the window while it fits the view, the colour
    // maps with the curves, each series from its own start.
    o.depth.hideWhileLoadFits = true;
    o.depth.multiChannelSeries = true;
    // Printing: the colour maps too, thinner pens and smaller titles, and
    // a marked interval fitted on a page only when the user says so.
    o.print.multiChannelSeries = true;
    o.print.penStep = 1;
    o.print.titleHeight = 14;
    o.print.titleHeightAfter = 14;
    o.print.askInterval = true;
    return o;
}

TDATVIS_DEFORP::TDATVIS_DEFORP(QWidget* owner, const DeviceRecord& record)
    : CurveViewer(DefectoscopeViewerOptions(), owner, record),
      ui_(std::make_unique<Ui::TDATVIS_DEFORP>()) {
    ui_->setupUi(this);
    TakeFormWidgets(*ui_);
    A1Text = ui_->A1Text;
    PB = ui_->PB;
    UpDownSB = ui_->UpDownSB;
    A2Text = ui_->A2Text;
    PS = ui_->PS;
    UpDownPS = ui_->UpDownPS;
    UpDownSB->Associate(PB);
    UpDownPS->Associate(PS);

    const bool all = HasOption("/all");
    model_ = DefectoscopeCurvesOf(Record().ModelName, all);
    if (model_.hidesSave) {
        SAVEDAT->hide();
        SAVEDAT->setEnabled(false);
    }
    UpDownSB->SetMaximum(std::max(model_.bigChannels - 1, 0));
    UpDownPS->SetMaximum(std::max(model_.smallChannels - 1, 0));
    AttachForm(*this);
    ConnectCommands();
    if (ViewPlanshet()) MakeCurves(all);
    FinishConstruction();
}

TDATVIS_DEFORP::~TDATVIS_DEFORP() {
    if (DATVIS_DEFORP == this) DATVIS_DEFORP = nullptr;
}

void TDATVIS_DEFORP::ConnectCommands() {
    connect(UpDownSB, &ChannelUpDown::clicked, this, [this] { UpDownSBClick(); });
    connect(UpDownPS, &ChannelUpDown::clicked, this, [this] { UpDownPSClick(); });
    // Enter in a box applies it as a click on its arrows would.
    connect(PB, &QLineEdit::returnPressed, this, [this] { UpDownSBClick(); });
    connect(PS, &QLineEdit::returnPressed, this, [this] { UpDownPSClick(); });
}

void TDATVIS_DEFORP::MakeCurves(bool all) {
    const FontDivisors d = Divisors();
    // One record for every float curve: each curve changes only what it
    // names, the rest carries over from the curve before.
    auto base = [&](int valueHeight, float titleAHeight) {
        make_datafloat r = NewCurveRecord("", ViewPrefix(), "время", d);
        r.capacity = kCurveReserve;
        r.growth = kCurveGrowth;
        r.penCOLOR = 0x630063;
        r.TYPEDRAW = 7;
        r.BEGGRENO = 32153.0f;
        r.valueFont.HEIGHT = valueHeight;
        r.fontTITLEA.HEIGHT = Scaled(titleAHeight, d.kx);
        r.TITLEA = "~ ";
        r.TITLEO = " Температура, ед.ацп";
        return r;
    };
    make_datafloat r = base(21, 21);
    auto make = [&](const char* name, int32_t colour, const char* titleO, const char* titleA) {
        r.series = name;
        r.penCOLOR = colour;
        r.TITLEO = titleO;
        r.TITLEA = titleA;
        return Make_DataFloatVis(&r);
    };
    r.TYPEDRAW = 2;
    make("Время", 0x0000FF, "~ ", "Время");
    if (model_.kind == DefectoscopeKind::None) return;

    if (all) {
        r = base(14, 14);
        r.TYPEDRAW = 7;
        make("TАЦП", 0x630063, " Температура, ед.ацп", "~ ");
        make("PАЦП", 0x787800, " Давление, ед.ацп", "~ ");
        make("TPАЦП", 0x007F00, " Температура датчика давления, ед.ацп", "~ ");
    }
    r.TYPEDRAW = 7;
    make("TP", 0xFF00FF, " Температура датчика давления, °С", "~");
    make("P", 0xFF0000, " Давление, МПа", "~");
    make("T", 0x0000FF, " Температура,°С", "~");

    make_datafloatdim m;
    static_cast<make_datafloat&>(m) = NewCurveRecord("БД", ViewPrefix(), "время", d);
    m.capacity = 0;
    m.growthDim = kCoilGrowth;
    m.packs = 1;
    m.penWIDTH = 2;
    m.penCOLOR = 0x0000FF;
    m.TYPEDRAW = 263;
    m.BEGGRENO = -200.0f;
    m.SCALEA = 1.0f;
    m.SCALEO = 7000.0f;
    m.valueFont.HEIGHT = 14;
    m.TITLEA = "~ Отсчёты";
    m.TITLEO = "~ БД";
    m.fontTITLEA.HEIGHT = Scaled(14, d.kx);
    m.fontTITLELEG = m.fontTITLEO;
    m.COLORLEG = 0x0000FF;
    m.SCALE = 0.1f;
    m.CMAX = 0xFF0000;
    m.CMIN = 0x00FF00;
    m.VMAX = 1000000.0f;
    m.VMIN = -100.0f;
    m.CONTRAST = 1.0f;
    m.channels = uint32_t(model_.bigChannels);
    DATAFLOATDIM* big = Make_DataFloatDimVis(&m, false, false, false, false);
    m.series = "МД";
    m.penCOLOR = 0xFF0000;
    m.COLORLEG = 0xFF0000;
    m.TITLEO = "~ МД";
    m.TITLEA = "~";
    m.channels = uint32_t(model_.smallChannels);
    DATAFLOATDIM* small = Make_DataFloatDimVis(&m, false, false, false, false);

    r.TYPEDRAW = 7;
    InstallChannelCurve(make("A1", 0x0000FF, " A1", "~"), big, &channelA1_);
    InstallChannelCurve(make("A2", 0xFF0000, " A2", "~"), small, &channelA2_);
    if (model_.fixedChannelCurves) {
        r.TYPEDRAW = 1;
        const std::pair<const char*, int32_t> fixed[] = {
            {"I1", 0x1F0000}, {"H1", 0x8F0000}, {"I2", 0x00001F}, {"H2", 0x00008F}};
        int channel = 23;
        for (auto [name, colour] : fixed)
            InstallFixedChannelCurve(make(name, colour, (std::string(" ") + name).c_str(), "~"),
                                     small, channel++);
    }
    r.TYPEDRAW = 1;
    for (auto [name, title] : model_.fieldCurves) make(name, 0x8F0000, title, "~");
}

DATAFLOATDIM* TDATVIS_DEFORP::BigCoil() const {
    return FindNamedAs<DATAFLOATDIM>("БД&" + ViewPrefix());
}

DATAFLOATDIM* TDATVIS_DEFORP::SmallCoil() const {
    return FindNamedAs<DATAFLOATDIM>("МД&" + ViewPrefix());
}

DATAFLOATDIM* TDATVIS_DEFORP::CoilRows(bool big) const {
    if (DATAFLOATDIM* coil = big ? BigCoil() : SmallCoil()) return coil;
    // Bound to depth: the first copy of that coil.
    for (OBJ* o : OwnObjects()) {
        if (std::strcmp(o->TypeObj(), DATAFLOATDIM::kClassName) != 0) continue;
        const std::string name = o->NameStr().substr(0, o->NameStr().find('&'));
        const bool isBig =
            name.find("БД") != std::string::npos || name.find("LS") != std::string::npos;
        const bool isSmall =
            name.find("МД") != std::string::npos || name.find("SS") != std::string::npos;
        if (big ? isBig : isSmall) return static_cast<DATAFLOATDIM*>(o);
    }
    return nullptr;
}

void TDATVIS_DEFORP::ShowReadOut(const std::string& text) {
    SBDATVIS->showMessage(QString::fromStdString(text));
}

void TDATVIS_DEFORP::FormPaint() {
    // A closed window (its surface gone) stays out of the pointers.
    if (ViewPlanshet()) FormShow();
    CurveViewer::FormPaint();
}

void TDATVIS_DEFORP::FormShow() {
    SetActiveDefectoscopeViewer(this);
    DATVIS_DEFORP = this;
}

void TDATVIS_DEFORP::showEvent(QShowEvent* event) {
    FormShow();
    CurveViewer::showEvent(event);
}

void TDATVIS_DEFORP::closeEvent(QCloseEvent* event) {
    if (DATVIS_DEFORP == this) DATVIS_DEFORP = nullptr;
    if (ActiveDefectoscopeViewer() == this) SetActiveDefectoscopeViewer(nullptr);
    CurveViewer::closeEvent(event);
}

void TDATVIS_DEFORP::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormShow();
    CurveViewer::changeEvent(event);
}

void TDATVIS_DEFORP::HideCoilControls(Coil coil) {
    const bool big = coil == Coil::Big;
    QWidget* const controls[] = {big ? static_cast<QWidget*>(UpDownSB) : UpDownPS,
                                 big ? static_cast<QWidget*>(PB) : PS, big ? A1Text : A2Text};
    for (QWidget* w : controls) {
        w->hide();
        w->setEnabled(false);
    }
}

std::vector<DefectoscopeViewer::ChannelShown> TDATVIS_DEFORP::ChannelsShown() {
    std::vector<ChannelShown> shown;
    const DATAFLOATDIM* big = CoilRows(true);
    const DATAFLOATDIM* small = CoilRows(false);
    for (const char* name : {"A1", "A2", "I1", "H1", "I2", "H2"}) {
        DATAFLOAT* curve = Curve(name);
        const DATAFLOATDIM* source = ChannelCurveSource(curve);
        const DrawBlockFlt* block = curve ? curve->Block() : nullptr;
        if (!source || !block || (block->TYPEDRAW & 0xFF00) == 0xFF00 ||
            (block->TYPEDRAW != DATAFLOAT::kPagingCurve &&
             block->TYPEDRAW != DATAFLOAT::kClippedCurve))
            continue;
        if (source == big || source == small)
            shown.push_back(
                {curve, source == big ? Coil::Big : Coil::Small, ChannelCurveChannel(curve)});
    }
    return shown;
}

void TDATVIS_DEFORP::ApplyChannels() {
    UpDownSBClick();
    UpDownPSClick();
}

void TDATVIS_DEFORP::ApplyChannel(QLineEdit* box, int& channel, const char* series,
                                  const char* curveName) {
    SetActiveDefectoscopeViewer(this);
    DATAFLOATDIM* source = CoilRows(series[0] == 'B');
    const int rows = source ? int(source->NumbFltEl()) : 0;
    channel = std::clamp(ParseChannelText(box->text().toStdString()), 0, std::max(rows - 1, 0));
    box->setText(QString::number(channel));
    DATAFLOAT* curve = Curve(curveName);
    if (source && curve && curve->PencilCurrent()) FitChannelCurve(*curve, *source, channel);
    // A viewer not shown yet (a load handing its record over) is painted
    // once, when it is shown.
    if (isVisible())
        FullRedraw();
    else
        RequestRedraw();
}

void TDATVIS_DEFORP::FitChannelCurves() {
    const std::pair<const char*, std::pair<DATAFLOATDIM*, int>> curves[] = {
        {"A1", {BigCoil(), channelA1_}}, {"A2", {SmallCoil(), channelA2_}}};
    for (const auto& [name, source] : curves)
        if (DATAFLOAT* c = Curve(name); c && source.first && c->PencilCurrent())
            FitChannelCurve(*c, *source.first, source.second);
}

void TDATVIS_DEFORP::UpDownSBClick() {
    ApplyChannel(PB, channelA1_, "B", "A1");
}

void TDATVIS_DEFORP::UpDownPSClick() {
    ApplyChannel(PS, channelA2_, "S", "A2");
}

bool TDATVIS_DEFORP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DVBOX && (event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        pressX_ = p.x();
        pressY_ = p.y();
        if (event->type() == QEvent::MouseButtonDblClick) {
            DVBOXDblClick();
            return true;
        }
    }
    return CurveViewer::eventFilter(watched, event);
}

void TDATVIS_DEFORP::DVBOXDblClick() {
    // The series come back from the decay window before it is gone; the
    // view then lays them out on its own surface again.
    if (OpenDecayWindow(BigCoil(), SmallCoil(), {pressX_, pressY_}, this, Curve("Время")))
        FullRedraw();
}

bool FitChannelCurve(DATAFLOAT& curve, DATAFLOATDIM& source, int channel) {
    PLANSHET* s = curve.PlanshetCurrent();
    DrawBlockFlt* b = curve.Block();
    if (!s || !b || channel < 0 || static_cast<unsigned long>(channel) >= source.NumbFltEl())
        return false;
    const double x0 = b->BEGGRENA + double(s->ScrollOffsetA()) * b->SCALEA * s->ResolutionA();
    const double x1 = x0 + double(s->ResolutionA()) * b->SCALEA * s->LengthAbsciss();
    const unsigned long n = source.NumbElements();
    if (n < 2 || x0 > *source.MaxIndex() || x1 < *source.MinIndex()) return false;
    unsigned long first = source.GetIndex(float(x0), 1);
    unsigned long last = source.GetIndex(float(x1), 1);
    if (first == 0) first = 1;
    if (last == 0) last = n;
    // The finite values only; the source's channel blocks answer a long
    // stretch without a pass over its rows.
    const ChannelExtremes e = source.ChannelExtremesOver(unsigned(channel), first, last);
    const float lo = e.min, hi = e.max;
    // No element in view: the fit the curve had stays.
    if (lo > hi) return false;
    const double span = double(s->ResolutionO()) * (s->LengthOrdinat() - 5);
    const float scale = span > 0 ? float((double(hi) - lo) / span) : 0.0f;
    b->BEGGRENO = lo;
    b->SCALEO = scale == 0 ? kFlatScale : scale;
    return true;
}

void RegisterDefectoscopeViewer() {
    RegisterViewerMaker(ViewerFamily::Defectoscope, [](const DeviceRecord& record) {
        auto* viewer = new TDATVIS_DEFORP(nullptr, record);
        DATVIS_DEFORP = viewer;
        SetActiveDefectoscopeViewer(viewer);
        return static_cast<RecordViewerWindow*>(viewer);
    });
}
