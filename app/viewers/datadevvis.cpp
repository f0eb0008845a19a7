#include "viewers/datadevvis.h"

#include "base/globals.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "viewers/datadevvischannels.h"
#include "viewers/ui_datadevvis.h"
#include "viewers/viewerkeys.h"
#include "viewers/viewerprotocols.h"

TDATADEVVIS* DATADEVVIS = nullptr;

namespace {

// A float curve's element: its index and its value.
constexpr uint32_t kElementBytes = 2 * sizeof(float);

// Shift and a press on an empty place write the calibration protocol (left)
// and the gauge test (right).
CurveViewerOptions DeviceDataViewerOptions() {
    CurveViewerOptions o{.prefixStem = "DATADEVVIS"};
    o.edit.shiftLeftEmpty = [](CurveView& v, bool ctrl) { CalibrationProtocol(v, ctrl); };
    o.edit.shiftRightEmpty = [](CurveView& v) { GaugeTestProtocol(v); };
    return o;
}

}  // namespace

TDATADEVVIS::TDATADEVVIS(QWidget* owner, const DeviceRecord& record)
    : CurveViewer(DeviceDataViewerOptions(), owner, record),
      ui_(std::make_unique<Ui::TDATADEVVIS>()) {
    ui_->setupUi(this);
    TakeFormWidgets(*ui_);
    TERM = ui_->TERM;
    AttachForm(*this);
    connect(TERM, &QCheckBox::clicked, this, [this] { TERMClick(); });
    if (ViewPlanshet()) MakeCurves();
    if (HidesTemperatureSwitch(Record().ModelName)) TERM->hide();
    FinishConstruction();
}

TDATADEVVIS::~TDATADEVVIS() {
    if (DATADEVVIS == this) DATADEVVIS = nullptr;
}

void TDATADEVVIS::TERMClick() {
    TemperatureSwitch(*this);
}

void TDATADEVVIS::ShowReadOut(const std::string& text) {
    SBDATVIS->showMessage(QString::fromStdString(text));
}

void TDATADEVVIS::MakeCurves() {
    make_datafloat r = DefaultCurveRecord();
    const std::string model = Record().ModelName;
    for (const DeviceDataChannel& c : DeviceDataChannels(model, HasOption("/all"))) {
        r.series = c.name;
        r.capacity = c.capacity * kElementBytes;
        r.penCOLOR = c.colour;
        r.TYPEDRAW = c.typeDraw;
        r.TITLEO = c.titleO;
        r.TITLEA = c.titleA;
        Make_DataFloatVis(&r);
    }
    if (DatesOnTimeAxis(model)) {
        const char dated = 2;
        DataFloatLegParam("Время&" + ViewPrefix(), "TYPEDRAWA", &dated);
    }
}

void RegisterDeviceDataViewer() {
    RegisterViewerMaker(ViewerFamily::DeviceData, [](const DeviceRecord& record) {
        auto* viewer = new TDATADEVVIS(nullptr, record);
        DATADEVVIS = viewer;
        return static_cast<RecordViewerWindow*>(viewer);
    });
}
