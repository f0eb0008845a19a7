/*
 * Shows the readings of a multi-sensor tool live, converts them by calibration and collects
 * calibration points for seven averaged codes, two of which are used together as a ratio. The
 * constructor clears the shared calibration state, parses the instrument's table and then makes
 * the poll session. Each event goes through ApplyQueued to Apply, which feeds the fields, the plot
 * and, while accumulation runs, the means. The capture buttons read the means back from their
 * fields, and the series they extend go into the instrument through WriteCalibrationTable, with
 * polling held back meanwhile.
 */
#include "livetest/testtev42a.h"

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/klbfile.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/surveyflags.h"
#include "livetest/gaugepoll.h"
#include "livetest/klbtabletext.h"
#include "livetest/liveplot.h"
#include "livetest/livetexts.h"
#include "livetest/startinstrument.h"

namespace {

constexpr int kTickMs = 900;

// The window's caption, as the instrument table gives it for the tool.
std::string LiveTestCaption() {
    const Instrument* row = FindByBranch(DeviceBranch::Tevo42);
    // Without a row for the branch the caption is empty rather than a null dereference.
    return row ? std::string(row->liveTestCaption) : std::string();
}

// The table as this window reads it: the raw-key marker and gamma,
// dielectric and resistivity by their whole byte, the temperatures and
// pressures by the low nibble; any other kind ends it.
constexpr uint32_t kTableKinds = kTableAllKinds | kTableEndAtOtherKinds | kTableRawKeysInUnits;

LivePlotSpec MultiSensorPlotSpec() {
    constexpr uint32_t kLarge = 5242880;
    LivePlotSpec spec;
    spec.plan = "RTPTEST";
    spec.startTimeScale = 0.1f;
    const struct {
        const char* name;
        int32_t colour;
        const char* title;
    } curves[] = {
        {"T", 0x0000FF, "Температура, ед.АЦП"},
        {"P", 0xFF0000, "Давление, ед.АЦП"},
        {"TP", 0x000000, "Температура датчика давления, ед.АЦП"},
        {"LOC", 0x00FFF0, "Локатор, ед.АЦП"},
        {"D1", 0xF0FF00, "Диэлькометр оп., ед.АЦП"},
        {"D2", 0xF0FFF0, "Диэлькометр изм., ед.АЦП"},
        {"GK", 0xF0FF00, "ГК, имп"},
        {"REZ", 0xF0FFF0, "Резистивиметр, ед.АЦП"},
    };
    // T alone gets 5120 where the other curves get kLarge. The name is compared as a std::string
    // because comparing two char pointers would compare addresses, not text.
    for (const auto& c : curves)
        spec.series.push_back({c.name, c.colour, 32100, "~ ", c.title, 3,
                               c.name == std::string("T") ? 5120 : kLarge, 14});
    spec.series.push_back({"TIME", 0x00FF00, 0, "Время", "~", 2, kLarge, 14});
    return spec;
}

// The value reaches Printed as it is, so the format has to fit T. Apply therefore turns the codes
// into optional unsigned values before it shows them with "%u".
template <class T>
std::string Shown(const std::optional<T>& v, const char* format) {
    return v ? Printed(format, *v) : std::string(kErrorText);
}

// Both a missing code and a conversion without a result give an empty text, so the caller can
// write the field without a check of its own.
std::string Converted(const char* series, std::optional<float> code) {
    if (!code) return "";
    const std::optional<float> v = ConvertByCalibration(std::string(series), *code);
    return v ? Printed("%6.3f", double(*v)) : "";
}

}  // namespace

const DeviceTableOrder& MultiSensorTableOrder() {
    // Static, so the returned reference stays valid after the call; the write and the message
    // about it use the same order.
    static const DeviceTableOrder order{kTableRawKeys,     kTablePressureTemperature,
                                        kTableTemperature, kTablePressure,
                                        kTableDielectric,  kTableGamma,
                                        kTableResistivity};
    return order;
}

TRTPTEV42A::TRTPTEV42A(QWidget* parent) : LiveTestWindow(parent) {
    setupUi(this);
    setWindowTitle(QString::fromStdString(LiveTestCaption()));
    const LiveTestOpening opening = ReadLiveTestOpening(LiveTestCaption().c_str());
    DeleteCalibrationSeries();
    // The flag is global and may still hold a value from earlier. Cleared before the parse, it
    // cannot choose the wrong pressure key in Apply when no table came.
    KlbRawTemperatureFlag = 0;
    if (opening.table) pressureTables_ = ParseDeviceCalibrationTable(*opening.table, kTableKinds);
    // The same mask as in the parse above, so the held table is read by the same rules as the
    // series were. A change to one has to be made to both.
    instrumentTable_.readerKinds = kTableKinds;
    instrumentTable_.Set(opening.table);

    // The optional byte is ignored, since this window requests no number; the stop token goes on
    // to the poll so that it can end early.
    session_ = std::make_unique<Session>(
        [](std::optional<uint8_t>, std::stop_token stop) { return PollMultiSensor(stop); });
    SetUpLiveTest(kTickMs,
                  std::make_unique<LivePlot>(MultiSensorPlotSpec(), RTPBOXTEST, ScrollBar1, SCALEO,
                                             SCALEA, AUTOCRL),
                  session_.get(), SBTESTDEV, MEMOKLB);
    connect(STARTSTOP, &QPushButton::clicked, this, [this] { STARTSTOPClick(); });
    connect(ADDT, &QPushButton::clicked, this, [this] { ADDTClick(); });
    connect(ADDP, &QPushButton::clicked, this, [this] { ADDPClick(); });
    connect(ADDTP, &QPushButton::clicked, this, [this] { ADDTPClick(); });
    connect(ADDGK, &QPushButton::clicked, this, [this] { ADDGKClick(); });
    connect(ADDREZ, &QPushButton::clicked, this, [this] { ADDREZClick(); });
    connect(ADDMES, &QPushButton::clicked, this, [this] { ADDMESClick(); });
    connect(Panel1, &QWidget::customContextMenuRequested, this, [this] { Panel1ContextPopup(); });
    connect(SAVERTP, &QToolButton::clicked, this, [this] { SAVERTPClick(); });
    connect(LOADTAR, &QToolButton::clicked, this, [this] { LOADTARClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TRTPTEV42A::~TRTPTEV42A() {
    // The session and the widgets still exist here, which they no longer do in the base
    // destructor. SpeedButton1Click has already made this call once, so it must bear repeating.
    FormDeactivate();
}

void TRTPTEV42A::ReleaseLiveTest() {
    pressureTables_ = 0;
}

void TRTPTEV42A::ApplyQueued() {
    for (const auto& e : session_->Take()) Apply(e);
}

void TRTPTEV42A::Apply(const LivePollEvent<MultiSensorReadings>& e) {
    const MultiSensorReadings* readings = ShownEvent(e);
    if (!readings) return;
    const MultiSensorReadings& r = *readings;
    using D = MultiSensorReadings::Dielectric;
    const std::optional<D>& d = r.dielectric;
    // The three counts of the dielectric reply come or fail together: without the reply
    // resistivity, reference and measured are all empty, and their fields, points and means
    // follow.
    const auto part = [&d](auto D::*member) {
        return d ? std::optional<unsigned>(unsigned((*d).*member)) : std::nullopt;
    };
    const auto code = [](const auto& v) {
        return v ? std::optional<unsigned>(unsigned(*v)) : std::nullopt;
    };
    const auto asFloat = [](std::optional<unsigned> v) {
        return v ? std::optional<float>(float(*v)) : std::nullopt;
    };
    // From here on the codes are optional unsigned values, and fields, conversions, plot and means
    // all take the same ones. A missing reading stays empty throughout and never turns into 0.
    const std::optional<unsigned> t = code(r.temperature), p = code(r.pressure),
                                  tp = code(r.pressureTemperature), gk = code(r.gamma),
                                  rez = part(&D::resistivity), dop = part(&D::reference),
                                  mes = part(&D::measured);

    SetText(DATATIMEVIS, r.clock.value_or(kErrorText));
    SetText(VALU, r.voltage ? Printed("%2.1f", double(*r.voltage)) : kErrorText);
    SetText(VALT, Shown(t, "%u"));
    SetText(VALP, Shown(p, "%u"));
    SetText(VALGK, Shown(gk, "%u"));
    SetText(VALREZ, Shown(rez, "%u"));
    SetText(VALDOP, Shown(dop, "%u"));
    SetText(VALMES, Shown(mes, "%u"));
    // The locator does not pass through code(): the unsigned cast there would turn -1 into
    // 4294967295. The plot takes it from the reading for the same reason.
    SetText(VALLOC, r.locator ? Printed("%d", int(*r.locator)) : kErrorText);
    SetText(VALTP, Shown(tp, "%u"));

    // Without a reference count there is no ratio, and nothing to convert.
    SetText(PHREZ, Converted("Резистивиметр&KOLIBR", asFloat(rez)));
    // The conversion takes the ratio and not the measured count, because ADDMESClick captures its
    // points at ratios too.
    SetText(PHMES, Converted("Диэлькометр&KOLIBR", d ? DielectricRatio(*d) : std::nullopt));
    SetText(PHGK, Converted("ГК&KOLIBR", asFloat(gk)));
    SetText(PHT, Converted("Температура&KOLIBR", asFloat(t)));
    // Kept as a number and not only as text, since it may serve as the key of the pressure
    // conversion below.
    const std::optional<float> tpValue =
        tp ? ConvertByCalibration(std::string("ТемператураДавления&KOLIBR"), float(*tp))
           : std::nullopt;
    SetText(PHTP, tpValue ? Printed("%6.3f", double(*tpValue)) : "");
    std::optional<float> pressure;
    // Pressure needs its own code and the sensor's temperature code. For a code of 900 that
    // converts to 20.5, the key is 20.5 when the flag is 0, and 900 when it is set or when the
    // temperature has no conversion.
    if (pressureTables_ > 0 && p && tp) {
        const float key = KlbRawTemperatureFlag == 0 && tpValue ? *tpValue : float(*tp);
        pressure = ConvertPressure2D(float(*p), key, pressureTables_);
    }
    SetText(PHP, pressure ? Printed("%6.3f", double(*pressure)) : "");

    // The plot carries the codes that came, at one tick a second.
    const float x = float(e.tick) / 60.0f;
    // A missing value adds no point, so the curve shows no false zero.
    const auto point = [&](const char* name, std::optional<float> v) {
        if (v) plot_->Append(name, x, *v);
    };
    point("T", asFloat(t));
    point("TP", asFloat(tp));
    point("P", asFloat(p));
    plot_->Append("TIME", x, x);
    point("LOC", r.locator ? std::optional<float>(float(*r.locator)) : std::nullopt);
    point("D1", asFloat(dop));
    point("D2", asFloat(mes));
    point("GK", asFloat(gk));
    point("REZ", asFloat(rez));

    // Tick is asked only for events that carry readings, since the others returned at the top.
    if (!accumulation_.Tick(ACCNUM)) return;
    meanGK_.Add(gk, MIDVALGK, "%.0f");
    meanREZ_.Add(rez, MIDVALREZ, "%.0f");
    // Reference and measured are averaged separately; the ratio is formed from the two finished
    // means when the point is captured.
    meanDOP_.Add(dop, MIDVALDOP, "%.0f");
    meanMES_.Add(mes, MIDVALMES, "%.0f");
    meanT_.Add(t, MIDVALT, "%.0f");
    meanTP_.Add(tp, MIDVALTP, "%.0f");
    meanP_.Add(p, MIDVALP, "%.0f");
}

// Only a start clears the means. After a stop they stay for the "+" buttons, so several points can
// be captured from one run.
void TRTPTEV42A::STARTSTOPClick() {
    if (accumulation_.Toggle(STARTSTOP)) {
        for (LiveMean* m : {&meanGK_, &meanREZ_, &meanDOP_, &meanMES_, &meanT_, &meanTP_, &meanP_})
            m->Clear();
    }
}

// Takes the code as a number, not as a label, because the dielectric's code is computed and stands
// in no field.
bool TRTPTEV42A::Capture(const std::string& name, std::optional<double> code,
                         const QLineEdit* value) {
    return CapturePoint(name, code, value->text());
}

void TRTPTEV42A::ADDTClick() {
    Capture("Температура&KOLIBR", Typed(MIDVALT->text()), PHVALT);
}

void TRTPTEV42A::ADDPClick() {
    // The name carries the temperature exactly as typed: "40" gives the series
    // "Давление40&KOLIBR", while "40.0" would begin another one.
    const std::string name = "Давление" + PHVALTP->text().toStdString() + "&KOLIBR";
    if (!Capture(name, Typed(MIDVALP->text()), PHVALP)) return;
    const double value = Typed(PHVALP->text()).value_or(0);
    const double step = Typed(QString::fromStdString(pressureSteps_.step)).value_or(0);
    // With a step of 2.5 a point at 5 is followed by "7.500". This line is reached only after a
    // successful capture, so a refused value stays for correction.
    PHVALP->setText(QString::fromStdString(Printed("%.3f", value + step)));
}

void TRTPTEV42A::ADDTPClick() {
    // The next pressures belong to the temperature just captured, so they begin again at the start
    // value.
    if (Capture("ТемператураДавления&KOLIBR", Typed(MIDVALTP->text()), PHVALTP))
        PHVALP->setText(QString::fromStdString(pressureSteps_.start));
}

void TRTPTEV42A::ADDGKClick() {
    Capture("ГК&KOLIBR", Typed(MIDVALGK->text()), PHVALGK);
}

void TRTPTEV42A::ADDREZClick() {
    Capture("Резистивиметр&KOLIBR", Typed(MIDVALREZ->text()), PHVALREZ);
}

void TRTPTEV42A::ADDMESClick() {
    const std::optional<double> measured = Typed(MIDVALMES->text());
    const std::optional<double> reference = Typed(MIDVALDOP->text());
    // Checked before the division below, and with its own message, since a 0 is a valid number and
    // would pass as text.
    if (reference && *reference == 0) {
        ShowWarning(this, "Точка калибровки не добавлена: опорный счёт диэлькометра равен 0");
        return;
    }
    // Means of 3000 measured and 1500 reference give a point at 2. If either field holds no number
    // the code stays empty, and the decision is left to CapturePoint.
    const std::optional<double> ratio =
        measured && reference ? std::optional<double>(*measured / *reference) : std::nullopt;
    Capture("Диэлькометр&KOLIBR", ratio, PHVALMES);
}

void TRTPTEV42A::Panel1ContextPopup() {
    if (!AskPressureSteps(this, pressureSteps_)) return;
    // A start that is not a number leaves the pressure field as it is, though the texts from the
    // dialog remain stored.
    if (const std::optional<double> start = Typed(QString::fromStdString(pressureSteps_.start)))
        PHVALP->setText(QString::fromStdString(Printed("%.3f", *start)));
}

DeviceTableOutcome TRTPTEV42A::WriteCalibrationTable() {
    // Built where the series live, the poll thread waiting.
    const DeviceTableOutcome out = session_->Exclusive([this] {
        // Writing and erasing use the same byte-by-byte style; change them together.
        return WriteDeviceCalibrationSeriesKeeping(instrumentTable_, MultiSensorTableOrder(),
                                                   TableWriteStyle::BytePerWrite);
    });
    ShowTableWrite(out, MultiSensorTableOrder());
    return out;
}

DeviceTableOutcome TRTPTEV42A::EraseCalibrationTable() {
    const DeviceTableOutcome out = session_->Exclusive(
        [] { return EraseDeviceCalibrationTable(TableWriteStyle::BytePerWrite); });
    // The held table follows the outcome even when the erase was not confirmed, so that a later
    // write builds on what is recorded as being in the instrument.
    instrumentTable_.Set(out.held);
    if (ShowTableErase(*this, out, {PHT, PHTP, PHP, PHGK, PHREZ, PHMES})) pressureTables_ = 0;
    return out;
}

LiveSaveAction TRTPTEV42A::SAVERTPClick() {
    return RunTableWindowSave(
        *this, [this] { WriteCalibrationTable(); }, [this] { EraseCalibrationTable(); });
}

void TRTPTEV42A::LOADTARClick() {
    if (const std::optional<size_t> count = LoadTableWindowKlb(this, {}, pressureTables_))
        pressureTables_ = *count;
}

void TRTPTEV42A::SpeedButton1Click() {
    // Asked first, while nothing has been undone: a refusal leaves the window open and polling.
    // After that polling must end before the memory clear takes the link.
    if (!AgreeToClose()) return;
    hide();
    FormDeactivate();
    ClearMemoryAndShowSchedule(ClearFinalMs);
    done(QDialog::Accepted);
}

void RunMultiSensorLiveTest() {
    auto window = std::make_unique<TRTPTEV42A>(nullptr);
    window->exec();
}
