// labels: memory
// Converting the records of ТЕВО-42, ДОНК-5.2 and the gamma tools into
// "Данные", and of the flowmeter and the noise meter into the viewers of
// their families (a small viewer of the test's own stands for those): the
// signal put into a simulated memory comes out on the record's time axis,
// through the table read with the record; curves that got nothing are
// deleted or hidden as each model does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <vector>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/userio.h"
#include "common/support.h"
#include "convert_support.h"
#include "devsim/record_images.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/convertdevicerecord.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

using converttest::ConvertInHand;

namespace {

using Points = std::vector<std::pair<float, float>>;  // {minutes, value}

Points PointsOf(DATAFLOAT* curve) {
    Points out;
    if (!curve) return out;
    for (unsigned long i = 1; i < curve->NumbElements(); ++i)
        out.emplace_back(curve->GetIndex(i, 1), DATAFLOAT::ReadValue(curve->GetData(i, 1)));
    return out;
}

Points At(std::initializer_list<uint32_t> seconds, std::initializer_list<float> values) {
    Points out;
    auto v = values.begin();
    for (uint32_t s : seconds) out.emplace_back(float(double(s) / 60), *v++);
    return out;
}

bool Hidden(DATAFLOAT* curve) {
    return curve && curve->Block() && curve->Block()->TYPEDRAW == 2 &&
           curve->LegParam().TITLEA == "~ " && curve->LegParam().TITLEO == "~ ";
}

// Through the tables: T and TP (code − 1000) / 10; pressure at 0 °C
// (code − 10000) / 1000; gamma code / 10; resistivity code / 20; the
// dielectric ratio plus 10.
std::array<uint8_t, 256> Table() {
    using namespace devsim;
    return DeviceTable(
        {TablePoints(0x01, {{1000, 0}, {2000, 1000}}), TablePoints(0x03, {{1000, 0}, {2000, 1000}}),
         TablePressure(0, 0, 10, {10000, 20000, 30000}),
         TablePressure(1000, 0, 20, {10000, 20000, 30000}), TablePoints(4, {{0, 0}, {1000, 1000}}),
         TablePoints(6, {{0, 0}, {1000, 500}}), TablePoints(5, {{0, 100}, {10, 200}})});
}

// The flowmeter's and the noise meter's windows do not exist here: a viewer
// that only holds the curves of its family.
class FamilyViewer : public RecordViewerWindow {
  public:
    FamilyViewer(const char* prefix, std::initializer_list<const char*> curves) {
        SetViewPrefix(std::string(prefix) + std::to_string(++made));
        for (const char* c : curves) {
            DATAFLOAT* curve = new_DATAFLOAT(std::string(c) + "&" + ViewPrefix(), 64, nullptr);
            curve->LegParam().TYPEDRAWA = 5;
        }
        last = this;
    }
    ~FamilyViewer() override { DeleteFloatSeriesNamed("&" + ViewPrefix()); }
    std::string Caption() const override { return ViewPrefix(); }
    void ShowRecord() override { ++shown; }
    DATAFLOAT* Curve(const char* name) const {
        return FindNamedAs<DATAFLOAT>(std::string(name) + "&" + ViewPrefix());
    }

    int shown = 0;
    static inline int made = 0;
    static inline FamilyViewer* last = nullptr;
};

class ConvertModel : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        RegisterDeviceDataViewer();
        RegisterViewerMaker(ViewerFamily::Flowmeter, [](const DeviceRecord&) {
            return new FamilyViewer("DATADEVVISVUR", {"Время", "U", "Локатор", "Вертушка"});
        });
        RegisterViewerMaker(ViewerFamily::NoiseMeter, [](const DeviceRecord&) {
            return new FamilyViewer("DATADEVVISNOISE",
                                    {"Время", "U", "Локатор", "F200", "F600", "F1000", "F2000"});
        });
        KlbBaseFolder = dir.path();
        CommandLineOptions = "/all";
        RecordInHand.RecordTitle = "Прибор №42";
        RecordInHand.RecordPeriodBlock = {1, 1, 1, 1, 1, 1, 1, 1};
        RecordInHand.RecordCountBlock = {0xFF, 0xFF, 0xFF};
        RecordInHand.DeviceCalibrationBlock = Table();
        RecordInHand.RecordStartMinutes = 0;
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
        };
    }
    void TearDown() override {
        ResetIo();
        DeleteDevReadTables();
        RegisterViewerMaker(ViewerFamily::Flowmeter, {});
        RegisterViewerMaker(ViewerFamily::NoiseMeter, {});
    }

    void Hold(std::vector<uint8_t> dump) {
        RecordInHand.RecordDump = std::move(dump);
        RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    }

    QPointer<TDATADEVVIS> Convert(long double start = 0) {
        QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(ConvertInHand(0, start));
        EXPECT_FALSE(v.isNull());
        return v;
    }

    static void Close(QPointer<TDATADEVVIS>& v) {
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

TEST_F(ConvertModel, TevoOnACalendarAxis) {
    DeviceModelName = "ТЕВО-42";
    devsim::TevoImage image;
    image.number = 42;
    image.start = devsim::StartBytes({2021, 3, 5, 12, 15, 30});
    image.samples = {{20000, 1500, 1000, -2, 100, 200, 500, 400, 90},
                     {30000, 2000, 1000, 5, 0, 300, 1000, 200, 100},
                     {10000, 1000, 1000, 0, 50, 0, 0, 0, 0}};
    image.starts = {{1, {}, 43}};  // a further recording: no point, no time step
    Hold(devsim::TevoDump(image));
    const long double start = 26921535.5L;
    RecordInHand.RecordStartMinutes = start;
    QPointer<TDATADEVVIS> v = Convert(start);
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v->ViewerDeviceNumber(), 42);
    const auto s = {0u, 1u, 2u};
    EXPECT_EQ(PointsOf(v->Curve("Время")), At(s, {0, 1 / 60.f, 2 / 60.f}));
    EXPECT_EQ(PointsOf(v->Curve("ЛМ")), At(s, {-2, 5, 0}));
    EXPECT_EQ(PointsOf(v->Curve("T")), At(s, {50, 100, 0}));
    EXPECT_EQ(PointsOf(v->Curve("TP")), At(s, {0, 0, 0}));
    EXPECT_EQ(PointsOf(v->Curve("P")), At(s, {10, 20, 0}));
    EXPECT_EQ(PointsOf(v->Curve("ГК")), At(s, {50, 100, 0}));
    EXPECT_EQ(PointsOf(v->Curve("РЕЗ")), At(s, {20, 10, 0}));
    EXPECT_EQ(PointsOf(v->Curve("Д")), At({0, 2}, {12, 10}));
    EXPECT_EQ(PointsOf(v->Curve("U")), At(s, {9, 10, 0}));
    EXPECT_EQ(PointsOf(v->Curve("Д1")), At(s, {100, 0, 50}));
    EXPECT_EQ(PointsOf(v->Curve("ГКАЦП")), At(s, {500, 1000, 0}));
    EXPECT_EQ(v->Curve("P")->GetStartIndex(), start);
    EXPECT_EQ(v->Curve("Время")->LegParam().TYPEDRAWA, 2);
    EXPECT_EQ(v->Curve("Д")->LegParam().TYPEDRAWA, 2);
    EXPECT_EQ(FindNamed("ГК&KOLIBR_DEV_READ"), nullptr);
    Close(v);

    // Without tables the calibrated curves go; with no record at all the
    // raw dielectric, gamma and resistivity curves are hidden.
    RecordInHand.DeviceCalibrationBlock.fill(0xFF);
    v = Convert(start);
    ASSERT_FALSE(v.isNull());
    for (const char* gone : {"T", "TP", "P", "ГК", "РЕЗ", "Д"})
        EXPECT_EQ(v->Curve(gone), nullptr) << gone;
    EXPECT_EQ(PointsOf(v->Curve("ГКАЦП")), At(s, {500, 1000, 0}));
    EXPECT_FALSE(Hidden(v->Curve("Д1")));
    Close(v);
    image.samples.clear();
    Hold(devsim::TevoDump(image));
    v = Convert(start);
    ASSERT_FALSE(v.isNull());
    for (const char* hidden : {"Д1", "Д2", "ГКАЦП", "РЕЗАЦП"})
        EXPECT_TRUE(Hidden(v->Curve(hidden))) << hidden;
    EXPECT_FALSE(Hidden(v->Curve("TАЦП")));
    Close(v);
    EXPECT_TRUE(messages.empty());
}

// The header's schedule and table, as the read and the loader take them,
// give the curves at the seconds the schedule reads each channel; the
// stuffed byte goes in the replay only, and the excerpt values are left
// cleared.
TEST_F(ConvertModel, Donk52FollowsItsSchedule) {
    DeviceModelName = "ДОНК-5.2";
    devsim::Donk52Recording r;
    r.number = 42;
    // P every second, T at 0 and 2, the locator at 0: 9 + 5 + 7 + 5 bytes.
    r.schedule[0] = {4, 1, 2, 4, 0};
    r.schedule[1] = {2, 1, 0, 0, 0};
    r.calibration = Table();
    r.signal = [](uint32_t second) {
        // Second 2 is seven 0xFF: stuffed.
        if (second == 2) return devsim::GaugeSample{0xFFFFFF, 0xFFFF, 0xFFFF, 0, 0};
        return devsim::GaugeSample{10000u + 10000 * (second % 3), uint16_t(1000 + 100 * second),
                                   1000, 50, uint16_t(7 + second)};
    };
    Hold(devsim::Donk52Dump({r}));
    ASSERT_EQ(RecordInHand.RecordDumpLength, 8 + 313 + 26 + 10 + 1);
    const uint32_t length = RecordInHand.RecordDumpLength;
    std::copy_n(RecordInHand.RecordDump.begin() + 9, 56, RecordInHand.RecordScheduleBlock.begin());
    std::copy_n(RecordInHand.RecordDump.begin() + 65, 256,
                RecordInHand.DeviceCalibrationBlock.begin());
    RecordInHand.ExcerptIntervalBytes = 0, RecordInHand.ExcerptInterval = 0,
    RecordInHand.ExcerptSecond = 0;
    RecordInHand.ExcerptIntervalLength = 0xFFFFFFFF;
    QPointer<TDATADEVVIS> v = Convert();
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v->ViewerDeviceNumber(), 42);
    EXPECT_EQ(RecordInHand.RecordDumpLength, length);
    // Interval 1 follows from second 4.
    EXPECT_EQ(PointsOf(v->Curve("PАЦП")),
              At({0, 1, 2, 3, 4, 5}, {10000, 20000, float(0xFFFFFF), 10000, 20000, 30000}));
    Points p = PointsOf(v->Curve("P"));
    ASSERT_EQ(p.size(), 6u);
    p.erase(p.begin() + 2);
    EXPECT_EQ(p, At({0, 1, 3, 4, 5}, {0, 10, 0, 10, 20}));
    EXPECT_EQ(PointsOf(v->Curve("TАЦП")), At({0, 2}, {1000, 65535}));
    EXPECT_EQ(PointsOf(v->Curve("T")), At({0, 2}, {0, 6453.5f}));
    EXPECT_EQ(PointsOf(v->Curve("ЛМ")), At({0}, {7}));
    EXPECT_EQ(v->Curve("U")->NumbElements(), 1u);
    EXPECT_EQ(v->Curve("Время")->NumbElements(), 7u);
    EXPECT_EQ(v->Curve("Время")->LegParam().TYPEDRAWA, 1);
    EXPECT_EQ(RecordInHand.ExcerptIntervalLength, 0xFFFFFFFFu);
    Close(v);
}

// ПЕЛ-32 with its absent first interval; ГК without a gamma table keeps the
// codes and loses "ГК".
TEST_F(ConvertModel, GammaToolsOneSecondARecord) {
    DeviceModelName = "ПЕЛ-32";
    DeviceRecordSize = 5;
    devsim::GammaImage image;
    image.number = 42;
    image.samples = {{500, 123}, {1000, 120}, {0, 0}};
    Hold(devsim::GammaDump(image));
    RecordInHand.RecordCountBlock = devsim::GammaCountBlock({100, 50}, 2);
    QPointer<TDATADEVVIS> v = Convert();
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v->ViewerDeviceNumber(), 42);
    EXPECT_EQ(PointsOf(v->Curve("ГК")), At({100, 101}, {50, 100}));
    EXPECT_EQ(PointsOf(v->Curve("ГКАЦП")), At({100, 101}, {500, 1000}));
    EXPECT_EQ(PointsOf(v->Curve("U")), At({100, 101}, {12.3f, 12}));
    EXPECT_EQ(PointsOf(v->Curve("Время")), At({100, 101}, {100 / 60.f, 101 / 60.f}));
    Close(v);

    DeviceModelName = "ГК";
    DeviceRecordSize = 4;
    image.gk = true;
    Hold(devsim::GammaDump(image));
    RecordInHand.DeviceCalibrationBlock.fill(0xFF);
    v = Convert();
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v->Curve("ГК"), nullptr);
    EXPECT_EQ(PointsOf(v->Curve("ГКАЦП")), At({100, 101}, {500, 1000}));
    Close(v);
}

// The flowmeter's and the noise meter's records fill their families'
// viewers; the label type of their axes stays; the flowmeter's total goes on.
TEST_F(ConvertModel, FlowmeterAndNoiseMeterFamilies) {
    DeviceModelName = "РАСХОДОМЕР";
    RecordInHand.RecordPeriodBlock = {30, 30, 30, 30, 30, 30, 30, 30};
    devsim::FlowImage flow;
    flow.number = 42;
    flow.samples = {{500, 42, -10}, {100, 1, 30}, {0, 0, 0}, {0, 0, 0}};
    Hold(devsim::FlowDump(flow));
    RecordInHand.FlowmeterTimeTotal = 0;
    RecordViewerWindow* made = ConvertInHand(0, 0);
    ASSERT_EQ(made, FamilyViewer::last);
    FamilyViewer* f = FamilyViewer::last;
    EXPECT_EQ(f->ViewerDeviceNumber(), 42);
    EXPECT_EQ(f->shown, 1);
    EXPECT_EQ(RecordInHand.FlowmeterTimeTotal, 4u);
    EXPECT_EQ(PointsOf(f->Curve("U")), At({0, 30, 60, 90}, {5, 1, 0, 0}));
    EXPECT_EQ(PointsOf(f->Curve("Вертушка")), At({0, 30, 60, 90}, {-20, 60, 0, 0}));
    EXPECT_EQ(PointsOf(f->Curve("Локатор")), At({0, 30, 60, 90}, {42, 1, 0, 0}));
    EXPECT_EQ(f->Curve("Вертушка")->LegParam().TYPEDRAWA, 5);
    // The flowmeter's tables stay until the next conversion.
    EXPECT_NE(FindNamed("Температура&KOLIBR_DEV_READ"), nullptr);
    delete f;

    DeviceModelName = "ШУМОМЕР";
    RecordInHand.RecordPeriodBlock = {10, 10, 10, 10, 10, 10, 10, 10};
    devsim::NoiseImage noise;
    noise.number = 43;
    noise.samples = {{100, 42, {16, 32, 48, 64}}, {25, 1, {1, 2, 3, 4}}};
    noise.starts = {1};
    Hold(devsim::NoiseDump(noise));
    made = ConvertInHand(0, 0);
    ASSERT_EQ(made, FamilyViewer::last);
    FamilyViewer* n = FamilyViewer::last;
    EXPECT_EQ(n->ViewerDeviceNumber(), 43);
    EXPECT_EQ(n->shown, 2);
    EXPECT_EQ(PointsOf(n->Curve("U")), At({0, 10}, {4, 1}));
    EXPECT_EQ(PointsOf(n->Curve("F2000")), At({0, 10}, {64, 4}));
    EXPECT_EQ(PointsOf(n->Curve("Время")), At({0, 10}, {0, 10 / 60.f}));
    delete n;
    EXPECT_TRUE(messages.empty());
}
