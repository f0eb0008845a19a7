// The device search over a line that spoils exchanges by chance (the
// simulator's seeded line faults), for every simulated instrument: the whole
// instruments and the pieces that answer the search's probes. Whatever the
// line does, the search
//   - names no instrument but the one simulated (finding none is allowed;
//     where an instrument proved itself and is left unnamed, the user is
//     told why);
//   - sends no Modbus frame to a single-byte instrument that proved itself
//     before the first frame, by an answer that crossed the line untouched
//     and that no stray byte gives: its whole identification text to 'V',
//     its answer to a wake-up, or two answers to the counters' 0x01;
//   - changes no memory, table, schedule or register of the instrument.
// Each run has at most one fault (the line may spoil any exchange, and the
// search asks again where one answer cannot tell two instruments apart).
// ./test.sh runs two seeds per model and the fixed rows below; for more:
//   ORVIK_SEARCH_FAULT_SEEDS=N       seeds per model (first: ..._FIRST, 1 unless set)
//   ORVIK_SEARCH_FAULTS_PER_RUN=K    faults a run may have (1 unless set)
// A failure names the model and the seed and lists the faults made; the
// same model and seed replay it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/models_memory.h"
#include "records/search_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program's own waits, a little longer so that a busy machine does not
// make answers late by itself; a late answer of the line (up to 1.5 s) still
// runs past most of them into the next probe.
constexpr SearchTimings kFaultTimings{
    .identWriteMs = 1000,
    .identReadMs = 800,
    .writeMs = 1000,
    .streamReadMs = 2000,
    .shortReadMs = 400,
    .readMs = 800,
    .wakeGapMs = 1,
    .wakeAnswerMs = 800,
};

uint64_t EnvNumber(const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// What a search must not change, as text for the message.
std::string Kept(devsim::Model& m) {
    std::ostringstream out;
    auto bytes = [&](const char* what, const auto& b) {
        out << what << ':';
        for (auto v : b) out << ' ' << unsigned(v);
        out << '\n';
    };
    bytes("memory", m.memory);
    bytes("registers", m.registers.Get(0, 0x10000));
    if (auto* b = dynamic_cast<devsim::ByteMemoryModel*>(&m)) {
        bytes("table", b->calibrationTable);
        bytes("periods", b->periods);
        bytes("counts", b->counts);
        bytes("setup", b->setup);
        bytes("image", b->scheduleImage);
        if (b->scenarioProgram) bytes("program", *b->scenarioProgram);
        out << "number " << unsigned(b->number) << " cleared " << b->cleared << " board "
            << b->board.code << ' ' << b->board.coefficient << ' ' << b->board.comparator << '\n';
    }
    if (auto* a = dynamic_cast<devsim::ActionModel*>(&m))
        out << "clears " << a->clearsDone << " depth " << a->depthSet << ' ' << a->depthSteps
            << " step " << unsigned(a->stepByte) << " number " << unsigned(a->number) << '\n';
    if (auto* mm = dynamic_cast<devsim::MemoryModel*>(&m)) bytes("calibration", mm->calibration);
    return out.str();
}

// Every answer the instrument's commands gave, with when.
struct Answer {
    Clock::time_point at;
    uint8_t code;
    std::vector<uint8_t> bytes;
};
using AnswerLog = std::shared_ptr<std::vector<Answer>>;

AnswerLog LogAnswers(devsim::Model& m) {
    auto log = std::make_shared<std::vector<Answer>>();
    for (auto& [code, command] : m.commands)
        command.handler = [h = command.handler, c = code, log](devsim::Model& model,
                                                               std::span<const uint8_t> args) {
            devsim::Reply r = h ? h(model, args) : devsim::Reply{};
            log->push_back({Clock::now(), c, r.bytes});
            return r;
        };
    return log;
}

// How late a late answer came, or how long after the request a byte the
// line placed at a time came, from the line's account of it.
int LateMs(const devsim::AppliedLineFault& f) {
    if (const size_t at = f.what.find(" at a time "); at != std::string::npos)
        return std::atoi(f.what.c_str() + at + 11);
    const size_t end = f.what.rfind(" ms late");
    if (end == std::string::npos) return 0;
    const size_t begin = f.what.rfind(' ', end - 1);
    return std::atoi(f.what.c_str() + begin + 1);
}

// Where the first Modbus frame begins among the bytes the instrument was
// sent (their count when none was).
size_t FirstFrame(const std::vector<uint8_t>& sent) {
    const std::vector<uint8_t> frame{0x01, 0x03, 0x10, 0x15};
    return size_t(std::search(sent.begin(), sent.end(), frame.begin(), frame.end()) - sent.begin());
}

// How a single-byte instrument proved itself among the first `upTo` bytes it
// was sent (see the head of the file; empty: it did not): exchange k of its
// line is the k-th byte, answered (if at all) before the next one arrived.
std::string Proof(const devsim::Simulator& sim, const std::vector<Answer>& answers, size_t upTo) {
    const std::vector<uint8_t> sent = sim.Received();
    const std::vector<Clock::time_point> times = sim.ReceivedTimes();
    std::vector<bool> touched(sent.size(), false);
    for (const devsim::AppliedLineFault& f : sim.AppliedLineFaults()) {
        if (f.exchange >= sent.size()) continue;
        touched[f.exchange] = true;
        if (f.kind != devsim::LineFaultKind::Late && LateMs(f) == 0) continue;
        // A late answer, or a byte placed at a time, lands in the probes
        // after it, as far as it is late.
        const auto until = times[f.exchange] + std::chrono::milliseconds(LateMs(f) + 200);
        for (size_t k = f.exchange; k < sent.size() && times[k] <= until; ++k) touched[k] = true;
    }
    int counts = 0;
    for (size_t k = 0; k < std::min(upTo, sent.size()); ++k) {
        if (touched[k]) continue;
        const Clock::time_point end =
            k + 1 < times.size() ? times[k + 1] : Clock::time_point::max();
        const Answer* a = nullptr;
        for (const Answer& x : answers)
            if (x.at >= times[k] && x.at < end) a = &x;
        if (!a || a->code != sent[k]) continue;
        const std::vector<uint8_t>& b = a->bytes;
        if (sent[k] == 'V' && b.size() >= 5)
            return "its identification to the 'V' sent " + std::to_string(k) + "th";
        if (sent[k] == 't' && b == std::vector<uint8_t>{'"'})
            return "its answer to the wake-up ending " + std::to_string(k) + "th";
        if (sent[k] == 0x01 && (b.size() == 1 || b.size() == 2) && ++counts == 2)
            return "two answers to 0x01, the second to the byte sent " + std::to_string(k) + "th";
    }
    return {};
}

// A request the line spoilt into one of the instrument's write commands (a
// schedule write for 0x18, say) makes it take the search's next bytes for
// the write's data: the line's write, not the search's. The port's reopening
// between probes, which is to make an instrument drop a half-read command,
// is not played by the simulator, which drops one only after 2 s of
// silence. The write command heard, if any.
std::optional<uint8_t> WriteTheLineMade(const devsim::Simulator& sim, const devsim::Model& fresh) {
    for (const devsim::AppliedLineFault& f : sim.AppliedLineFaults()) {
        if (f.kind != devsim::LineFaultKind::SpoilRequest) continue;
        const size_t at = f.what.find("heard 0x");
        if (at == std::string::npos) continue;
        const auto heard = uint8_t(std::strtoul(f.what.c_str() + at + 6, nullptr, 16));
        const auto it = fresh.commands.find(heard);
        if (it != fresh.commands.end() && it->second.argumentBytes > 0) return heard;
    }
    return std::nullopt;
}

struct FaultCase {
    const char* model;
    const char* instrument;  // the type it plays (empty: none)
    uint64_t seed;
    int faults = 0;  // how many a run may meet (0: ORVIK_SEARCH_FAULTS_PER_RUN, 1 unless set)
    bool everyKind = false;  // bursts and placed bytes too
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.model;
    if (c.seed) *os << " seed " << c.seed;
}

class SearchUnderLineFaults : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterEveryModel();
        DeviceSearchTimings = kFaultTimings;
        ModbusReplyTimeoutMs = 500;
    }

    // One search of the instrument over a line that spoils by the seed; the
    // invariants' failures, as text (empty: none).
    std::string Search(const FaultCase& c) {
        std::unique_ptr<devsim::Model> model = devsim::MakeModel(c.model);
        if (!model) return std::string("no model ") + c.model;
        const bool modbus = model->modbus;
        const AnswerLog answers = LogAnswers(*model);
        devsim::Simulator& sim = Add(std::move(model));
        const std::string kept = sim.WithModel([](devsim::Model& m) { return Kept(m); });
        // The chance of a fault per exchange varies by seed, so that the one
        // fault falls early in some runs and late in others.
        constexpr double kChance[] = {0.03, 0.06, 0.15};
        devsim::LineFaultMix mix;
        mix.probability = kChance[c.seed % 3];
        mix.maxFaults = c.faults ? c.faults : int(EnvNumber("ORVIK_SEARCH_FAULTS_PER_RUN", 1));
        if (c.everyKind) mix.kinds = devsim::LineFaultMix::AllKinds();
        sim.SetLineFaults(c.seed, mix);

        const DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
        std::string failed;
        if (out.found && out.found->model != c.instrument)
            failed += "named " + out.found->model + ", not " + c.instrument + "\n";
        const std::vector<Answer> answered =
            sim.WithModel([&](devsim::Model&) { return *answers; });
        if (!modbus) {
            const std::vector<uint8_t> sent = sim.Received();
            const size_t framed = FirstFrame(sent);
            if (framed < sent.size())
                if (const std::string proof = Proof(sim, answered, framed); !proof.empty())
                    failed += "Modbus frames after it proved itself by " + proof + "\n";
            const std::string told = "На порте " + sim.SlavePath() + " отвечает прибор, но";
            const bool toldOf = std::ranges::any_of(
                out.notes, [&](const std::string& n) { return n.starts_with(told); });
            if (!out.found && !toldOf)
                if (const std::string proof = Proof(sim, answered, sent.size()); !proof.empty())
                    failed += "left unnamed, and the user not told, after it proved itself by " +
                              proof + "\n";
        }
        if (sim.WithModel([](devsim::Model& m) { return Kept(m); }) != kept &&
            !WriteTheLineMade(sim, *devsim::MakeModel(c.model)))
            failed += "its memory, a table or a register changed\n";
        if (!failed.empty()) {
            failed += std::string("found: ") + (out.found ? out.found->model : "nothing");
            for (const std::string& n : out.notes) failed += "\nnote: " + n;
            failed += "\n" + sim.LineFaultReport();
        }
        Stop(sim);
        return failed;
    }
};

// The models the search is meant to meet: every whole instrument and every
// piece made to answer its probes.
std::vector<FaultCase> Models() {
    devsim::RegisterEveryModel();
    std::vector<FaultCase> models;
    for (const devsim::GuideEntry& e : devsim::Guide())
        if (!e.piece || std::string_view(e.model).starts_with("id-"))
            models.push_back({e.model, e.instrument, 0});
    return models;
}

class EveryModel : public SearchUnderLineFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EveryModel, InvariantsHoldOverSeeds) {
    FaultCase c = GetParam();
    const uint64_t first = EnvNumber("ORVIK_SEARCH_FAULT_FIRST", 1);
    const uint64_t seeds = EnvNumber("ORVIK_SEARCH_FAULT_SEEDS", 2);
    for (c.seed = first; c.seed < first + seeds; ++c.seed) {
        const std::string failed = Search(c);
        EXPECT_TRUE(failed.empty()) << c.model << " seed " << c.seed << ":\n" << failed;
    }
}

INSTANTIATE_TEST_SUITE_P(Simulated, EveryModel, ::testing::ValuesIn(Models()));

// Two or three faults a run (the line draws them from every kind, bursts and
// placed bytes too, nothing excluded), on the
// instruments of the search's table: the same invariants. More seeds:
//   ORVIK_SEARCH_SEVERAL_FAULT_SEEDS=N (2 unless set), from
//   ORVIK_SEARCH_SEVERAL_FIRST (1 unless set); seed s is 1000 + s, with two
//   faults when s is even and three when it is odd
class SeveralFaults : public SearchUnderLineFaults,
                      public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SeveralFaults, InvariantsHoldOverSeeds) {
    FaultCase c = GetParam();
    const uint64_t seeds = EnvNumber("ORVIK_SEARCH_SEVERAL_FAULT_SEEDS", 2);
    for (uint64_t s = EnvNumber("ORVIK_SEARCH_SEVERAL_FIRST", 1); s <= seeds; ++s) {
        c.seed = 1000 + s;
        c.faults = 2 + int(s % 2);
        c.everyKind = true;
        const std::string failed = Search(c);
        EXPECT_TRUE(failed.empty())
            << c.model << " seed " << c.seed << " with " << c.faults << " faults:\n"
            << failed;
    }
}

std::vector<FaultCase> TableModels() {
    std::vector<FaultCase> models;
    for (const FaultCase& c : Models())
        if (std::string_view(c.model).starts_with("id-")) models.push_back(c);
    return models;
}

INSTANTIATE_TEST_SUITE_P(TwoOrThree, SeveralFaults, ::testing::ValuesIn(TableModels()));

// Seeds on which the search once broke an invariant: those of one fault up
// to ФЕЛ-НМ-АД named another instrument before these tests.
class SeedThatFailed : public SearchUnderLineFaults,
                       public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SeedThatFailed, InvariantsHold) {
    const FaultCase& c = GetParam();
    const std::string failed = Search(c);
    EXPECT_TRUE(failed.empty()) << c.model << " seed " << c.seed << ":\n" << failed;
}

INSTANTIATE_TEST_SUITE_P(
    Once, SeedThatFailed,
    ::testing::Values(
        // A byte added behind the identification: taken for ЛОФ-И2 by its clock.
        FaultCase{"tevo42-memory", "ТЕВО-42", 8},
        // A byte of the identification lost: the same.
        FaultCase{"tevo42-live", "ТЕВО-42", 37},
        // The identification spoilt, a byte lost, a byte added: taken for
        // ЛОФ-И by the counters' ladder.
        FaultCase{"donk3-memory", "ДОНК-3", 39}, FaultCase{"donk5-memory", "ДОНК-5", 37},
        FaultCase{"donk52-memory", "ДОНК-5.2", 14},
        // The one-byte count to the first 0x01 sent twice, or behind an echo:
        // taken for КЕБ3.
        FaultCase{"lof-i-memory", "ЛОФ-И", 23}, FaultCase{"id-lof-i", "ЛОФ-И", 16},
        // The clock's answer to 't' a byte short, or its 't' unheard: taken
        // for ЛОФ-И by the counters' ladder.
        FaultCase{"lof-i2-memory", "ЛОФ-И2", 5}, FaultCase{"lof-i2-memory", "ЛОФ-И2", 38},
        // The answer to 0x18 a byte short, or that to 0x16 sent twice: taken
        // for КЕБ3 by the counters' ladder.
        FaultCase{"keb3-150-memory", "КЕБ3-150", 19}, FaultCase{"keb3-150-memory", "КЕБ3-150", 9},
        // The first 'V' unheard: the identification, asked again before 'U',
        // was cut to the length of the depth recorder's name, and the frames
        // followed.
        FaultCase{"id-fel-nm-ad", "ФЕЛ-НМ-АД", 236},
        // The first 'V' unheard: the 'V' asked before 'U' was read behind
        // what was left of the setup sent to the wake-up's 't', and the
        // frames followed.
        FaultCase{"fel-nm-as-memory", "ФЕЛ-НМ-АС", 149},
        // The same with two faults: the identification a byte short, a byte
        // of a frame lost.
        FaultCase{"fel-nm-as-memory", "ФЕЛ-НМ-АС", 37, 2},
        FaultCase{"fel-nm-ad-memory", "ФЕЛ-НМ-АД", 37, 2},
        // Three faults of every kind: a byte placed at a time after the first
        // wake-up lands in the answer to the third, which is not read as the
        // linker's '"' (nor counted as its proof).
        FaultCase{"id-privyazchik", "ПРИВЯЗЧИК", 1091, 3, true}));

}  // namespace
