/*
 * Shows a flowmeter's voltage, spinner and locator live and collects calibration points for the
 * spinner alone. Events pass from the session through ApplyQueued to Apply, which fills the fields
 * and the plot and averages the spinner between start and stop; ADDPClick captures that mean. The
 * instrument's table is kept only as the base for a later write, and no reading is converted here.
 */
#include "livetest/testvur.h"

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/surveyflags.h"
#include "livetest/gaugepoll.h"
#include "livetest/liveplot.h"
#include "livetest/livetexts.h"
#include "livetest/startinstrument.h"

namespace {

constexpr int kTickMs = 500;
// One name for the series to which every captured point goes; a different spelling would start a
// separate series.
constexpr const char* kSpinnerSeries = "Вертушка&KOLIBR";

LivePlotSpec FlowmeterPlotSpec() {
    LivePlotSpec spec;
    spec.plan = "RTPVUR";
    spec.series.push_back({"LOC", 255, 32153, "~ ", "Локатор", 3, 0});
    spec.series.push_back({"VUR", 16711680, 520334, "~ ", "Вертушка", 3, 0});
    spec.series.push_back({"TIME", 65535, 0, "Время", "~", 2, 0});
    // The curves switch between the draw types 2 and 3.
    spec.drawTypeMax = 3;
    spec.drawTypeWrap = 2;
    spec.boundFormat = "%f";
    spec.hintValueOnly = true;
    return spec;
}

// The flowmeter's table: no raw-key marker, pressure keys in tenths of a degree.
const DeviceTableOrder& FlowmeterTableOrder() {
    // Built once and returned by reference, so the write and the message about it share one order.
    static const DeviceTableOrder order{kTablePressureTemperature, kTableTemperature,
                                        kTablePressure};
    return order;
}

}  // namespace

TRTPVUR::TRTPVUR(QWidget* parent) : LiveTestWindow(parent) {
    setupUi(this);
    // The table makes no series here; a write gives it back but for the
    // records of the series loaded since.
    instrumentTable_.Set(ReadLiveTestOpening("Проверка и калибровка расходомера").table);
    // The series are shared by the whole program, so those left by an earlier window must go
    // before points are captured here.
    DeleteCalibrationSeries();

    session_ = std::make_unique<Session>(
        [](std::optional<uint8_t>, std::stop_token stop) { return PollFlowmeter(stop); });
    // There is no memo for the table in this window, hence the null at the end. The session is
    // made first because its pointer is handed over here.
    SetUpLiveTest(kTickMs,
                  std::make_unique<LivePlot>(FlowmeterPlotSpec(), RTPBOXTEST, ScrollBar1, SCALEO,
                                             SCALEA, AUTOCRL),
                  session_.get(), SBTESTDEV, nullptr);
    connect(STARTSTOP, &QPushButton::clicked, this, [this] { STARTSTOPClick(); });
    connect(ADDP, &QPushButton::clicked, this, [this] { ADDPClick(); });
    connect(SAVERTP, &QToolButton::clicked, this, [this] { SAVERTPClick(); });
    connect(LOADTAR, &QToolButton::clicked, this, [this] { LOADTARClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TRTPVUR::~TRTPVUR() {
    // Done while session_ and the widgets still exist; the base destructor would be too late for
    // both.
    FormDeactivate();
}

void TRTPVUR::ApplyQueued() {
    for (const auto& e : session_->Take()) Apply(e);
}

void TRTPVUR::Apply(const LivePollEvent<FlowmeterReadings>& e) {
    const FlowmeterReadings* readings = ShownEvent(e);
    if (!readings) return;
    const FlowmeterReadings& r = *readings;
    SetText(VALU, r.voltage ? Printed("%2.1f", double(*r.voltage)) : kMissingText);
    // The spinner is printed as signed and the locator as unsigned; each format has to match its
    // cast.
    SetText(VALVUR, r.spinner ? Printed("%d", int(*r.spinner)) : kMissingText);
    SetText(VALLOC, r.locator ? Printed("%u", unsigned(*r.locator)) : kMissingText);

    const float x = float(e.tick) / 60.0f;
    // A missing count adds no point, while TIME goes on: tick 30 stands at x = 0.5 either way.
    if (r.spinner) plot_->Append("VUR", x, float(*r.spinner));
    if (r.locator) plot_->Append("LOC", x, float(*r.locator));
    plot_->Append("TIME", x, x);

    if (!accumulation_.Tick(ACCNUM)) return;
    // The mean keeps two decimals, and ADDPClick reads it back from the field: 12.346 is captured
    // as 12.35.
    mean_.Add(r.spinner, MIDVALVUR, "%.2f");
}

void TRTPVUR::STARTSTOPClick() {
    if (accumulation_.Toggle(STARTSTOP)) mean_.Clear();
}

void TRTPVUR::ADDPClick() {
    // Appended after the points before it, never sorted: the calibration
    // keeps the order of the presses, an equal mean included.
    CapturePoint(kSpinnerSeries, Typed(MIDVALVUR->text()), PHVALVUR->text(), 0, false);
}

DeviceTableOutcome TRTPVUR::WriteCalibrationTable() {
    const DeviceTableOutcome out = session_->Exclusive([this] {
        // The held table is passed along so that records without a new series survive the write.
        return WriteDeviceCalibrationSeriesKeeping(instrumentTable_, FlowmeterTableOrder());
    });
    ShowTableWrite(out, FlowmeterTableOrder());
    return out;
}

DeviceTableOutcome TRTPVUR::EraseCalibrationTable() {
    const DeviceTableOutcome out =
        session_->Exclusive([] { return EraseDeviceCalibrationTable(); });
    // Updated before the outcome is shown, so a following write starts from the table as the erase
    // left it.
    instrumentTable_.Set(out.held);
    // The result is not needed: this window keeps no count of pressure tables that would have to
    // be reset.
    ShowTableErase(*this, out, {PHVUR});
    return out;
}

LiveSaveAction TRTPVUR::SAVERTPClick() {
    LiveLasLayout layout;
    layout.inBase = false;
    // Three actions are handed over, for writing, erasing and recording the plot; the layout is
    // captured by value, so the last one holds its own copy.
    return RunLiveTestSave(
        this, {[this] { WriteCalibrationTable(); }, [this] { EraseCalibrationTable(); },
               [this, layout] {
                   // plot_ is checked when the action runs, not when the list is made.
                   if (plot_) RecordLiveTestLas(this, *plot_, layout);
               }});
}

void TRTPVUR::LOADTARClick() {
    // The returned count is dropped, since no pressure is converted here; the loaded series matter
    // only for the next write.
    LoadTableWindowKlb(this, KlbLoadRules{false, false});
}

void TRTPVUR::SpeedButton1Click() {
    if (!AgreeToClose()) return;
    // The window is hidden but still alive during the clear and the schedule dialog; polling ends
    // before them so that the link is free.
    hide();
    FormDeactivate();
    ClearMemoryAndShowSchedule(ClearFinalMs);
    done(QDialog::Accepted);
}

void RunFlowmeterLiveTest() {
    auto window = std::make_unique<TRTPVUR>(nullptr);
    window->exec();
}
