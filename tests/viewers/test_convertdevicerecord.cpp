// labels: memory
// Converting a gauge record into "Данные": the values put into a simulated
// memory come out calibrated on the record's time axis, through the table
// read with the record and through the instrument's calibration file, and
// are painted where they lie; which source is taken; what the earlier
// conversion leaves; the families with no viewer and ФЕЛ-НМ-АД.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/klbread.h"
#include "base/userio.h"
#include "common/support.h"
#include "convert_support.h"
#include "devsim/record_images.h"
#include "grafon/canvaswidget.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "records/convertdevicerecord.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

using converttest::ConvertInHand;

namespace {

using devsim::GaugeSample;
using Points = std::vector<std::pair<float, float>>;  // {minutes, value}

// Pressure code, temperature code, pressure-sensor temperature code, voltage.
const std::vector<GaugeSample> kSamples = {{20000, 1500, 1500, 100},
                                           {30000, 2000, 2000, 50},
                                           {10000, 1000, 1000, 0},
                                           {20000, 1000, 2000, 20}};
// Counts 3 and 2, periods 10 s and 20 s: 0, 10, 20 and 30 s.
const std::vector<float> kMinutes = {0, 10 / 60.f, 20 / 60.f, 30 / 60.f};
// Through the tables below: T and TP (code − 1000) / 10; pressure at 0 °C
// (code − 10000) / 1000, at 100 °C twice that.
const std::vector<float> kT = {50, 100, 0, 0};
const std::vector<float> kTP = {50, 100, 0, 100};
const std::vector<float> kP = {15, 40, 0, 20};

std::array<uint8_t, 256> DeviceTableOfGauge() {
    using namespace devsim;
    return DeviceTable({TablePoints(0x01, {{1000, 0}, {2000, 1000}}),
                        TablePoints(0x03, {{1000, 0}, {2000, 1000}}),
                        TablePressure(0, 0, 10, {10000, 20000, 30000}),
                        TablePressure(1000, 0, 20, {10000, 20000, 30000})});
}

// The same calibration as the instrument's file, in Windows-1251.
std::string KlbOfGauge() {
    return grafon::ToCp1251(
        "################14Дек2026################\r\n"
        "[Температура]\r\n0.000 1000\r\n100.000 2000\r\n"
        "[ТемператураДавления]\r\n0.0 1000\r\n100.0 2000\r\n"
        "[Давление0.00]\r\n0 10000\r\n10 20000\r\n20 30000\r\n"
        "[Давление100.00]\r\n0 10000\r\n20 20000\r\n40 30000\r\n");
}

Points PointsOf(DATAFLOAT* curve) {
    Points out;
    if (!curve) return out;
    for (unsigned long i = 1; i < curve->NumbElements(); ++i)
        out.emplace_back(curve->GetIndex(i, 1), DATAFLOAT::ReadValue(curve->GetData(i, 1)));
    return out;
}

Points Expected(const std::vector<float>& values) {
    Points out;
    for (size_t k = 0; k < values.size(); ++k) out.emplace_back(kMinutes[k], values[k]);
    return out;
}

class ConvertRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        RegisterDeviceDataViewer();
        KlbBaseFolder = dir.path();
        DeviceModelName = "КЕБ4";
        CommandLineOptions = "/all";
        RecordInHand.RecordTitle = "Прибор КЕБ4 №42";
        DeviceRecordSize = 8;
        devsim::GaugeImage image;
        image.number = 42;
        image.samples = kSamples;
        RecordInHand.RecordDump = devsim::GaugeDump(image);
        RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
        RecordInHand.RecordPeriodBlock = {10, 20, 1, 1, 1, 1, 1, 1};
        RecordInHand.RecordCountBlock = {3, 0, 0, 2, 0, 0};
        RecordInHand.DeviceCalibrationBlock = DeviceTableOfGauge();
        RecordInHand.RecordStartMinutes = 0;
        messages.clear();
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
        };
    }
    void TearDown() override {
        ResetIo();
        DeleteDevReadTables();
    }

    void WriteKlb() {
        const auto file = InstrumentKlbFile(KlbBaseFolder, DeviceModelName, 42);
        std::filesystem::create_directories(file.parent_path());
        testsupport::WriteFileBytes(file, KlbOfGauge());
    }

    // Converts, checks the curves of "Данные" and closes it.
    void ExpectGaugeCurves(long double start = 0) {
        QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(ConvertInHand(0, start));
        ASSERT_FALSE(v.isNull());
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->ViewerDeviceNumber(), 42);
        EXPECT_EQ(PointsOf(v->Curve("Время")), Expected(kMinutes));
        EXPECT_EQ(PointsOf(v->Curve("T")), Expected(kT));
        EXPECT_EQ(PointsOf(v->Curve("TP")), Expected(kTP));
        EXPECT_EQ(PointsOf(v->Curve("P")), Expected(kP));
        EXPECT_EQ(PointsOf(v->Curve("PАЦП")), Expected({20000, 30000, 10000, 20000}));
        EXPECT_EQ(PointsOf(v->Curve("U")), Expected({10, 5, 0, 2}));
        EXPECT_EQ(v->Curve("P")->GetStartIndex(), start);
        EXPECT_EQ(v->Curve("Время")->LegParam().TYPEDRAWA, 1);
        EXPECT_GT(v->Curve("Время")->Block()->SCALEA, 0.f);
        // The tables of the conversion are gone with it.
        EXPECT_EQ(FindNamed("Температура&KOLIBR_DEV_READ"), nullptr);
        v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(v.isNull());
    }

    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> klbBase_{KlbBaseFolder};
    testsupport::Restore<std::string> options_{CommandLineOptions};
    std::vector<std::string> messages;
};

}  // namespace

TEST_F(ConvertRecord, GaugeThroughTheInDeviceTable) {
    ExpectGaugeCurves();
    EXPECT_TRUE(messages.empty());
    // Nothing was written beside the calibration files.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ConvertRecord, GaugeThroughTheCalibrationFile) {
    WriteKlb();
    struct Case {
        uint8_t firstByte;
        const char* options;
    };
    // An empty table, or "/noklbdev" over a good one.
    for (const Case& c : {Case{0xFF, "/all"}, Case{0x00, "/all"}, Case{0x01, "/all /noklbdev"}}) {
        SCOPED_TRACE(c.options);
        RecordInHand.DeviceCalibrationBlock =
            c.firstByte == 0x01 ? DeviceTableOfGauge() : std::array<uint8_t, 256>{};
        RecordInHand.DeviceCalibrationBlock[0] =
            c.firstByte == 0x01 ? RecordInHand.DeviceCalibrationBlock[0] : c.firstByte;
        CommandLineOptions = c.options;
        ExpectGaugeCurves();
    }
}

// A start date moves every curve's start index; the skipped records move it
// on and the record start keeps the sum.
TEST_F(ConvertRecord, SkippedRecordsMoveTheStart) {
    const long double s = 29000000;
    QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(ConvertInHand(4, s));
    ASSERT_FALSE(v.isNull());
    // Four records of 0, 10, 20, 30 s: the dump starts 50 s in, the second
    // record of interval 1 (20 s), and its third record opens interval 2
    // (1 s).
    EXPECT_NEAR(double(RecordInHand.RecordStartMinutes - s), 50.0 / 60, 1e-9);
    EXPECT_EQ(v->Curve("T")->GetStartIndex(), RecordInHand.RecordStartMinutes);
    EXPECT_EQ(
        PointsOf(v->Curve("Время")),
        (Points{{0, 0}, {20 / 60.f, 20 / 60.f}, {40 / 60.f, 40 / 60.f}, {41 / 60.f, 41 / 60.f}}));
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Without any table the raw codes and the time are kept and the empty
// calibrated curves go; a missing calibration file is not created.
TEST_F(ConvertRecord, NoTableKeepsRawCurves) {
    RecordInHand.DeviceCalibrationBlock.fill(0xFF);
    QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(ConvertInHand(0, 0));
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v->Curve("T"), nullptr);
    EXPECT_EQ(v->Curve("TP"), nullptr);
    EXPECT_EQ(v->Curve("P"), nullptr);
    EXPECT_EQ(PointsOf(v->Curve("TАЦП")), Expected({1500, 2000, 1000, 1000}));
    EXPECT_EQ(PointsOf(v->Curve("Время")), Expected(kMinutes));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Only the tables of the earlier conversion go: the live-test windows'
// series stay.
TEST_F(ConvertRecord, EarlierLiveTestSeriesSurvive) {
    DATAFLOAT* live = new_DATAFLOAT("Температура&KOLIBR", 16, nullptr);
    new_DATAFLOAT("Старая&KOLIBR_DEV_READ", 16, nullptr);
    QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(ConvertInHand(0, 0));
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(FindNamed("Температура&KOLIBR"), live);
    EXPECT_EQ(FindNamed("Старая&KOLIBR_DEV_READ"), nullptr);
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete_OBJ(live);
}

// The converted record as "Данные" paints it: the pressure drawn at each
// record's time and calibrated value, a step up half way through (after a
// dip that keeps the levels off the plot's lower edge). Without "/all", so
// no raw-code curve of the same shape lies over it.
TEST_F(ConvertRecord, ConvertedGaugeIsPaintedWhereItsValuesLie) {
    CommandLineOptions.clear();
    devsim::GaugeImage image;
    image.number = 42;
    for (int k = 0; k < 240; ++k)
        image.samples.push_back({k < 10 ? 10000u : k < 120 ? 20000u : 30000u, 1500, 1500, 100});
    RecordInHand.RecordDump = devsim::GaugeDump(image);
    RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    RecordInHand.RecordCountBlock = {0xFF, 0xFF, 0xFF};  // one a 10 s
    QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(ConvertInHand(0, 0));
    ASSERT_FALSE(v.isNull());
    QApplication::processEvents();
    DATAFLOAT* p = v->Curve("P");
    ASSERT_NE(p, nullptr);
    PLANSHETWINDOWS98HND* s = v->ViewPlanshet();
    const QImage& shown = v->DVBOX->Canvas()->Image();
    const QRgb blue = 0xFF0000FF;  // the pressure's colour
    // A pressure pixel within two points of the curve's point (minutes, value).
    auto drawnNear = [&](float minutes, float value) {
        const POSITIONPOINT at =
            s->ConvertAO2Abs(p->Phys2PointA(minutes, s, 0), p->Phys2PointO(value, s, 0));
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (shown.valid(at.x + dx, at.y + dy) && shown.pixel(at.x + dx, at.y + dy) == blue)
                    return true;
        return false;
    };
    // Temperature 50 °C: 0, 15 and 30 through the pressure tables.
    for (int k : {30, 60, 110, 130, 180, 230}) {
        SCOPED_TRACE(k);
        const float minutes = float(k * 10 / 60.0);
        EXPECT_TRUE(drawnNear(minutes, k < 120 ? 15 : 30));
        EXPECT_FALSE(drawnNear(minutes, k < 120 ? 30 : 15));
    }
    // The record fills the plot of the shown window: fitted to the axes the
    // window has once shown, not to those of the form as it was made.
    const POSITIONPOINT last =
        s->ConvertAO2Abs(p->Phys2PointA(239 * 10 / 60.0f, s, 0), p->Phys2PointO(30, s, 0));
    EXPECT_GT(last.x, shown.width() * 8 / 10);
    EXPECT_LT(last.y, shown.height() / 10);
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ConvertRecord, FamilyWithoutViewerIsTold) {
    RegisterViewerMaker(ViewerFamily::Flowmeter, {});
    DeviceModelName = "РАСХОДОМЕР";
    EXPECT_EQ(ConvertInHand(0, 0), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Данные расходомера"), std::string::npos) << messages[0];
}

TEST_F(ConvertRecord, FelNmAdOpensNothingHere) {
    for (const char* model : {"ФЕЛ-НМ-АД", "FEL-NM-AD"}) {
        DeviceModelName = model;
        EXPECT_EQ(ConvertInHand(0, 0), nullptr);
    }
    EXPECT_TRUE(messages.empty());
}

TEST(CalibrationSource, ChosenByModelTableAndOption) {
    EXPECT_TRUE(CalibrationFromKlb("КЕБ4", 0xFF, ""));
    EXPECT_TRUE(CalibrationFromKlb("КЕБ4", 0x00, ""));
    EXPECT_TRUE(CalibrationFromKlb("КЕБ4", 0x01, "/all /noklbdev"));
    EXPECT_TRUE(CalibrationFromKlb("FEL-NM-AD", 0x01, ""));
    EXPECT_FALSE(CalibrationFromKlb("КЕБ4", 0x01, "/all"));
}
