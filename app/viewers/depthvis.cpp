#include "viewers/depthvis.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/planshet.h"
#include "viewers/depthfiles.h"
#include "viewers/ui_depthvis.h"
#include "viewers/viewerprint.h"

TDEPTH* DEPTH = nullptr;

namespace {

// The names of the viewer's objects fit the 128-byte name fields of the
// record copy and the print header.
constexpr size_t kPrefixChars = 127;

CurveViewerOptions DepthOptions() {
    CurveViewerOptions o;
    o.prefixStem = "DEPTHVIS";
    o.indexRange = IndexRangeRule::Fresh;
    o.eraseOrigin = -200;
    o.scrollRedraws = false;
    o.copySavesSlot1 = false;
    o.closeKeepsObjects = true;
    o.prefixChars = kPrefixChars;
    o.edit.busyGuard = false;
    o.edit.marks = false;
    o.edit.altTextRoundTrip = false;
    o.edit.markTextAndAverages = false;
    o.edit.hideDuringValueDrag = true;
    o.edit.valueDragRedraws = false;
    o.edit.bandSavesSlot1 = false;
    o.edit.readOutText = DepthViewerReadOut;
    o.print.document = "KOPVRT";
    return o;
}

struct CurveLook {
    const char* name;
    int32_t colour;
    int32_t typeDraw;
    float begO;
    const char* titleA;
    const char* titleO;
};

constexpr CurveLook kCurves[] = {
    {"TIME", 0xFFFF, 2, 0.0f, "Время", "~"},
    {"Глубина", 0xFF0000, 7, 520334.0f, "~ ", "Глубина, м"},
    {"Скорость", 0xFF, 7, 520334.0f, "~ ", "Скорость, м/ч"},
};

std::string NameBeforeAmp(const std::string& name) {
    return name.substr(0, name.find('&'));
}

// The value at the pointer of a time curve, when it has one there.
std::optional<std::pair<float, float>> ValueAt(DATAFLOAT* c, POSITIONPOINT p) {
    if (!c || std::strcmp(c->TypeIndex(), "время") != 0) return std::nullopt;
    PLANSHET* s = c->PlanshetCurrent();
    if (!s || c->NumbElements() < 2) return std::nullopt;
    const float x = c->Point2PhysA(s->ConvertRel2AO(p.x, p.y).x, s, 0);
    const float v = c->Value(x, 1);
    if (c->IsNullFloat(v)) return std::nullopt;
    return std::make_pair(x, v);
}

}  // namespace

std::string DepthViewerReadOut(CurveView& v, POSITIONPOINT p) {
    char buf[256];
    std::string speedText, depthText;
    if (DATAFLOAT* speed = v.Curve("Скорость")) {
        if (auto at = ValueAt(speed, p)) {
            std::snprintf(buf, sizeof buf, "%s=%.3f ", NameBeforeAmp(speed->NameStr()).c_str(),
                          double(at->second));
            speedText = buf;
        }
    }
    if (DATAFLOAT* depth = v.Curve("Глубина")) {
        if (auto at = ValueAt(depth, p)) {
            const double x = at->first;
            const unsigned long e = depth->GetIndex(at->first, 1);
            double step = 0;
            if (e >= 1 && e + 1 < depth->NumbElements())
                step = std::fabs(double(depth->GetIndex(e + 1, 1)) - depth->GetIndex(e, 1)) * 60;
            const int d = int(std::trunc(x / 1440));
            const int h = int(std::trunc((x - 1440.0 * d) / 60));
            const int m = int(std::trunc(x - 1440.0 * d - 60.0 * h));
            const int s = int(std::trunc((x - 1440.0 * d - 60.0 * h - m) * 60));
            std::snprintf(buf, sizeof buf, "%s=%.3f время:%02dд:%02dч:%02dм:%02dc шаг=%.0fc",
                          NameBeforeAmp(depth->NameStr()).c_str(), double(at->second), d, h, m, s,
                          step);
            depthText = buf;
        }
    }
    return speedText + " " + depthText;
}

TDEPTH::TDEPTH(QWidget* owner, const DeviceRecord& record)
    : CurveViewer(DepthOptions(), owner, record), ui_(std::make_unique<Ui::TDEPTH>()) {
    ui_->setupUi(this);
    SBDEPTHVIS = ui_->SBDEPTHVIS;
    DEPVISBOX = ui_->DEPVISBOX;
    ScrollDepthVis = ui_->ScrollDepthVis;
    COPY = ui_->COPY;
    PRINT = ui_->PRINT;
    Export = ui_->Export;
    VELT34 = ui_->VELT34;
    VELT42 = ui_->VELT42;
    setWindowState(Qt::WindowMaximized);
    AttachView(DEPVISBOX, ScrollDepthVis, nullptr, nullptr);
    connect(COPY, &QPushButton::clicked, this, [this] { COPYClick(); });
    connect(PRINT, &QPushButton::clicked, this, [this] { PRINTClick(); });
    connect(Export, &QPushButton::clicked, this, [this] { ExportClick(); });
    if (ViewPlanshet()) MakeCurves();
    FinishConstruction();
    DEPTH = this;
}

TDEPTH::~TDEPTH() {
    if (DEPTH == this) DEPTH = nullptr;
}

void TDEPTH::MakeCurves() {
    const FontDivisors f = Divisors();
    for (const CurveLook& c : kCurves) {
        make_datafloat r = DefaultCurveRecord();
        r.series = c.name;
        r.capacity = 3000000;
        r.penCOLOR = c.colour;
        r.TYPEDRAW = c.typeDraw;
        r.BEGGRENO = c.begO;
        r.TITLEA = c.titleA;
        r.TITLEO = c.titleO;
        const make_font title{"courier new cyr", int32_t(21 / f.kx), int32_t(7 / f.ky), 0, 0};
        r.fontTITLEA = r.fontTITLEO = title;
        Make_DataFloatVis(&r);
    }
}

void TDEPTH::PRINTClick() {
    PrintViewer(*this);
}

void TDEPTH::ExportClick() {
    ExportDepthFiles(*this, VELT42->isChecked(), VELT34->isChecked());
}

void TDEPTH::ShowReadOut(const std::string& text) {
    SBDEPTHVIS->showMessage(QString::fromStdString(text));
}

void RegisterDepthRecorderViewer() {
    RegisterViewerMaker(ViewerFamily::DepthRecorder,
                        [](const DeviceRecord& record) -> RecordViewerWindow* {
                            return new TDEPTH(nullptr, record);
                        });
}
