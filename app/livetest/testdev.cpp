/*
 * Shows a gauge's readings live, converts the raw codes by the calibration and collects new
 * calibration points for the instrument. The constructor reads the instrument's table before it
 * makes the poll session; from then on queued events pass through ApplyQueued to Apply, which
 * fills the fields, the plot and the means. The capture buttons read the mean fields and extend
 * the series from which WriteCalibrationTable builds the table. Exchanges of the table run inside
 * the session's Exclusive, and leaving the window goes through FormDeactivate.
 */
#include "livetest/testdev.h"

#include <cmath>
#include <cstdio>

#include "base/calibration_series.h"
#include "base/clearmemoryyesno.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/progressform.h"
#include "base/statusline.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/surveyflags.h"
#include "livetest/gaugepollsession.h"
#include "livetest/klbtabletext.h"
#include "livetest/liveplot.h"
#include "livetest/livetexts.h"
#include "livetest/startinstrument.h"

namespace {

constexpr int kTickMs = 900;

}  // namespace

TTESTDEV::TTESTDEV(QWidget* parent) : LiveTestWindow(parent) {
    setupUi(this);
    profile_ = GaugePollProfileOf(DeviceModelName);
    if (!HasOption("/all")) {
        ProgrammingNumberDevice->hide();
        NumberDevice->hide();
    }
    // The widgets are only hidden, not removed, so Apply may go on writing to them without asking
    // which option is in force.
    if (HasOption("/simple_lof2"))
        for (QWidget* w :
             std::initializer_list<QWidget*>{STARTSTOP,   ACCNUM,      ProgrammingNumberDevice,
                                             StaticText3, StaticText1, Label1,
                                             StaticText7, MIDVALT,     MIDVALP,
                                             MIDVALTP,    VALT,        VALTP,
                                             VALLM,       StaticText8, PHVALT,
                                             PHVALP,      PHVALTP,     ADDT,
                                             ADDP,        ADDTP,       PHT,
                                             PHP,         PHTP,        MEMOKLB})
            w->hide();

    const LiveTestOpening opening = ReadLiveTestOpening("Проверка и калибровка прибора");
    // One answer of the two is enough to prove the link; the message needs both to be missing.
    if (!opening.table && !opening.number) SBTESTDEV->showMessage("Нет связи с прибором");
    DeleteCalibrationSeries();
    // The old series must be gone before the parse, which makes the new ones. Without a table the
    // count stays 0 and Apply converts no pressure.
    if (opening.table) pressureTables_ = ParseDeviceCalibrationTable(*opening.table);
    instrumentTable_.readerKinds = kGaugeTableKinds;
    instrumentTable_.Set(opening.table);

    session_ = std::make_unique<GaugePollSession>(profile_);
    // session_ keeps the ownership and the base class gets a bare pointer, so the session is made
    // first and has to live as long as the base uses it.
    SetUpLiveTest(kTickMs,
                  std::make_unique<LivePlot>(GaugePlotSpec(DeviceModelName), RTPBOXTEST, ScrollBar1,
                                             SCALEO, SCALEA, AUTOCRL),
                  session_.get(), SBTESTDEV, MEMOKLB);
    connect(STARTSTOP, &QPushButton::clicked, this, [this] { STARTSTOPClick(); });
    connect(ADDT, &QPushButton::clicked, this, [this] { ADDTClick(); });
    connect(ADDP, &QPushButton::clicked, this, [this] { ADDPClick(); });
    connect(ADDTP, &QPushButton::clicked, this, [this] { ADDTPClick(); });
    connect(Panel1, &QWidget::customContextMenuRequested, this, [this] { Panel1ContextPopup(); });
    connect(ProgrammingNumberDevice, &QPushButton::clicked, this,
            [this] { ProgrammingNumberDeviceClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SAVERTP, &QToolButton::clicked, this, [this] { SAVERTPClick(); });
    connect(LOADTAR, &QToolButton::clicked, this, [this] { LOADTARClick(); });
}

TTESTDEV::~TTESTDEV() {
    // Called here and not left to the base destructor: session_ and the widgets still exist, and
    // virtual calls still reach this class's overrides. After SpeedButton1Click it is a second
    // call, which FormDeactivate has to tolerate.
    FormDeactivate();
}

void TTESTDEV::ReleaseLiveTest() {
    pressureTables_ = 0;
}

void TTESTDEV::ApplyQueued() {
    for (const GaugePollEvent& e : session_->Take()) Apply(e);
}

void TTESTDEV::Apply(const GaugePollEvent& e) {
    const GaugeReadings* readings = ShownEvent(e);
    if (!readings) return;
    const GaugeReadings& r = *readings;
    if (r.numberCheck) NumberDevice->setText(QString::fromStdString(*r.numberCheck));
    auto code = [](const auto& v) { return v ? Printed("%u", unsigned(*v)) : kMissingText; };
    if (profile_.locator) SetText(VALLM, r.locator ? std::to_string(*r.locator) : kMissingText);
    // A missing clock leaves the last time on screen, unlike the codes, whose fields change to the
    // missing text.
    if (r.clock) SetText(DATATIMEVIS, *r.clock);
    if (profile_.voltage != GaugePollProfile::Voltage::None)
        SetText(VALU, r.voltage ? Printed("%2.1f", double(*r.voltage)) : kMissingText);
    SetText(VALT, code(r.temperature));
    // An empty result, from a missing code or from a conversion that gives nothing, empties the
    // calibrated field, so no old value stays beside a new code.
    const auto convert = [](const char* series, std::optional<uint32_t> c) -> std::optional<float> {
        if (!c) return std::nullopt;
        return ConvertByCalibration(std::string(series), float(*c));
    };
    const std::optional<float> t =
        convert("Температура&KOLIBR",
                r.temperature ? std::optional<uint32_t>(*r.temperature) : std::nullopt);
    SetText(PHT, t ? Printed("%6.3f", double(*t)) : "");
    if (profile_.pressure) {
        SetText(VALP, code(r.pressure));
        SetText(VALTP, code(r.pressureTemperature));
        const std::optional<uint32_t> tpCode =
            r.pressureTemperature ? std::optional<uint32_t>(*r.pressureTemperature) : std::nullopt;
        const std::optional<float> tp = convert("ТемператураДавления&KOLIBR", tpCode);
        SetText(PHTP, tp ? Printed("%6.3f", double(*tp)) : "");
        std::optional<float> p;
        if (r.pressure && pressureTables_ > 0 && (tp || tpCode)) {
            // The key must be in the units of the tables' temperatures. With a code of 1200 that
            // converts to 25.5, the key is 25.5 when the flag is 0 and 1200 otherwise; 1200 also
            // serves when there is no converted value. The 0 is never taken, since the condition
            // above guarantees a code.
            const float key = KlbRawTemperatureFlag == 0 && tp ? *tp : float(tpCode.value_or(0));
            p = ConvertPressure2D(float(*r.pressure), key, pressureTables_);
        }
        SetText(PHP, p ? Printed("%6.3f", double(*p)) : "");
    }

    // The plot carries the codes that came, at one tick a second.
    const float x = float(e.tick) / 60.0f;
    // Tick 90 lands at x = 1.5. TIME gets its point below even when every code is missing, so the
    // time axis has no gaps.
    if (r.locator) plot_->Append("LM", x, float(*r.locator));
    if (r.temperature) plot_->Append("T", x, float(*r.temperature));
    if (r.pressureTemperature) plot_->Append("TP", x, float(*r.pressureTemperature));
    if (r.pressure) plot_->Append("P", x, float(*r.pressure));
    plot_->Append("TIME", x, x);

    // Without accumulation the reading has been shown and plotted by now, and only the means are
    // skipped.
    if (!accumulation_.Tick(ACCNUM)) return;
    meanT_.Add(r.temperature, MIDVALT, "%.0f");
    meanTP_.Add(r.pressureTemperature, MIDVALTP, "%.0f");
    meanP_.Add(r.pressure, MIDVALP, "%.0f");
}

DeviceTableOutcome TTESTDEV::WriteCalibrationTable() {
    // Only the exchange holds the poll thread back; the outcome is shown after Exclusive has
    // returned, so polling does not wait for the user interface.
    const DeviceTableOutcome out = session_->Exclusive([this] {
        return WriteDeviceCalibrationSeriesKeeping(instrumentTable_, GaugeTableOrder());
    });
    ShowTableWrite(out, GaugeTableOrder());
    return out;
}

DeviceTableOutcome TTESTDEV::EraseCalibrationTable() {
    const DeviceTableOutcome out =
        session_->Exclusive([] { return EraseDeviceCalibrationTable(); });
    // Taken over whatever the outcome, because the next write builds on the table held here. The
    // pressure count, in contrast, is dropped only when ShowTableErase returns true.
    instrumentTable_.Set(out.held);
    if (ShowTableErase(*this, out, {PHT, PHTP, PHP})) pressureTables_ = 0;
    return out;
}

LiveSaveAction TTESTDEV::SAVERTPClick() {
    return RunTableWindowSave(
        *this, [this] { WriteCalibrationTable(); }, [this] { EraseCalibrationTable(); });
}

// An empty result leaves the present count, and so the present pressure conversion, in force.
void TTESTDEV::LOADTARClick() {
    // The conversions of the next readings take the loaded tables.
    if (const std::optional<size_t> count = LoadTableWindowKlb(this, {}, pressureTables_))
        pressureTables_ = *count;
}

// A stop leaves the means in their fields, where the capture buttons read them.
void TTESTDEV::STARTSTOPClick() {
    if (accumulation_.Toggle(STARTSTOP)) {
        // Each start begins a new mean.
        for (LiveMean* m : {&meanT_, &meanP_, &meanTP_}) m->Clear();
    }
}

// The code is read back from the label, so the point gets the rounded mean: 1234.6 is shown with
// "%.0f" as 1235 and captured as 1235.
bool TTESTDEV::Capture(const std::string& name, const QLabel* mean, const QLineEdit* value) {
    return CapturePoint(name, Typed(mean->text()), value->text());
}

void TTESTDEV::ADDTClick() {
    Capture("Температура&KOLIBR", MIDVALT, PHVALT);
}

void TTESTDEV::ADDTPClick() {
    // A new temperature point opens a new row of pressures, so the pressure field goes back to the
    // row's first value.
    if (Capture("ТемператураДавления&KOLIBR", MIDVALTP, PHVALTP))
        PHVALP->setText(QString::fromStdString(pressureSteps_.start));
}

void TTESTDEV::ADDPClick() {
    // The temperature's text becomes part of the series name, so "25" and "25.0" name two
    // different series. All points of one row need the same text.
    const std::string name = "Давление" + PHVALTP->text().toStdString() + "&KOLIBR";
    if (!Capture(name, MIDVALP, PHVALP)) return;
    const double value = Typed(PHVALP->text()).value_or(0);
    const double step = Typed(QString::fromStdString(pressureSteps_.step)).value_or(0);
    // After a point at 10 with a step of 5 the field offers "15.000". A refused point returns
    // earlier and keeps the typed value; a step that is not a number counts as 0.
    PHVALP->setText(QString::fromStdString(Printed("%0.3f", value + step)));
}

void TTESTDEV::Panel1ContextPopup() {
    if (!AskPressureSteps(this, pressureSteps_)) return;
    if (const std::optional<double> start = Typed(QString::fromStdString(pressureSteps_.start)))
        PHVALP->setText(QString::fromStdString(Printed("%.3f", *start)));
}

void TTESTDEV::ProgrammingNumberDeviceClick() {
    bool ok = false;
    const int n = NumberDevice->text().trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 255) {
        ShowWarning(this, "Номер прибора - целое число от 0 до 255");
        return;
    }
    // The range check makes the cast exact; without it 256 would become 0.
    session_->RequestNumber(uint8_t(n));
}

void TTESTDEV::SpeedButton1Click() {
    if (!AgreeToClose()) return;
    hide();
    // The order matters: polling has to end before the memory clear uses the link, and done comes
    // last because the schedule dialog runs while this window is only hidden.
    FormDeactivate();
    ClearMemoryAndShowSchedule(ClearFinalMs);
    done(QDialog::Accepted);
}

// Names the window does not have are passed over. The show list comes second, so a name in both
// lists ends up shown.
void ApplyGaugeControls(QWidget& window, const GaugeControls& controls) {
    for (const std::string& name : controls.hide)
        if (QWidget* w = window.findChild<QWidget*>(QString::fromStdString(name))) w->hide();
    for (const std::string& name : controls.show)
        if (QWidget* w = window.findChild<QWidget*>(QString::fromStdString(name))) w->show();
}

void RunGaugeLiveTest(const GaugeControls& controls) {
    auto window = std::make_unique<TTESTDEV>(nullptr);
    // Applied after the constructor, so the model's lists override what the command line options
    // hid there.
    ApplyGaugeControls(*window, controls);
    window->exec();
}
