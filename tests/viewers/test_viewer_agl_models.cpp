// Every simulated instrument's memory, kept as the record dialog keeps a
// read and converted into "Данные": each time curve written as AGL and read
// back by the independent reader holds every record of the curve at its own
// instant, a step no record stands at holding the null value, whatever
// schedule the records were taken by (the gauges' 10, 15 and then 20 s,
// ДОНК-5.2's second for two minutes and then 20 s); taken to depth, each
// record is at its own depth.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/aglfile.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordnames.h"
#include "base/surveyexport.h"
#include "common/aglrecords.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/memoryreads.h"
#include "records/recordglobals.h"
#include "records/recordhost.h"
#include "viewers/datadevvis.h"

namespace fs = std::filesystem;

namespace {

// The record dialog's part that the read asks of it: no question answered
// yes (one record for the whole memory), work run at once.
class Host : public RecordHost {
  public:
    void Warn(const std::string& text) override { told.push_back(text); }
    void Fail(const std::string& text) override { told.push_back(text); }
    bool Ask(const std::string&) override { return false; }
    std::optional<float> AskNumber(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void ShowStatus(const std::string&) override {}
    void ShowPosition(int) override {}
    void Linger(int) override {}
    void Exchange(const std::string&, const std::function<void(ProgressChannel&)>& work) override {
        WindowChannel channel;
        work(channel);
    }
    void Run(const std::function<void(WindowChannel&)>& work) override {
        WindowChannel channel;
        work(channel);
    }
    void SavePart(uint8_t) override {}
    std::vector<std::string> told;
};

std::vector<TDATADEVVIS*> DataViewers() {
    std::vector<TDATADEVVIS*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TDATADEVVIS*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

void CloseViewers() {
    for (TDATADEVVIS* v : DataViewers()) v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The distinct distances between neighbouring records, in whole seconds.
std::set<long long> Periods(DATA& curve) {
    std::set<long long> out;
    for (unsigned long i = 2; i < curve.NumbElements(); ++i)
        out.insert(std::llround((double(curve.GetIndex(i, 1)) - curve.GetIndex(i - 1, 1)) * 60));
    return out;
}

// The first records of a time curve (past every change of period the
// simulated schedules make) taken to depth as a linked survey takes them,
// the tool moving at a steady speed from 1000 m: 0.05 m in the records'
// shortest period (a depth survey logged slower than 6 m/min at a second)
// and 0.013 m (off any grid coarser than a centimetre; where the period
// grows, records a few centimetres apart), written as depth AGL and read
// back by the independent reader: every record in its file at its own
// depth, or counted in the export's message as one of a group sharing a
// step.
void ExpectDepthAglOfRecords(DATA& timeCurve) {
    const float perPeriod[] = {0.05f, 0.013f};  // metres
    double period = HUGE_VAL;                   // minutes
    for (unsigned long i = 2; i < timeCurve.NumbElements(); ++i) {
        const double gap = double(timeCurve.GetIndex(i, 1)) - timeCurve.GetIndex(i - 1, 1);
        if (gap > 0) period = std::min(period, gap);
    }
    ASSERT_TRUE(std::isfinite(period));
    const double t0 = timeCurve.GetIndex(1UL, 1);
    const unsigned long records = std::min(timeCurve.NumbElements(), 401UL);
    std::vector<std::unique_ptr<DATAFLOAT>> depthCurves;
    std::vector<AglWrite> writes;
    testsupport::TempDir out;
    for (const float metres : perPeriod) {
        auto d = std::make_unique<DATAFLOAT>(
            "C&depth-of-records" + std::to_string(depthCurves.size()), 1 << 16, nullptr);
        d->TypeIndex("глубина");
        for (unsigned long i = 1; i < records; ++i) {
            float v;
            std::memcpy(&v, timeCurve.GetData(i, 1), 4);
            const double at = 1000.0 + (timeCurve.GetIndex(i, 1) - t0) / period * metres;
            d->SetData(&v, float(at));
        }
        writes.push_back(WriteAglCurve(*d, "C", out.path()));
        ASSERT_EQ(writes.back().error, "");
        depthCurves.push_back(std::move(d));
    }
    const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(out.path());
    ASSERT_EQ(set.size(), depthCurves.size());
    for (size_t k = 0; k < set.size(); ++k) {
        SCOPED_TRACE(std::to_string(perPeriod[k]) + " m a period");
        const testsupport::AglDepthCount n =
            testsupport::ExpectAglDepthRecords(set[k], *depthCurves[k]);
        EXPECT_EQ(n.held + n.shared - n.groups, n.records);
        EXPECT_EQ(n.records, records - 1);
        if (n.groups == 0) {
            EXPECT_EQ(writes[k].notice, "");
        } else {
            EXPECT_NE(writes[k].notice.find(std::to_string(n.shared) +
                                            " записей стояли на одной глубине"),
                      std::string::npos)
                << writes[k].notice;
        }
    }
}

}  // namespace

TEST(ViewerAglModels, EveryRecordOfEverySimulatedInstrumentIsAtItsOwnInstant) {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    RegisterDeviceDataViewer();
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> data(DataFolder, dir.path() / "Данные");
    testsupport::Restore<fs::path> klb(KlbBaseFolder, dir.path() / "klb");
    testsupport::Restore<std::string> options(CommandLineOptions, "/all");
    fs::create_directories(DataFolder);
    std::set<std::string> covered;
    for (const devsim::ByteMemoryProfile& profile : devsim::ByteMemoryProfiles()) {
        const std::string model = profile.instrument;
        const Instrument* row = FindInstrument(model);
        if (!row || row->memoryRead != MemoryRead::Bytes) continue;
        SCOPED_TRACE(model);
        const std::unique_ptr<devsim::ByteMemoryModel> m =
            devsim::MakeByteMemoryModel(profile.name);
        // What a whole read of the instrument leaves.
        DeviceModelName = model;
        DeviceRecordSize = row->recordSize ? *row->recordSize : 0;
        RecordSource = kRecordFromDevice;
        DeviceMemoryRead read;
        read.model = model;
        read.kind = MemoryRead::Bytes;
        read.memory = m->memory;
        read.bytes.stage = ByteReadStage::Complete;
        read.bytes.length = read.bytes.received = uint32_t(m->memory.size());
        read.bytes.periods = m->periods;
        read.bytes.periodsRead = profile.periods;
        read.bytes.counts = m->counts;
        read.bytes.countsRead = profile.countBytes > 0;
        read.bytes.calibrationAsked = profile.calibration;
        read.bytes.calibration = m->calibrationTable;
        read.bytes.calibrationBytes = 256;
        Host host;
        std::string path = (DataFolder / "r1").string();
        ReadDeviceMemory(host, path, &read);
        const std::vector<TDATADEVVIS*> viewers = DataViewers();
        if (viewers.size() != 1) {
            CloseViewers();
            continue;
        }
        TDATADEVVIS* v = viewers[0];
        int curves = 0;
        for (const AglCandidate& c : AglCandidates(v->ViewPrefix())) {
            if (!IsTimeKind(IndexKindOf(*c.series)) || c.series->NumbElements() < 3) continue;
            SCOPED_TRACE(c.series->NameStr());
            testsupport::TempDir out;
            const AglWrite w = WriteAglCurve(*c.series, "C", out.path());
            ASSERT_EQ(w.error, "");
            EXPECT_EQ(w.notice, "");
            const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(out.path());
            ASSERT_EQ(set.size(), 1u);
            testsupport::ExpectAglRecords(set[0], *c.series, "");
            ExpectDepthAglOfRecords(*c.series);
            ++curves;
        }
        EXPECT_GT(curves, 0);
        if (DATAFLOAT* p = v->Curve("P"); p && model != "ТЕВО-42") {
            EXPECT_GT(Periods(*p).size(), 1u) << "records of one period only";
        }
        covered.insert(model);
        CloseViewers();
        fs::remove(WithRecordExtension(path.substr(path.find('&') + 1)));
    }
    for (const char* model : {"КЕБ3", "КЕБ3-150", "КЕБ4", "ДОНК-3", "ДОНК-5", "ЛОФ-И", "ЛОФ-И2",
                              "ГОЗ", "ДОНК-5.2"})
        EXPECT_TRUE(covered.count(model)) << model;
}
