#include "livetest/pel32.h"

#include <QAbstractButton>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "livetest/cntrfeu.h"
#include "livetest/feuboard.h"
#include "livetest/gaugepoll.h"
#include "livetest/liveplot.h"
#include "livetest/livetexts.h"
#include "livetest/startinstrument.h"

namespace {

constexpr int kTickMs = 990;
constexpr const char* kGammaSeries = "ГК&KOLIBR";
constexpr const char* kSwitchOnText = "Включить ФЭУ";
constexpr const char* kSwitchOffText = "Выключить ФЭУ";
// Every record the table holds, as the record conversion reads it: this
// window writes the temperatures, pressures and dielectric before the gamma
// record, so a parse that stopped at them would lose the gamma calibration
// it wrote.
constexpr uint32_t kGammaTableKinds = kTableAllKinds | kTableRawKeysInUnits;

LivePlotSpec GammaPlotSpec() {
    constexpr uint32_t kLarge = 5242880;
    LivePlotSpec spec;
    spec.plan = "RTPTEST";
    spec.series.push_back({"GK", 0x0000FF, 32100, "~ ", "ГК, имп", 3, kLarge, 14});
    spec.series.back().countsFromZero = true;
    spec.series.push_back({"TIME", 0x00FF00, 0, "Время", "~", 2, kLarge, 14});
    return spec;
}

// The port as the board is talked to: 8N1, the adapter's handshake.
bool OpenBoardPort() {
    return PortOpenLazily(kLineFormat8N1, uint8_t(PortUsbAdapter));
}

}  // namespace

const DeviceTableOrder& GammaTableOrder() {
    static const DeviceTableOrder order{kTablePressureTemperature, kTableTemperature,
                                        kTablePressure, kTableDielectric, kTableGamma};
    return order;
}

TPEL32::TPEL32(QWidget* parent) : LiveTestWindow(parent) {
    setupUi(this);
    setWindowTitle(QString::fromStdString(DeviceModelName));
    const LiveTestOpening opening = ReadLiveTestOpening(DeviceModelName.c_str());
    DeleteCalibrationSeries();
    if (opening.table) ParseDeviceCalibrationTable(*opening.table, kGammaTableKinds);
    instrumentTable_.readerKinds = kGammaTableKinds;
    instrumentTable_.Set(opening.table);

    session_ = std::make_unique<Session>(
        [](std::optional<uint8_t>, std::stop_token stop) { return PollGamma(stop); });
    SetUpLiveTest(kTickMs,
                  std::make_unique<LivePlot>(GammaPlotSpec(), RTPBOXTEST, ScrollBar1, SCALEO,
                                             SCALEA, AUTOCRL),
                  session_.get(), SBTESTDEV, MEMOKLB);
    connect(STARTSTOP, &QPushButton::clicked, this, [this] { STARTSTOPClick(); });
    connect(ADDGK, &QPushButton::clicked, this, [this] { ADDGKClick(); });
    connect(SAVERTP, &QToolButton::clicked, this, [this] { SAVERTPClick(); });
    connect(LOADTAR, &QToolButton::clicked, this, [this] { LOADTARClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(FEUONOFF, &QPushButton::clicked, this, [this] { FEUONOFFClick(); });
    connect(FEU, &QPushButton::clicked, this, [this] { FEUClick(); });
    countingReturn_ = new QTimer(this);
    countingReturn_->setSingleShot(true);
    connect(countingReturn_, &QTimer::timeout, this, [this] { ReturnFromCounting(); });
}

TPEL32::~TPEL32() {
    // The counting window and the poll thread's hold go before the thread.
    DropCounting();
    FormDeactivate();
}

void TPEL32::ApplyQueued() {
    for (const auto& e : session_->Take()) Apply(e);
}

void TPEL32::PollEnded() {
    // The photomultiplier is left off; "Запуск прибора" switches it off in
    // the frame dialect only, before the memory clear.
    if (starting_ && !FeuAsciiDialect()) return;
    PortLock lock = LockPort();
    if (OpenBoardPort()) FeuSwitch(false);
}

void TPEL32::Apply(const LivePollEvent<GammaReadings>& e) {
    const GammaReadings* readings = ShownEvent(e);
    if (!readings) return;
    const GammaReadings& r = *readings;
    if (r.voltageAsked)
        SetText(VALU, r.voltage ? Printed("%2.1f", double(*r.voltage)) : kErrorText);
    SetText(VALGK, r.count ? Printed("%u", unsigned(*r.count)) : kErrorText);
    const std::optional<float> value =
        r.count ? ConvertByCalibration(std::string(kGammaSeries), float(*r.count)) : std::nullopt;
    SetText(PHGK, value ? Printed("%6.3f", double(*value)) : "");

    // One tick counts as one second on the time axis.
    const float x = float(e.tick) / 60.0f;
    if (r.count) plot_->Append("GK", x, float(*r.count));
    plot_->Append("TIME", x, x);

    if (!accumulation_.Tick(ACCNUM)) return;
    mean_.Add(r.count, MIDVALGK, "%.0f");
}

void TPEL32::STARTSTOPClick() {
    // Each start begins a new mean.
    if (accumulation_.Toggle(STARTSTOP)) mean_.Clear();
}

void TPEL32::ADDGKClick() {
    CapturePoint(kGammaSeries, Typed(MIDVALGK->text()), PHVALGK->text());
}

DeviceTableOutcome TPEL32::WriteCalibrationTable() {
    const DeviceTableOutcome out = session_->Exclusive([this] {
        return WriteDeviceCalibrationSeriesKeeping(instrumentTable_, GammaTableOrder());
    });
    ShowTableWrite(out, GammaTableOrder());
    return out;
}

DeviceTableOutcome TPEL32::EraseCalibrationTable() {
    const DeviceTableOutcome out =
        session_->Exclusive([] { return EraseDeviceCalibrationTable(); });
    instrumentTable_.Set(out.held);
    ShowTableErase(*this, out, {PHGK});
    return out;
}

LiveSaveAction TPEL32::SAVERTPClick() {
    return RunLiveTestSave(
        this, {[this] { WriteCalibrationTable(); }, [this] { EraseCalibrationTable(); },
               [this] {
                   if (plot_) RecordLiveTestLas(this, *plot_, LiveLasLayout{});
               }});
}

void TPEL32::LOADTARClick() {
    // One series per paragraph, no pressure tables.
    LoadTableWindowKlb(this, KlbLoadRules{false, true});
}

void TPEL32::SpeedButton1Click() {
    if (!AgreeToClose()) return;
    hide();
    starting_ = true;
    FormDeactivate();
    ClearMemoryAndShowSchedule(ClearFinalMs);
    done(QDialog::Accepted);
}

void TPEL32::BetweenPolls(const std::function<void()>& exchange) {
    RunWithProgress(
        nullptr, DeviceModelName,
        [&](ProgressChannel&) {
            Session::Pauser pause(*session_);
            PortLock lock = LockPort();
            exchange();
        },
        false);
}

void TPEL32::FEUONOFFClick() {
    TIMEPRT->stop();
    const bool on = photomultiplierOnNext_;
    bool open = false;
    BetweenPolls([&] {
        open = OpenBoardPort();
        if (open) FeuSwitch(on);
    });
    // Only a byte that could go switches the button.
    if (open) {
        FEUONOFF->setText(on ? kSwitchOffText : kSwitchOnText);
        photomultiplierOnNext_ = !on;
    }
    TIMEPRT->start();
}

void TPEL32::FEUClick() {
    if (counting_ || TornDown()) return;
    counting_ = true;
    TIMEPRT->stop();
    disabledForCounting_.clear();
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->isEnabled()) {
            b->setEnabled(false);
            disabledForCounting_.emplace_back(b);
        }
    // Hidden without ending the modal run this window may be shown in (a
    // dialog's hide would end it).
    QWidget::setVisible(false);
    // The poll thread stays between two polls while the counting window
    // talks to the board; the series and calibrations stay as they are.
    RunWithProgress(
        nullptr, DeviceModelName, [this](ProgressChannel&) { countingPause_.emplace(*session_); },
        false);
    TCNTRFEU* window = OpenCountingCharacteristic(this);
    countingWindow_ = window;
    connect(window, &QDialog::finished, this, [this] { CountingEnded(); });
    connect(window, &QObject::destroyed, this, [this] { CountingEnded(); });
}

void TPEL32::CountingEnded() {
    if (!counting_ || returning_) return;
    returning_ = true;
    countingWindow_ = nullptr;
    // Shown at once, so that no moment passes without a modal window over
    // the main one; the counting window left the photomultiplier off.
    show();
    FEUONOFF->setText(kSwitchOnText);
    photomultiplierOnNext_ = true;
    countingReturn_->start(std::max(0, FeuReturnWaitMs));
}

void TPEL32::ReturnFromCounting() {
    if (!counting_) return;
    counting_ = returning_ = false;
    countingPause_.reset();
    for (const QPointer<QAbstractButton>& b : disabledForCounting_)
        if (b) b->setEnabled(true);
    disabledForCounting_.clear();
    if (!TornDown()) TIMEPRT->start();
}

void TPEL32::DropCounting() {
    if (!counting_) return;
    counting_ = returning_ = false;
    countingReturn_->stop();
    // Its own end switches the photomultiplier off and joins its sweep.
    delete countingWindow_.data();
    countingPause_.reset();
    disabledForCounting_.clear();
}

void RunGammaLiveTest(bool photomultiplierButtons) {
    auto window = std::make_unique<TPEL32>(nullptr);
    window->FEUONOFF->setVisible(photomultiplierButtons);
    window->FEU->setVisible(photomultiplierButtons);
    window->exec();
}
