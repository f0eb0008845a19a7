// The defectoscope records converted into a defectoscope viewer: the curves
// each model fills, temperature and pressure through the record's table, a
// negative pressure, a record without tables, and the viewer made the
// active one.

#include <gtest/gtest.h>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "common/support.h"
#include "defectoscope_fixture.h"
#include "devsim/record_images.h"
#include "records/convertdevicerecord.h"
#include "records/devreadtables.h"

namespace {

using defectoscopetest::TestViewer;
using devsim::FelFrame;
using devsim::FelLayout;

// T and TP (code − 1000) / 10 °C; pressure at 0 °C (code − 10000) / 1000.
std::array<uint8_t, 256> Table() {
    using namespace devsim;
    return DeviceTable(
        {TablePoints(0x01, {{1000, 0}, {2000, 1000}}), TablePoints(0x03, {{1000, 0}, {2000, 1000}}),
         TablePressure(0, 0, 10, {10000, 20000, 30000}),
         TablePressure(1000, 0, 20, {10000, 20000, 30000})});
}

FelFrame Frame(uint32_t p, uint16_t t, uint16_t tp, int32_t probe) {
    FelFrame f{p, t, tp, {}};
    for (auto& h : f.halves) {
        h.big.assign(27, probe);
        h.small.assign(27, probe / 2);
    }
    return f;
}

class DefectoscopeConvert : public ::testing::Test {
  protected:
    void SetUp() override {
        defectoscopetest::RegisterTestViewer();
        KlbBaseFolder = dir.path();
        CommandLineOptions = "/all";
    }
    void TearDown() override {
        TestViewer::Clear();
        RegisterViewerMaker(ViewerFamily::Defectoscope, {});
        DeleteDevReadTables();
        CommandLineOptions.clear();
    }

    TestViewer* Convert(const char* model, std::vector<uint8_t> dump, bool table = true,
                        uint32_t skip = 0) {
        DeviceRecord r;
        r.ModelName = model;
        r.RecordTitle = "Прибор №9";
        r.RecordDump = std::move(dump);
        r.RecordDumpLength = uint32_t(r.RecordDump.size());
        if (table) r.DeviceCalibrationBlock = Table();
        WindowChannel channel;
        const ConversionResult result = ConvertDeviceRecord(r, {.skipRecords = skip}, channel);
        EXPECT_TRUE(result.message.empty()) << result.message;
        return dynamic_cast<TestViewer*>(result.viewer);
    }

    testsupport::TempDir dir;
};

float ValueAt(DATAFLOAT* c, unsigned long i) {
    return DATAFLOAT::ReadValue(c->GetData(i, 0));
}

TEST_F(DefectoscopeConvert, FelAFillsItsCurvesAndBecomesTheActiveViewer) {
    devsim::FelImage image;
    image.number = 9;
    image.setup = {0, 3600, 7, 0, 0, 0};
    for (uint16_t k = 0; k < 3; ++k)
        image.frames.push_back(Frame(20000, uint16_t(1500 + 10 * k), 1000, 7000 + k));
    for (const char* model : {"ФЕЛ-А", "FEL-A"}) {
        SCOPED_TRACE(model);
        TestViewer* v = Convert(model, devsim::FelDump(image));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->shown, 1);
        EXPECT_EQ(ActiveDefectoscopeViewer(), v);
        EXPECT_EQ(v->ViewerDeviceNumber(), 9);
        EXPECT_EQ(v->Curve("Время")->NumbElements(), 7u);
        ASSERT_EQ(v->Vectors("БД")->NumbElements(), 7u);
        ASSERT_EQ(v->Vectors("МД")->NumbElements(), 7u);
        EXPECT_NEAR(v->Channel("БД", 6, 99), 7002, 0.01);
        EXPECT_NEAR(v->Channel("МД", 3, 0), 3500, 0.01);
        DATAFLOAT* t = v->Curve("T");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->NumbElements(), 7u);
        EXPECT_FLOAT_EQ(ValueAt(t, 1), 50.0f);
        EXPECT_FLOAT_EQ(ValueAt(t, 6), 52.0f);
        EXPECT_FLOAT_EQ(t->GetIndex(6UL, 0), float(2 / 60.0 + 1 / 120.0));
        EXPECT_FLOAT_EQ(ValueAt(v->Curve("TАЦП"), 6), 1520.0f);
        EXPECT_FLOAT_EQ(ValueAt(v->Curve("P"), 1), 10.0f);
        TestViewer::Clear();
    }
}

TEST_F(DefectoscopeConvert, NegativePressureIsZeroWithoutAllAndTablesMayBeMissing) {
    devsim::FelImage image;
    image.setup = {0, 3600, 7, 0, 0, 0};
    image.frames = {Frame(9800, 1500, 1000, 100), Frame(9800, 1500, 1000, 100)};
    struct Case {
        const char* options;
        bool table;
        float pressure;  // NaN: no "P" curve
    };
    for (const Case& c : {Case{"", true, 0.0f}, Case{"/all", true, -0.2f},
                          Case{"/all", false, NAN}}) {
        SCOPED_TRACE(std::string(c.options) + (c.table ? " table" : " no table"));
        CommandLineOptions = c.options;
        TestViewer* v = Convert("ФЕЛ-А", devsim::FelDump(image), c.table);
        ASSERT_NE(v, nullptr);
        DATAFLOAT* p = v->Curve("P");
        if (std::isnan(c.pressure)) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(v->Curve("T"), nullptr);
            EXPECT_EQ(v->Curve("TP"), nullptr);
            ASSERT_NE(v->Curve("PАЦП"), nullptr);
            EXPECT_EQ(v->Curve("PАЦП")->NumbElements(), 5u);
        } else {
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->NumbElements(), 5u);
            for (unsigned long i = 1; i < 5; ++i) EXPECT_NEAR(ValueAt(p, i), c.pressure, 1e-5);
        }
        EXPECT_EQ(FindNamed("Температура&KOLIBR_DEV_READ"), nullptr);
        TestViewer::Clear();
    }
}

TEST_F(DefectoscopeConvert, OrpAndNmAsCurves) {
    {
        devsim::FelImage image;
        image.layout = FelLayout::Orp;
        image.frames = {Frame(20000, 1500, 1000, 40), Frame(20000, 1500, 1000, 41)};
        TestViewer* v = Convert("ФЕЛ-ОРП1", devsim::FelDump(image), true, 10);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->Vectors("БД")->NumbElements(), 3u);
        EXPECT_EQ(v->Channel("БД", 2, 26), 41.0f);
        EXPECT_EQ(v->Channel("МД", 1, 0), 20.0f);
        DATAFLOAT* time = v->Curve("Время");
        EXPECT_FLOAT_EQ(ValueAt(time, 1), 0.0f);  // skipped records move no time
        EXPECT_FLOAT_EQ(time->GetIndex(2UL, 0), float(1 / 120.0));
    }
    {
        devsim::FelImage image;
        image.layout = FelLayout::FelNmAs;
        image.frames = {Frame(20000, 1500, 1000, 40)};
        image.frames[0].halves[0].h = 77;
        image.frames[0].halves[1].h = 78;
        TestViewer* v = Convert("ФЕЛ-НМ-АС", devsim::FelDump(image));
        ASSERT_NE(v, nullptr);
        DATAFLOAT* h = v->Curve("H");
        ASSERT_EQ(h->NumbElements(), 3u);
        EXPECT_EQ(ValueAt(h, 1), 77.0f);
        EXPECT_EQ(ValueAt(h, 2), 78.0f);
    }
}

}  // namespace
