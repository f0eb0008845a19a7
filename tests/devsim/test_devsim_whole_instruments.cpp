// links: orvik_records
// The models someone tries the program with, through the program's own code
// on a pseudo-terminal: the device search finds each as the instrument it
// plays, and a memory model's memory, read out over the line, converts to
// the runs of the signal it was built from.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <stop_token>
#include <string>
#include <vector>

#include "base/calibrationimage.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "devsim/guide.h"
#include "devsim/memory_images.h"
#include "devsim/models_bytememory.h"
#include "devsim/models_live.h"
#include "devsim/models_memory.h"
#include "link/simulated_port.h"
#include "records/memoryreadout.h"
#include "records/modbusdump.h"
#include "records/search_fixture.h"
#include "records/verondump.h"

namespace {

using devsim::ModbusTool;

// Fixture for searches and readouts on simulated instruments. Its SetUp registers the live, memory
// and byte-memory models, and the tests below then ask for their models by name alone through Add
// or MakeModel.
class WholeInstrument : public SearchTest {
  protected:
    // The base fixture is set up first, then the models are registered, so that names are known
    // before a test body runs.
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterLiveModels();
        devsim::RegisterMemoryModels();
        devsim::RegisterByteMemoryModels();
    }
};

TEST_F(WholeInstrument, SearchFindsEachAsTheInstrumentItPlays) {
    devsim::RegisterEveryModel();
    for (const devsim::GuideEntry& e : devsim::Guide()) {
        // Entries marked as a piece are passed over, so nothing is claimed here about how the
        // search treats them.
        if (e.piece) continue;
        SCOPED_TRACE(e.model);
        // A separate instance is made just to read its flag. It is gone at the end of the
        // statement, and the bool is kept for the checks after the search.
        const bool modbus = devsim::MakeModel(e.model)->modbus;
        devsim::Simulator& sim = Add(e.model);
        // The search gets this one port alone, so a hit can come only from the model just added. A
        // default stop token has no stop state, so the search can't be cancelled midway.
        const DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
        // A type the user is told to choose in the list is only offered when
        // the search finds nothing: one it took for another could not be read.
        if (e.chosen) {
            // The message reads the found model, which is fine here because gtest evaluates it
            // only when the expectation fails, that is when something was found.
            EXPECT_FALSE(out.found) << out.found->model;
            // The continue skips the Stop at the end of the loop, so this branch stops its
            // simulator itself before the next entry adds another.
            Stop(sim);
            continue;
        }
        // This has to be an ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(out.found);
        EXPECT_EQ(out.found->model, e.instrument);
        EXPECT_EQ(out.found->modbus, modbus);
        if (modbus) {
            // The device number is compared as text, and for Modbus models only.
            EXPECT_EQ(out.found->deviceNumber, std::to_string(devsim::kSimulatedDeviceNumber));
        }
        Stop(sim);
    }
}

// ТЕВО-42 answers the clock's 't' as ЛОФ-И2 does; its identification, asked
// first, keeps it from being taken for one, so that "Прибор" opens its own
// live test.
TEST_F(WholeInstrument, SearchNamesTevoByItsIdentificationNotItsClock) {
    // The live and the memory model must both be found under the same name.
    for (const char* model : {"tevo42-live", "tevo42-memory"}) {
        SCOPED_TRACE(model);
        devsim::Simulator& sim = Add(model);
        const DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
        ASSERT_TRUE(out.found);
        EXPECT_EQ(out.found->model, "ТЕВО-42");
        // The checks below read DeviceRecordSize and DeviceModelName, which are globals and not
        // part of the search result, so the identity has to be taken over before them.
        EXPECT_EQ(TakeOverIdentity(*out.found, out.port), "ТЕВО-42 найден");
        EXPECT_EQ(DeviceRecordSize, 22);
        const Instrument* row = FindInstrument(DeviceModelName);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->branch, DeviceBranch::Tevo42);
        Stop(sim);
    }
}

// The first record of a run that differs from what was put in, or none.
template <class Same>
std::string FirstMismatch(size_t count, Same same) {
    // The callback returns empty text for a match or a word for what differs. The loop ends at the
    // first difference, so a long run fails with one line: if record 0 matches and record 1 gives
    // "pressure", the result is "record 1: pressure". A count of zero gives empty text, the same
    // as a full match.
    for (size_t k = 0; k < count; ++k)
        if (std::string what = same(k); !what.empty())
            return "record " + std::to_string(k) + ": " + what;
    return {};
}

// Reads the calendar time as local time, so the result depends on the time zone of the machine.
long double LocalSeconds(const devsim::BcdTime& t) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A negative value lets mktime work out whether summer time applies; 0 would shift summer
    // dates by the offset where it is in use.
    tm.tm_isdst = -1;
    return static_cast<long double>(std::mktime(&tm));
}

TEST_F(WholeInstrument, PressureTemperatureMemoryConvertsToTheRunsOfItsSignal) {
    // Ties a model to the instrument name that selects its readout profile, the tool whose image
    // it should hold and the family that selects the parser.
    struct Case {
        const char* model;
        const char* instrument;
        ModbusTool tool;
        DumpFamily family;
    };
    const Case cases[] = {
        {"lof3s-memory", "ЛОФ3-С", ModbusTool::Lof3S, DumpFamily::Lof3S},
        {"lof3t-memory", "ЛОФ3-Т", ModbusTool::Lof3T, DumpFamily::Lof3T},
        {"keb6-memory", "КЕБ6", ModbusTool::Keb6, DumpFamily::Keb6},
        {"keb7-memory", "КЕБ7", ModbusTool::Keb7, DumpFamily::Keb7},
    };
    // All four models are held against the same stated runs; the family only decides which fields
    // are compared.
    const std::vector<devsim::PtRun>& stated = devsim::PtRuns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SimulatedPort port(devsim::MakeModel(c.model));
        // The readout is given a profile and no port, so the simulated port above must stay alive
        // until it is done.
        const MemoryReadout m = ReadInstrumentMemory(*FindReadoutProfile(c.instrument));
        ASSERT_EQ(m.status, ReadoutStatus::Complete);
        // Comparing the raw bytes before parsing separates a fault of the readout from one of the
        // conversion.
        ASSERT_EQ(m.dump, devsim::MemoryImage(c.tool));

        const std::vector<DumpRun> runs = ParseDump(c.family, m.dump, {});
        ASSERT_EQ(runs.size(), stated.size());
        const bool lof3 = c.family == DumpFamily::Lof3S || c.family == DumpFamily::Lof3T;
        for (size_t r = 0; r < runs.size(); ++r) {
            SCOPED_TRACE("run " + std::to_string(r + 1));
            const DumpRun& run = runs[r];
            const devsim::PtRun& s = stated[r];
            EXPECT_EQ(run.deviceNumber, devsim::kSimulatedDeviceNumber);
            // Only the two ЛОФ3 families are expected to yield a start time; for the others it
            // must be 0.
            EXPECT_EQ(run.startSeconds, lof3 ? LocalSeconds(s.start) : 0);
            EXPECT_EQ(run.hasRunTime, c.family != DumpFamily::Lof3S);
            if (run.hasRunTime) {
                EXPECT_EQ(run.headerRunTime, s.runTimeMinutes);
            }
            // The lambda below indexes both lists with the same k, so their sizes must agree
            // first.
            ASSERT_EQ(run.samples.size(), s.records.size());
            EXPECT_EQ(
                FirstMismatch(s.records.size(),
                              [&](size_t k) -> std::string {
                                  const DumpSample& got = run.samples[k];
                                  const devsim::PtRecord& put = s.records[k];
                                  if (got.x != s.minutes[k]) return "time";
                                  if (got.pressure != put.pressure) return "pressure";
                                  if (got.pressureCode != put.pressureCode) return "pressure code";
                                  if (got.pressureTemperatureCode != put.pressureTemperatureCode)
                                      return "Tp code";
                                  // The record holds tenths, so 125 stands for about 12.5. The
                                  // comparison is exact and relies on this float multiplication;
                                  // dividing by 10 could differ in the last bit.
                                  if (got.voltage != float(put.voltage) * 0.1f) return "voltage";
                                  // For ЛОФ3-С the comparison ends here, with temperature and
                                  // locator left out.
                                  if (c.family == DumpFamily::Lof3S) return {};
                                  if (got.temperature != put.temperature ||
                                      got.temperatureCode != put.temperatureCode)
                                      return "temperature";
                                  if (c.family == DumpFamily::Keb7 && got.locator != put.locator)
                                      return "locator";
                                  return {};
                              }),
                "");
        }
    }
}

TEST_F(WholeInstrument, VeronMemoryConvertsToItsPassesInUnits) {
    SimulatedPort port(devsim::MakeModel("veron-memory"));
    // The calibration is read over the line as well, because the parser below needs it to turn the
    // dump into units.
    const CalibrationRead image = ReadCalibrationImage();
    EXPECT_TRUE(image.failedPages.empty());
    EXPECT_EQ(image.image, devsim::VeronCalibrationTables());
    const MemoryReadout m = ReadInstrumentMemory(*FindReadoutProfile("ВЕРОН"));
    ASSERT_EQ(m.status, ReadoutStatus::Complete);
    ASSERT_EQ(m.dump, devsim::MemoryImage(ModbusTool::Veron));

    const VeronDump parsed =
        ParseVeronDump(m.dump, ParseCalibrationImage(image.image.data(), image.image.size()), {});
    EXPECT_EQ(parsed.deviceNumber, devsim::kSimulatedDeviceNumber);
    const std::vector<std::vector<devsim::VeronRecord>>& stated = devsim::VeronRuns();
    ASSERT_EQ(parsed.runs.size(), stated.size());
    for (size_t r = 0; r < stated.size(); ++r) {
        SCOPED_TRACE("pass " + std::to_string(r + 1));
        const std::vector<VeronSample>& got = parsed.runs[r].samples;
        ASSERT_EQ(got.size(), stated[r].size());
        // An empty value counts as a mismatch, and so does NaN, since its comparison is false. The
        // limit itself still passes.
        auto near = [](const std::optional<float>& v, float want, float within) {
            return v && std::fabs(*v - want) <= within;
        };
        EXPECT_EQ(
            FirstMismatch(got.size(),
                          [&](size_t k) -> std::string {
                              const VeronSample& g = got[k];
                              const devsim::VeronRecord& put = stated[r][k];
                              // Records are 1/120 apart, so record 60 lies at 0.5. The expected
                              // value is computed in float for an exact comparison.
                              if (g.x != float(k) / 120.0f) return "time";
                              for (size_t i = 0; i < put.coil.size(); ++i)
                                  if (g.coil[i] != float(put.coil[i])) return "coil";
                              if (g.gamma != put.gamma || g.measuring != put.measuring ||
                                  g.reference != put.reference)
                                  return "counts";
                              if (g.current != put.current || g.voltage != put.voltage)
                                  return "supply";
                              // From here on numbers are compared within a tolerance, while the
                              // fields above must match exactly.
                              if (!near(g.pressure, put.pressure, 1e-3f)) return "pressure";
                              if (!near(g.temperature, put.temperature, 0.01f))
                                  return "temperature";
                              if (!near(g.pressureTemperature, put.pressureTemperature, 0.01f))
                                  return "Tp";
                              // The expected dose is a quarter of the gamma count: 10 gives 2.5.
                              if (!near(g.gammaDose, float(put.gamma) / 4, 1e-3f))
                                  return "gamma dose";
                              // Only the presence of a dielectric value is checked, not its size.
                              if (!g.dielectric) return "dielectric";
                              return {};
                          }),
            "");
    }
}

}  // namespace
