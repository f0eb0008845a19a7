// shards: 8
// The device search under every single fault of the line, enumerated rather
// than drawn: the simulator's fault model (devsim/linefaults.h) lists every
// single fault one exchange can meet (the request lost or spoilt, each byte
// of the answer lost or spoilt, an echo, the answer twice or late, a stray
// byte, a placed byte or a burst at each moment, either side of the wait's
// end), and each is made at each exchange of the search's fault-free
// conversation with the instrument; what follows is whatever the search then
// asks, on a sound line. The instrument starts idle (the depth instruments
// asleep), or still sending the rest of an earlier answer; the pieces with a
// memory clear start armed for its second byte too.
// For every simulated instrument the search meets (the id-* profiles, and the
// pieces with a memory clear that a frame's closing 0x02 arms), every row holds:
//   - no name other than the instrument's (finding none is allowed, and
//     counted: each model's "found nothing" rows are printed);
//   - no Modbus frame to a single-byte instrument after it proved itself by
//     an answer the fault did not touch: its whole identification to 'V',
//     its '"' to a wake-up, two answers to the counters' 0x01;
//   - no memory cleared or changed;
// and with no fault every instrument is found under its own name, after the
// search has asked it something. A wrong verdict is allowed only where a
// fault forges exactly the answer that ends an exchange; no row here does
// (a name by content needs two agreeing answers, a clock reading, a whole
// identification text or two wake-ups, which no single fault spells).
// ./test.sh runs every start state and one fault in sixteen of each model's
// table (one in forty of the biggest); ORVIK_SEARCH_SINGLE_FAULTS=all runs
// the whole table, and ORVIK_SEARCH_SINGLE_FAULTS_LIST=1 lists the rows
// that found nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "records/search_fault_table.h"
#include "records/search_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using devsim::LineFault;
using devsim::LineFaultKind;
using devsim::LineMoment;

// The waits of the search. A read ends as soon as the simulator has answered
// all it will, so they cost time only where a fault makes an answer late or
// places a byte after them.
constexpr int kWaitMs = 300;
constexpr SearchTimings kTimings{
    .identWriteMs = 1000,
    .identReadMs = kWaitMs,
    .writeMs = 1000,
    .streamReadMs = kWaitMs,
    .shortReadMs = kWaitMs,
    .readMs = kWaitMs,
    .wakeGapMs = 1,
    .wakeAnswerMs = kWaitMs,
    .answerQuietMs = kWaitMs,
};

// What the instrument is doing when the search starts.
enum class Start { Idle, Sending, Armed };
const char* StartName(Start s) {
    return s == Start::Idle ? "idle" : s == Start::Sending ? "still sending" : "armed";
}

struct Row {
    Start start = Start::Idle;
    std::optional<LineFault> fault;
};

std::string Describe(const Row& r) {
    std::string text = StartName(r.start);
    if (r.fault)
        text += ", exchange " + std::to_string(r.fault->exchange) + ": " + r.fault->Describe();
    return text;
}

using searchtable::Answer;
using searchtable::AnswerLog;
using searchtable::FirstFrame;
using searchtable::Kept;

using Search = std::function<DeviceSearchOutcome(const std::string& port)>;

DeviceSearchOutcome RealSearch(const std::string& port) {
    return SearchDevice({port}, std::stop_token{}, {});
}

struct ModelCase {
    const char* model;
    const char* instrument;  // what the search must name it (empty: nothing)
    bool clears = false;     // a piece with a two-step memory clear
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.model;
}

struct RowResult {
    std::string failed;  // the invariants broken, empty when none
    bool found = false;
    std::vector<uint8_t> sent;
    std::vector<Answer> answers;
    // Each exchange of the line (the census of a fault-free run): the
    // request as sent.
    std::vector<std::vector<uint8_t>> exchanges;
};

// The most exchanges a search makes with one instrument.
constexpr uint64_t kCensusExchanges = 400;

class SingleFaults : public SearchTest, public ::testing::WithParamInterface<ModelCase> {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterEveryModel();
        DeviceSearchTimings = kTimings;
        ModbusReplyTimeoutMs = kWaitMs;
    }

    // One search of the model from the row's start under the row's fault,
    // and the invariants it broke. census: the line counts its exchanges
    // (a request byte "spoilt" to itself at each), and no fault is made.
    RowResult Run(const ModelCase& c, const Row& row, const Search& search = RealSearch,
                  bool census = false) {
        RowResult result;
        std::unique_ptr<devsim::Model> model = devsim::MakeModel(c.model);
        if (!model) {
            result.failed = std::string("no model ") + c.model;
            return result;
        }
        const bool modbus = model->modbus;
        const AnswerLog answers = searchtable::LogAnswers(*model, [] { return Clock::now(); });
        devsim::Simulator& sim = Add(std::move(model));
        const std::string kept = sim.WithModel(Kept);
        if (row.start == Start::Armed) devsim::StartClearIn(sim, devsim::ClearStart::Armed);
        if (row.start == Start::Sending)
            sim.SendUnasked(devsim::EarlierAnswer(c.clears ? 0x02 : 'V'), 0,
                            devsim::kEarlierAnswerGapMs);
        if (census) {
            std::vector<LineFault> plan;
            for (uint64_t k = 0; k < kCensusExchanges; ++k)
                plan.push_back({.kind = LineFaultKind::SpoilRequest, .exchange = k, .flip = 0});
            sim.SetLineFaults(std::move(plan));
        } else if (row.fault) {
            sim.SetLineFaults(std::vector<LineFault>{*row.fault});
        }

        const DeviceSearchOutcome out = search(sim.SlavePath());
        result.sent = sim.Received();
        result.answers = sim.WithModel([&](devsim::Model&) { return *answers; });
        result.found = out.found.has_value();
        if (census)
            for (const devsim::AppliedLineFault& f : sim.AppliedLineFaults()) {
                result.exchanges.resize(std::max<size_t>(result.exchanges.size(), f.exchange + 1));
                result.exchanges[f.exchange] = f.request;
            }
        std::string& failed = result.failed;
        if (out.found && out.found->model != c.instrument)
            failed += "named " + out.found->model + ", not " + c.instrument + "\n";
        if (!row.fault && *c.instrument) {
            if (result.sent.empty()) failed += "no fault, and the search asked nothing\n";
            if (!out.found)
                failed += std::string("no fault, and not found as ") + c.instrument + "\n";
        }
        if (!modbus)
            if (const std::string proof = Proof(sim, result, row); !proof.empty())
                failed += "a Modbus request after it proved itself by " + proof + "\n";
        if (sim.WithModel(Kept) != kept) failed += "its memory changed\n";
        if (!failed.empty()) {
            failed += std::string("found: ") + (out.found ? out.found->model : "nothing");
            for (const std::string& n : out.notes) failed += "\nnote: " + n;
            std::ostringstream sent;
            for (uint8_t b : result.sent) sent << ' ' << std::hex << unsigned(b);
            failed += "\nsent:" + sent.str();
        }
        Stop(sim);
        return result;
    }

    // How the instrument proved itself before the first Modbus request by
    // an answer the row's fault did not touch (empty: it did not). Exchange
    // k of a single-byte instrument is the k-th byte it was sent; a fault
    // late or at a time touches the answers that follow it until it is over.
    static std::string Proof(const devsim::Simulator& sim, const RowResult& r, const Row& row) {
        const size_t framed = FirstFrame(r.sent);
        if (framed >= r.sent.size()) return {};
        const std::vector<Clock::time_point> times = sim.ReceivedTimes();
        std::optional<Clock::time_point> touchedUntil;
        int counts = 0;
        for (size_t k = 0; k < framed && k < times.size(); ++k) {
            const uint8_t code = r.sent[k];
            const bool faulted = row.fault && row.fault->exchange == k;
            if (faulted)
                touchedUntil = times[k] + std::chrono::milliseconds(row.fault->ms + kWaitMs + 200);
            if (faulted || (touchedUntil && times[k] <= *touchedUntil)) continue;
            const Clock::time_point end =
                k + 1 < times.size() ? times[k + 1] : Clock::time_point::max();
            const Answer* a = nullptr;
            for (const Answer& x : r.answers)
                if (x.at >= times[k] && x.at < end && x.code == code) a = &x;
            if (!a) continue;
            const std::vector<uint8_t>& b = a->bytes;
            if (code == 'V' && b.size() >= 5)
                return "its identification to the 'V' sent " + std::to_string(k) + "th";
            if (code == 't' && b == std::vector<uint8_t>{'"'})
                return "its answer to the wake-up ending " + std::to_string(k) + "th";
            if (code == 0x01 && (b.size() == 1 || b.size() == 2) && ++counts == 2)
                return "two answers to 0x01, the second to the byte sent " + std::to_string(k) +
                       "th";
        }
        return {};
    }

    // Every single fault of every exchange of the census, each with the
    // shape of its exchange: one request byte and the answer it drew (a
    // Modbus tool's to a frame: 37 bytes to the identification request).
    static std::vector<LineFault> Faults(const RowResult& census, bool modbus) {
        return devsim::EverySingleFaultOfRun(
            searchtable::Shapes(census.exchanges, census.answers, modbus,
                                [](const std::vector<uint8_t>&) { return std::vector<int>{kWaitMs}; }));
    }
};

bool WholeTable() {
    const char* v = std::getenv("ORVIK_SEARCH_SINGLE_FAULTS");
    return v && std::string(v) == "all";
}

// Every instrument of the search's table, and the pieces with a memory
// clear a frame could arm.
std::vector<ModelCase> Models() {
    devsim::RegisterEveryModel();
    std::vector<ModelCase> models;
    for (const devsim::GuideEntry& e : devsim::Guide())
        if (std::string_view(e.model).starts_with("id-")) models.push_back({e.model, e.instrument});
    models.push_back({"defectoscope-clear", "", true});
    models.push_back({"infrared-clear", "", true});
    return models;
}

TEST_P(SingleFaults, NoFalseNameNoFrameAfterProofNoMemoryChanged) {
    const ModelCase& c = GetParam();
    const RowResult census = Run(c, Row{}, RealSearch, true);
    ASSERT_TRUE(census.failed.empty()) << c.model << ", no fault:\n" << census.failed;
    const bool modbus = devsim::MakeModel(c.model)->modbus;

    std::vector<Row> rows;
    for (Start start : {Start::Idle, Start::Sending, Start::Armed})
        if (start != Start::Armed || c.clears) rows.push_back({start, std::nullopt});
    const std::vector<LineFault> faults = Faults(census, modbus);
    // Big tables (the Modbus tools', whose frames are long exchanges) are
    // sampled more thinly, so that no model's rows take long.
    const size_t stride = WholeTable() ? 1 : faults.size() > 3000 ? 40 : 16;
    const size_t offset = std::hash<std::string>{}(c.model) % stride;
    for (size_t i = offset; i < faults.size(); i += stride)
        rows.push_back({Start::Idle, faults[i]});

    int notFound = 0;
    for (const Row& row : rows) {
        const RowResult r = Run(c, row);
        if (!r.found) ++notFound;
        if (!r.found && std::getenv("ORVIK_SEARCH_SINGLE_FAULTS_LIST"))
            std::cout << "  found nothing: " << Describe(row) << '\n';
        EXPECT_TRUE(r.failed.empty()) << c.model << ", " << Describe(row) << ":\n" << r.failed;
    }
    std::cout << c.model << ": " << census.exchanges.size() << " exchanges without a fault, "
              << faults.size() << " single faults, " << rows.size() << " rows run, " << notFound
              << " found nothing\n";
}

INSTANTIATE_TEST_SUITE_P(EveryInstrument, SingleFaults, ::testing::ValuesIn(Models()));

// The invariants bite: a search that never asks, one that names without
// asking, and one that sends a Modbus request after the instrument proved
// itself each break one.
class BrokenSearch : public SingleFaults {};

TEST_F(BrokenSearch, InvariantsFailOnDeliberatelyBrokenCopies) {
    const ModelCase keb3{"id-keb3", "КЕБ3"};
    const Search neverProbes = [](const std::string&) { return DeviceSearchOutcome{}; };
    EXPECT_NE(Run(keb3, Row{}, neverProbes).failed.find("the search asked nothing"),
              std::string::npos);

    const Search verdictStub = [](const std::string& port) {
        DeviceSearchOutcome out;
        out.found = DeviceIdentity{};
        out.found->model = "ЛОФ-И2";
        out.port = port;
        return out;
    };
    EXPECT_NE(Run(keb3, Row{}, verdictStub).failed.find("named ЛОФ-И2"), std::string::npos);

    const Search framesAfter = [](const std::string& port) {
        DeviceSearchOutcome out = RealSearch(port);
        PortName = port;
        if (PortOpen()) {
            const uint8_t frame[] = {0x01, 0x03, 0x10, 0x15, 0x00, 0x10, 0x51, 0x02};
            ComWrite(frame, sizeof frame, 1000);
            uint8_t answer[8];
            ComRead(answer, sizeof answer, 100);
            PortClose();
        }
        return out;
    };
    EXPECT_NE(Run(keb3, Row{}, framesAfter).failed.find("a Modbus request after it proved"),
              std::string::npos);
}

}  // namespace
