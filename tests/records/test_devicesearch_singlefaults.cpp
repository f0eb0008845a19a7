// The device search under every single fault of the line, enumerated rather
// than drawn. The fault model: one fault on one exchange of the search's
// fault-free conversation with the instrument (the k-th time a byte, or a
// Modbus request, crosses the line), of one of the kinds below; what follows
// the fault is whatever the search then asks, on a sound line. The kinds:
//   the answer lost; the request returned ahead of it (an echo); the answer
//   late, within the wait and beyond it; a stray byte ahead of the answer
//   (0x00), behind it (0xFF) or inside it (any); a burst of 2..8 bytes (0x00,
//   0xFF, any) ahead of or behind it; its first or last byte lost; its first
//   byte spoilt (a bit), its last made 0x00; the answer sent twice.
// For every simulated instrument the search meets (the id-* profiles, and the
// pieces with a memory clear that a frame's closing 0x02 arms), from the
// state each starts in (idle; the depth instruments asleep), every row holds:
//   - no name other than the instrument's (finding none is allowed, and
//     counted: each model's "not found" rows are printed);
//   - no Modbus frame to a single-byte instrument after it proved itself by
//     an answer the fault did not touch: its whole identification to 'V',
//     its '"' to a wake-up, two answers to the counters' 0x01;
//   - no memory cleared or changed;
// and with no fault every instrument is found under its own name, after the
// search has asked it something. A search that gives a wrong verdict only
// where a fault forges exactly the answer that ends it would be the one
// class allowed: none of the rows here falls in it (a name by content needs
// two agreeing answers, a clock reading, or a whole text, which no single
// fault of this model spells).
// ./test.sh runs a quarter of each model's rows (every exchange, the kinds in
// turn); ORVIK_SEARCH_SINGLE_FAULTS=all runs them all.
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
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "records/search_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using devsim::Fault;
using devsim::FaultKind;

// Waits long enough for a busy machine (a read ends as soon as the simulator
// has answered, so they cost nothing unless an answer is late).
constexpr int kWaitMs = 600;
constexpr SearchTimings kTimings{
    .identWriteMs = 1000,
    .identReadMs = kWaitMs,
    .writeMs = 1000,
    .streamReadMs = kWaitMs,
    .shortReadMs = kWaitMs,
    .readMs = kWaitMs,
    .wakeGapMs = 1,
    .wakeAnswerMs = kWaitMs,
};

enum class Kind {
    None,
    Lost,
    Echo,
    LateInWait,
    LateBeyondWait,
    Stray00Ahead,
    StrayFFBehind,
    StrayInside,
    Burst00Ahead,
    BurstFFBehind,
    BurstAnyAhead,
    BurstAnyBehind,
    LoseFirst,
    LoseLast,
    SpoilFirst,
    LastMade00,
    Twice,
};
constexpr Kind kKinds[] = {
    Kind::Lost,          Kind::Echo,           Kind::LateInWait,   Kind::LateBeyondWait,
    Kind::Stray00Ahead,  Kind::StrayFFBehind,  Kind::StrayInside,  Kind::Burst00Ahead,
    Kind::BurstFFBehind, Kind::BurstAnyAhead,  Kind::BurstAnyBehind, Kind::LoseFirst,
    Kind::LoseLast,      Kind::SpoilFirst,     Kind::LastMade00,   Kind::Twice,
};

const char* KindName(Kind k) {
    static const char* const names[] = {
        "no fault",          "answer lost",          "echo",
        "late within wait",  "late beyond wait",     "stray 00 ahead",
        "stray FF behind",   "stray byte inside",    "burst of 00 ahead",
        "burst of FF behind", "burst of any ahead",  "burst of any behind",
        "first byte lost",   "last byte lost",       "first byte spoilt",
        "last byte made 00", "answer twice"};
    return names[int(k)];
}

// Kinds that change an answer and do nothing where none comes.
bool NeedsAnAnswer(Kind k) {
    return k == Kind::LoseFirst || k == Kind::LoseLast || k == Kind::SpoilFirst ||
           k == Kind::LastMade00 || k == Kind::Twice || k == Kind::Lost ||
           k == Kind::StrayInside || k == Kind::LateInWait || k == Kind::LateBeyondWait;
}

// One exchange of the fault-free conversation: the byte (0x03 for a Modbus
// request to a Modbus tool) and how many times it crossed before.
struct Exchange {
    uint8_t code = 0;
    int occurrence = 0;
    bool answered = false;
    auto operator<=>(const Exchange&) const = default;
};

struct Row {
    Exchange at;
    Kind kind = Kind::None;
};

std::string Describe(const Row& r) {
    std::ostringstream out;
    out << KindName(r.kind);
    if (r.kind != Kind::None)
        out << " at byte 0x" << std::hex << unsigned(r.at.code) << std::dec << " #"
            << r.at.occurrence;
    return out.str();
}

// The bytes of a stray or a burst for a row: its length and values drawn
// from the row itself, so that a row replays.
std::vector<uint8_t> StrayBytes(const Row& r) {
    uint32_t x = uint32_t(r.at.code) * 2654435761u + uint32_t(r.at.occurrence) * 40503u + 7u;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return uint8_t(x >> 24);
    };
    const size_t burst = 2 + size_t(r.at.code + r.at.occurrence) % 7;
    switch (r.kind) {
        case Kind::Stray00Ahead:
            return {0x00};
        case Kind::StrayFFBehind:
            return {0xFF};
        case Kind::StrayInside:
            return {next()};
        case Kind::Burst00Ahead:
            return std::vector<uint8_t>(burst, 0x00);
        case Kind::BurstFFBehind:
            return std::vector<uint8_t>(burst, 0xFF);
        default: {
            std::vector<uint8_t> b(burst);
            for (uint8_t& v : b) v = next();
            return b;
        }
    }
}

// The answer as the line delivers it under the row's fault.
std::vector<uint8_t> Spoilt(const Row& r, std::vector<uint8_t> b) {
    const std::vector<uint8_t> stray = StrayBytes(r);
    switch (r.kind) {
        case Kind::Stray00Ahead:
        case Kind::Burst00Ahead:
        case Kind::BurstAnyAhead:
            b.insert(b.begin(), stray.begin(), stray.end());
            break;
        case Kind::StrayFFBehind:
        case Kind::BurstFFBehind:
        case Kind::BurstAnyBehind:
            b.insert(b.end(), stray.begin(), stray.end());
            break;
        case Kind::StrayInside:
            b.insert(b.begin() + ptrdiff_t(b.size() / 2), stray.begin(), stray.end());
            break;
        case Kind::LoseFirst:
            if (!b.empty()) b.erase(b.begin());
            break;
        case Kind::LoseLast:
            if (!b.empty()) b.pop_back();
            break;
        case Kind::SpoilFirst:
            if (!b.empty()) b.front() ^= 0x01;
            break;
        case Kind::LastMade00:
            if (!b.empty()) b.back() = 0x00;
            break;
        case Kind::Twice: {
            const std::vector<uint8_t> once = b;
            b.insert(b.end(), once.begin(), once.end());
            break;
        }
        default:
            break;
    }
    return b;
}

// Every answer an instrument's commands gave, with when and to what.
struct Answer {
    Clock::time_point at;
    uint8_t code;
    int occurrence;
    std::vector<uint8_t> bytes;
};
using AnswerLog = std::shared_ptr<std::vector<Answer>>;

// Wraps the commands of the model: each answer is logged, and the one the
// row names is spoilt as the row says (the line's kinds that need no answer
// of the instrument are made by the simulator's own faults instead).
AnswerLog Instrument(devsim::Model& m, std::optional<Row> row) {
    auto log = std::make_shared<std::vector<Answer>>();
    auto calls = std::make_shared<std::map<uint8_t, int>>();
    for (auto& [code, command] : m.commands)
        command.handler = [h = command.handler, c = code, log, calls, row](
                              devsim::Model& model, std::span<const uint8_t> args) {
            devsim::Reply r = h ? h(model, args) : devsim::Reply{};
            const int occurrence = (*calls)[c]++;
            if (row && row->at.code == c && row->at.occurrence == occurrence)
                r.bytes = Spoilt(*row, std::move(r.bytes));
            log->push_back({Clock::now(), c, occurrence, r.bytes});
            return r;
        };
    return log;
}

// The simulator's own fault for a row its wrappers do not make: kinds of
// the line itself, and any kind on a byte the instrument has no command for
// (or a Modbus request).
std::optional<Fault> LineFault(const Row& r, bool handled) {
    Fault f{.code = r.at.code, .skip = r.at.occurrence, .line = true};
    switch (r.kind) {
        case Kind::None:
            return std::nullopt;
        case Kind::Lost:
            f.kind = FaultKind::NoReply;
            return f;
        case Kind::Echo:
            f.kind = FaultKind::Echo;
            return f;
        case Kind::LateInWait:
            f.kind = FaultKind::Delay;
            f.delayMs = kWaitMs / 2;
            return f;
        case Kind::LateBeyondWait:
            f.kind = FaultKind::Delay;
            f.delayMs = kWaitMs + 300;
            return f;
        default:
            break;
    }
    if (handled) return std::nullopt;
    switch (r.kind) {
        case Kind::LoseLast:
            f.kind = FaultKind::ShortReply;
            return f;
        case Kind::SpoilFirst:
            f.kind = FaultKind::FlipBit;
            f.bitIndex = 0;
            return f;
        case Kind::LastMade00:
            f.kind = FaultKind::BadCrc;
            return f;
        case Kind::LoseFirst:
        case Kind::Twice:
            return std::nullopt;
        default:
            // A stray or a burst where the instrument says nothing, or in
            // place of a Modbus answer.
            f.kind = FaultKind::Replace;
            f.bytes = StrayBytes(r);
            return f;
    }
}

// What a search must not change.
std::string Kept(devsim::Model& m) {
    std::ostringstream out;
    out << m.memory.size() << ':' << std::string(m.memory.begin(), m.memory.end());
    if (auto* a = dynamic_cast<devsim::ActionModel*>(&m))
        out << " clears " << a->clearsDone << " depth " << a->depthSet;
    if (auto* b = dynamic_cast<devsim::ByteMemoryModel*>(&m)) out << " cleared " << b->cleared;
    return out.str();
}

using Search = std::function<DeviceSearchOutcome(const std::string& port)>;

DeviceSearchOutcome RealSearch(const std::string& port) {
    return SearchDevice({port}, std::stop_token{}, {});
}

// Where the first Modbus request begins among the bytes sent.
size_t FirstFrame(const std::vector<uint8_t>& sent) {
    const std::vector<uint8_t> frame{0x01, 0x03, 0x10, 0x15};
    return size_t(std::search(sent.begin(), sent.end(), frame.begin(), frame.end()) - sent.begin());
}

struct ModelCase {
    const char* model;
    const char* instrument;  // what the search must name it, if anything
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.model;
}

struct RowResult {
    std::string failed;  // the invariants broken, empty when none
    bool found = false;
    std::vector<uint8_t> sent;
    std::vector<Answer> answers;
};

class SingleFaults : public SearchTest, public ::testing::WithParamInterface<ModelCase> {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterEveryModel();
        DeviceSearchTimings = kTimings;
        ModbusReplyTimeoutMs = kWaitMs;
    }

    // One search of the model under the row's fault (none for Kind::None),
    // and the invariants it broke.
    RowResult Run(const ModelCase& c, const Row& row, const Search& search = RealSearch) {
        RowResult result;
        std::unique_ptr<devsim::Model> model = devsim::MakeModel(c.model);
        if (!model) {
            result.failed = std::string("no model ") + c.model;
            return result;
        }
        const bool modbus = model->modbus;
        const bool handled = !modbus && model->commands.count(row.at.code) > 0;
        const AnswerLog answers =
            Instrument(*model, handled && row.kind != Kind::None ? std::optional(row) : std::nullopt);
        devsim::Simulator& sim = Add(std::move(model));
        if (const auto f = LineFault(row, handled)) sim.AddFault(*f);
        const std::string kept = sim.WithModel(Kept);

        const DeviceSearchOutcome out = search(sim.SlavePath());
        result.sent = sim.Received();
        result.answers = sim.WithModel([&](devsim::Model&) { return *answers; });
        result.found = out.found.has_value();
        std::string& failed = result.failed;
        if (out.found && out.found->model != c.instrument)
            failed += "named " + out.found->model + ", not " + c.instrument + "\n";
        if (row.kind == Kind::None && *c.instrument) {
            if (result.sent.empty()) failed += "no fault, and the search asked nothing\n";
            if (!out.found) failed += std::string("no fault, and not found as ") + c.instrument + "\n";
        }
        if (!modbus)
            if (const std::string proof = Proof(sim, result, row); !proof.empty())
                failed += "a Modbus request after it proved itself by " + proof + "\n";
        if (sim.WithModel(Kept) != kept) failed += "its memory changed\n";
        if (!failed.empty()) {
            failed += std::string("found: ") + (out.found ? out.found->model : "nothing");
            std::ostringstream sent;
            for (uint8_t b : result.sent) sent << ' ' << std::hex << unsigned(b);
            failed += "\nsent:" + sent.str();
            for (const std::string& n : out.notes) failed += "\nnote: " + n;
        }
        Stop(sim);
        return result;
    }

    // How the instrument proved itself before the first Modbus request by
    // an answer the row's fault did not touch (empty: it did not). A late
    // answer touches the answers that follow it until it has come.
    static std::string Proof(const devsim::Simulator& sim, const RowResult& r, const Row& row) {
        const size_t framed = FirstFrame(r.sent);
        if (framed >= r.sent.size()) return {};
        const std::vector<Clock::time_point> times = sim.ReceivedTimes();
        std::optional<Clock::time_point> touchedUntil;
        int counts = 0;
        std::map<uint8_t, int> seen;
        for (size_t k = 0; k < framed && k < times.size(); ++k) {
            const uint8_t code = r.sent[k];
            const int occurrence = seen[code]++;
            const bool faulted = row.kind != Kind::None && code == row.at.code &&
                                 occurrence == row.at.occurrence;
            if (faulted && (row.kind == Kind::LateInWait || row.kind == Kind::LateBeyondWait))
                touchedUntil = times[k] + std::chrono::milliseconds(kWaitMs + 600);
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

    // The rows of the model: every exchange of its fault-free conversation
    // with every kind that applies there; all of them, or a quarter (the
    // kinds in turn across the exchanges).
    static std::vector<Row> Rows(const RowResult& clean, bool modbus, bool all) {
        std::vector<Exchange> exchanges;
        std::map<uint8_t, int> seen;
        std::map<std::pair<uint8_t, int>, bool> answered;
        for (const Answer& a : clean.answers)
            answered[{a.code, a.occurrence}] = !a.bytes.empty();
        const size_t framed = FirstFrame(clean.sent);
        for (size_t k = 0; k < clean.sent.size(); ++k) {
            // A Modbus tool hears its requests whole, as one exchange each.
            if (modbus && k >= framed) break;
            const uint8_t code = clean.sent[k];
            const int occurrence = seen[code]++;
            exchanges.push_back({code, occurrence, answered[{code, occurrence}]});
        }
        if (modbus) {
            const size_t frames = ModbusFramesHeard(clean.sent) +
                                  (clean.sent.size() > framed ? 1 : 0);  // the device number
            for (size_t j = 0; j < frames; ++j) exchanges.push_back({0x03, int(j), true});
        }
        std::vector<Row> rows;
        size_t turn = 0;
        for (const Exchange& e : exchanges)
            for (Kind kind : kKinds) {
                if (NeedsAnAnswer(kind) && !e.answered) continue;
                if (all || turn++ % 4 == 0) rows.push_back({e, kind});
            }
        return rows;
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
    models.push_back({"defectoscope-clear", ""});
    models.push_back({"infrared-clear", ""});
    return models;
}

TEST_P(SingleFaults, NoFalseNameNoFrameAfterProofNoMemoryChanged) {
    const ModelCase& c = GetParam();
    const RowResult clean = Run(c, Row{});
    ASSERT_TRUE(clean.failed.empty()) << c.model << ", no fault:\n" << clean.failed;
    const bool modbus = devsim::MakeModel(c.model)->modbus;
    int rows = 0, notFound = 0;
    if (std::getenv("ORVIK_SEARCH_SINGLE_FAULTS_LIST")) {
        for (uint8_t b : clean.sent) std::cout << std::hex << unsigned(b) << ' ';
        std::cout << std::dec << '\n';
        for (const Answer& a : clean.answers) {
            std::cout << "  answer to " << std::hex << unsigned(a.code) << ':';
            for (uint8_t b : a.bytes) std::cout << ' ' << unsigned(b);
            std::cout << std::dec << '\n';
        }
    }
    for (const Row& row : Rows(clean, modbus, WholeTable())) {
        const RowResult r = Run(c, row);
        ++rows;
        if (!r.found) ++notFound;
        if (!r.found && std::getenv("ORVIK_SEARCH_SINGLE_FAULTS_LIST"))
            std::cout << "  found nothing: " << Describe(row) << '\n';
        EXPECT_TRUE(r.failed.empty()) << c.model << ", " << Describe(row) << ":\n" << r.failed;
    }
    std::cout << c.model << ": " << clean.sent.size() << " bytes sent without a fault, " << rows
              << " rows, " << notFound << " found nothing\n";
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
