#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>

#include "base/instruments.h"
#include "common/support.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "link/progresschannel.h"
#include "records/bytememoryread.h"
#include "records/depthrecorderread.h"
#include "records/memoryreadout.h"
#include "records/readerrecordings.h"
#include "records/search_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

constexpr uint32_t kUntouched = 777;

struct IdentCase {
    const char* profile;
    const char* model;
    uint32_t recordSize;  // kUntouched: the type does not fix it
    uint32_t memorySize;
    bool modbus = false;
    int baud = 460800;
    const char* vReply = nullptr;  // replaces the profile's reply to 'V'
    bool anyRate = false;          // the instrument answers at every rate
};

void PrintTo(const IdentCase& c, std::ostream* os) {
    *os << c.profile << (c.vReply ? " with another reply" : "")
        << (c.anyRate ? " at any rate" : "");
}

class Identification : public SearchTest, public ::testing::WithParamInterface<IdentCase> {};

// Each way an instrument identifies itself, on a port of its own with no
// remembered port: the type, the sizes and the line it is taken to use.
TEST_P(Identification, FindsTheInstrumentAndItsSizes) {
    const IdentCase& c = GetParam();
    devsim::Simulator& sim = Add(c.profile);
    if (c.vReply) {
        const std::string r = c.vReply;
        sim.AddFault({.kind = devsim::FaultKind::Replace,
                      .code = uint8_t('V'),
                      .times = -1,
                      .bytes = std::vector<uint8_t>(r.begin(), r.end())});
    }
    if (c.anyRate) sim.WithModel([](devsim::Model& m) { m.lineBaud = 0; });
    DeviceRecordSize = kUntouched;
    DeviceMemorySize = kUntouched;
    PortDcbText = "baud=460800 parity=N data=8 stop=1";

    std::vector<std::string> said;
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{},
                                           [&](const std::string& s, int) { said.push_back(s); });
    ASSERT_TRUE(out.found) << c.profile;
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(out.port, sim.SlavePath());
    EXPECT_EQ(said, std::vector<std::string>{"Поиск прибора на порте " + sim.SlavePath()});
    EXPECT_FALSE(PortHandle.IsOpen());
    // The probes never change the remembered line format.
    EXPECT_EQ(PortDcbText, "baud=460800 parity=N data=8 stop=1");

    PortBaud = 9600;
    const std::string status = TakeOverIdentity(*out.found, out.port);
    EXPECT_EQ(DeviceModelName, c.model);
    EXPECT_EQ(DeviceRecordSize, c.recordSize);
    EXPECT_EQ(DeviceMemorySize, c.memorySize);
    EXPECT_EQ(PortName, sim.SlavePath());
    EXPECT_EQ(PortBaud, c.baud);
    EXPECT_EQ(PortUsbAdapter, c.modbus ? 0 : 1);
    if (c.modbus)
        EXPECT_EQ(status, std::string(c.model) + " №" +
                              std::to_string(devsim::kIdentificationDeviceNumber) + " найден");
    else
        EXPECT_EQ(status, std::string(c.model) + " найден");
}

constexpr uint32_t k2M = 2162688, k17M = 17825792;
INSTANTIATE_TEST_SUITE_P(
    EveryAnswer, Identification,
    ::testing::Values(
        IdentCase{"id-vyr", "ДИЭЛЬКОМЕТР", 8, k2M},
        IdentCase{"id-fel-nm-as", "ФЕЛ-НМ-АС", 152, k17M},
        IdentCase{"id-donk-3", "ДОНК-3", 10, k2M},
        IdentCase{"id-fel-nm-ad", "ФЕЛ-НМ-АД", 0, 35651584}, IdentCase{"id-goz", "ГОЗ", 3, k2M},
        IdentCase{"id-donk-5", "ДОНК-5", 10, k2M}, IdentCase{"id-donk-5.2", "ДОНК-5.2", 0, k2M},
        IdentCase{"id-pel-32", "ПЕЛ-32", 5, k2M}, IdentCase{"id-pel-32m", "ПЕЛ-32М", 5, k2M},
        IdentCase{"id-fel-orp1", "ФЕЛ-ОРП1", 170, k17M}, IdentCase{"id-keb4", "КЕБ4", 8, k2M},
        // Only six characters count: another version letter is still the same tool.
        IdentCase{"id-keb4", "КЕБ4", 8, k2M, false, 460800, "KEB-4V9\x01"},
        IdentCase{"id-tevo-42", "ТЕВО-42", 22, k2M}, IdentCase{"id-hox", "РАСХОДОМЕР", 6, k2M},
        IdentCase{"id-lof-i2", "ЛОФ-И2", 8, k2M}, IdentCase{"id-fel-a", "ФЕЛ-А", 152, k17M},
        IdentCase{"id-fel-orp1-5", "ФЕЛ-ОРП1", 170, k17M},
        IdentCase{"id-keb3-150", "КЕБ3-150", 8, k2M}, IdentCase{"id-lof-i2-t", "ЛОФ-И2", 8, k2M},
        IdentCase{"id-keb3", "КЕБ3", 8, k2M}, IdentCase{"id-lof-i", "ЛОФ-И", 8, k2M},
        IdentCase{"id-bih", "БИХ", kUntouched, kUntouched},
        IdentCase{"id-privyazchik", "ПРИВЯЗЧИК", kUntouched, kUntouched},
        IdentCase{"id-ir-reader", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", kUntouched, kUntouched},
        IdentCase{"id-veron", "ВЕРОН", 128, 17297280, true, 460800},
        IdentCase{"id-veron-stray", "ВЕРОН", 128, 17297280, true, 460800},
        IdentCase{"id-lof3-s", "ЛОФ3-С", 10, 8388608, true, 460800},
        IdentCase{"id-lof3-t", "ЛОФ3-Т", 16, 8388608, true, 1500000},
        // Answering at 460800 too, "LOF3T" is still not taken for "LOF3" and a zero.
        IdentCase{"id-lof3-t", "ЛОФ3-Т", 16, 8388608, true, 1500000, nullptr, true},
        IdentCase{"id-keb6", "КЕБ6", 16, 8650752, true, 1500000},
        IdentCase{"id-keb7", "КЕБ7", 18, 8650752, true, 1500000}));

// Near misses of the 'V' table: the length is exact and the text is compared
// from the first byte.
TEST_F(SearchTest, WrongLengthOrShiftedTextIsNoHit) {
    for (const char* reply : {"PEL32V2", "PEL32V200", " PEL32V2"}) {
        auto model = std::make_unique<devsim::Model>("near-miss");
        model->AddFixedReply('V', std::vector<uint8_t>(reply, reply + std::strlen(reply)));
        devsim::Simulator& sim = Add(std::move(model));
        DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
        EXPECT_FALSE(out.found) << reply << " taken as " << out.found->model;
        EXPECT_FALSE(out.interrupted);
        Stop(sim);
    }
}

TEST_F(SearchTest, RememberedPortThatAnswersIsTheOnlyOneTouched) {
    devsim::Simulator& other = Add("id-keb4");
    devsim::Simulator& remembered = Add("id-pel-32m");
    PortName = remembered.SlavePath();
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "ПЕЛ-32М");
    EXPECT_EQ(out.port, remembered.SlavePath());
    EXPECT_TRUE(other.Received().empty());
    // Its name, and the same name once more to confirm it.
    EXPECT_EQ(remembered.Received(), (std::vector<uint8_t>{'V', 'V'}));
}

TEST_F(SearchTest, SilentRememberedPortThenTheOthersEachOnce) {
    devsim::Simulator& silent = AddSilent();
    devsim::Simulator& found = Add("id-goz");
    PortName = silent.SlavePath();
    std::vector<std::string> said;
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{},
                                           [&](const std::string& s, int) { said.push_back(s); });
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "ГОЗ");
    EXPECT_EQ(said, (std::vector<std::string>{"Поиск прибора на порте " + silent.SlavePath(),
                                              "Поиск прибора на порте " + found.SlavePath()}));
    // The silent port heard the whole ladder (0x01 twice, since one answer
    // proves no count), the wake-ups and Modbus once.
    const std::vector<uint8_t> heard = silent.Received();
    ASSERT_GE(heard.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(heard.begin(), heard.begin() + 14),
              (std::vector<uint8_t>{'V', '5', '5', 0x18, 't', 0x01, 0x01, 'd', 'e', 'p', 't', 'd',
                                    'e', 'p'}));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 'U'), 1);
}

TEST_F(SearchTest, PortThatCannotBeOpenedIsSkipped) {
    devsim::Simulator& sim = Add("id-hox");
    TempDir dir;
    PortName = (dir / "gone-remembered").string();
    std::vector<std::string> said;
    DeviceSearchOutcome out =
        SearchDevice({(dir / "no-such-tty").string(), sim.SlavePath()}, std::stop_token{},
                     [&](const std::string& s, int) { said.push_back(s); });
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "РАСХОДОМЕР");
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(said, std::vector<std::string>{"Поиск прибора на порте " + sim.SlavePath()});
}

// Between probes the search opens the port again by its path. When the path
// has come to lead to another device meanwhile (a link pointed elsewhere; a
// terminal's number given to a new pair is the same case, with the same
// device number), that device is never written to, and the loss is told.
TEST_F(SearchTest, PathLeadingToAnotherDeviceIsNotOpenedAgain) {
    auto model = std::make_unique<devsim::Model>("slow");
    model->AddFixedReply('5', {1});
    devsim::Simulator& first = Add(std::move(model));
    first.AddFault({.kind = devsim::FaultKind::Hold, .code = uint8_t('5')});
    devsim::Simulator& other = Add("id-goz");
    TempDir dir;
    const std::filesystem::path link = dir / "port";
    std::filesystem::create_symlink(first.SlavePath(), link);
    std::jthread repoint([&] {
        // In the probe of '5': the port is open, its next opening is to come.
        EXPECT_TRUE(first.WaitReceived(2, std::chrono::steady_clock::now() + 20s));
        std::filesystem::create_symlink(other.SlavePath(), dir / "next");
        std::filesystem::rename(dir / "next", link);
        first.Release();
    });
    DeviceSearchOutcome out = SearchDevice({link.string()}, std::stop_token{}, {});
    repoint.join();
    EXPECT_FALSE(out.found);
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems[0], "Порт " + link.string() + " не отвечает: устройство отключено");
    EXPECT_TRUE(other.Received().empty());
    EXPECT_FALSE(PortHandle.IsOpen());
}

TEST_F(SearchTest, StopEndsTheSearchWithinOneProbe) {
    // The first port's instrument keeps its answer to '5' back, so the search
    // is waiting in that probe when the stop comes.
    auto model = std::make_unique<devsim::Model>("slow");
    model->AddFixedReply('5', {1});
    devsim::Simulator& first = Add(std::move(model));
    first.AddFault({.kind = devsim::FaultKind::Hold, .code = uint8_t('5'), .times = -1});
    AddSilent();
    AddSilent();
    DeviceSearchTimings.streamReadMs = 300;
    std::stop_source stop;
    std::chrono::steady_clock::time_point stopped{};
    std::jthread stopper([&] {
        // 'V' and then '5': the probe of '5' is waiting.
        EXPECT_TRUE(first.WaitReceived(2, std::chrono::steady_clock::now() + 20s));
        stopped = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    DeviceSearchOutcome out = SearchDevice(ports_, stop.get_token(), {});
    const auto end = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_FALSE(out.found);
    EXPECT_TRUE(out.interrupted);
    // Nothing is asked after the probe that was waiting, here or elsewhere.
    EXPECT_EQ(first.Received(), (std::vector<uint8_t>{'V', '5'}));
    EXPECT_TRUE(sims_[1]->Received().empty());
    EXPECT_TRUE(sims_[2]->Received().empty());
    // That probe ends at its time-out; slack for a busy machine.
    EXPECT_LT(end - stopped, std::chrono::milliseconds(DeviceSearchTimings.streamReadMs) + 2s);
    EXPECT_FALSE(PortHandle.IsOpen());
}

// A byte that proves nothing (a glitch, a cut answer) leaves the search on its
// way to the Modbus probes, which find the tool behind it; what proves a
// single-byte instrument is there keeps every Modbus frame off its port,
// since it would take the frame's bytes for commands.
struct StrayCase {
    const char* what;
    // A ВЕРОН whose line answers the noise stretch that ends in `after`
    // (after skipping as many such stretches) with `stray`.
    uint8_t after = 0;
    int skip = 0;
    std::vector<uint8_t> stray{};
    // Otherwise a single-byte instrument made by this.
    std::function<std::unique_ptr<devsim::Model>()> instrument{};
};

void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.what;
}

class StrayBytes : public SearchTest, public ::testing::WithParamInterface<StrayCase> {};

bool HeardAModbusFrame(const std::vector<uint8_t>& heard) {
    const std::vector<uint8_t> request{0x01, 0x03, 0x10, 0x15};
    return std::search(heard.begin(), heard.end(), request.begin(), request.end()) != heard.end();
}

// The note of a port left with an instrument on it that no answer named.
std::string UnnamedNote(const std::string& port) {
    return "На порте " + port + " отвечает прибор, но поиск не опознал его: ";
}

bool IsUnnamedNote(const std::vector<std::string>& notes, const std::string& port) {
    return notes.size() == 1 && notes[0].starts_with(UnnamedNote(port));
}

TEST_P(StrayBytes, ModbusToolFoundAndProvedInstrumentNeverFramed) {
    const StrayCase& c = GetParam();
    const bool modbus = !c.instrument;
    std::unique_ptr<devsim::Model> model = modbus ? devsim::MakeModel("id-veron") : c.instrument();
    if (modbus) {
        auto left = std::make_shared<int>(c.skip);
        auto done = std::make_shared<bool>(false);
        model->onNoise = [c, left, done](devsim::Model&, std::span<const uint8_t> noise) {
            if (*done || noise.back() != c.after) return devsim::Reply{};
            if ((*left)-- > 0) return devsim::Reply{};
            *done = true;
            return devsim::Reply{c.stray, 0};
        };
    }
    devsim::Simulator& sim = Add(std::move(model));
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    if (modbus) {
        ASSERT_TRUE(out.found);
        EXPECT_EQ(TakeOverIdentity(*out.found, out.port),
                  "ВЕРОН №" + std::to_string(devsim::kIdentificationDeviceNumber) + " найден");
        // The line did answer what it was meant to.
        EXPECT_GE(sim.RepliesSent(), 2u);
    } else {
        EXPECT_FALSE(out.found) << out.found->model;
        EXPECT_FALSE(HeardAModbusFrame(sim.Received()));
    }
}

std::unique_ptr<devsim::Model> Replies(std::map<uint8_t, std::vector<uint8_t>> replies) {
    auto m = std::make_unique<devsim::Model>("single-byte");
    for (auto& [code, reply] : replies) m->AddFixedReply(code, reply);
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    EveryProbe, StrayBytes,
    ::testing::Values(
        StrayCase{"0x00 to the first V", 'V', 0, {0x00}},
        StrayCase{"a byte to the first 5", '5', 0, {0x35}},
        StrayCase{"a byte to 0x18", 0x18, 0, {0x00}},
        StrayCase{"two bytes to 0x18, none to 0x16", 0x18, 0, {0x00, 0x00}},
        StrayCase{"a byte to t", 't', 0, {0xFF}},
        StrayCase{"a quote to the wake-up with another byte", 't', 1, {'"', 0x00}},
        StrayCase{"a byte to U", 'U', 0, {0x00}},
        StrayCase{"an identification cut short", 'V', 0, {'P', 'E', 'L', '3'}},
        StrayCase{"a depth recorder that wakes but does not tell its name",
                  0,
                  0,
                  {},
                  [] {
                      auto m = devsim::MakeActionModel("depth-recorder");
                      m->tellsName = false;
                      return std::unique_ptr<devsim::Model>(std::move(m));
                  }},
        StrayCase{"a counter that answers 0x01 and 0x07 but not 0x06",
                  0,
                  0,
                  {},
                  [] {
                      return Replies({{0x01, {1, 2}}, {0x07, {3, 4}}});
                  }},
        StrayCase{"a gamma tool that answers 0x01 with its voltage",
                  0,
                  0,
                  {},
                  [] {
                      return Replies({{0x01, {200}}});
                  }},
        StrayCase{"a whole identification at another length", 0, 0, {}, [] {
                      return Replies({{'V', {'P', 'E', 'L', '3', '2', 'V', '2', '0', '0'}}});
                  }}));

// Every single-byte probe of the ladder crossed with what the line may return
// to it in place of the instrument's answer: nothing, one stray 0x00 or 0xFF,
// or the byte sent ahead of the answer; and each instrument behind a line
// that echoes every byte. An instrument is named only by an answer that names
// it, and one that proved itself by an answer no stray byte gives hears no
// Modbus frame.
enum class LineAnswer { Silence, Stray00, StrayFF, Echo, Proper, EchoEverything };

struct LadderProbe {
    const char* name;
    uint8_t byte;
    int occurrence;  // the how-manieth time the line carries it (from 0)
};

constexpr LadderProbe kLadder[] = {
    {"the first 'V'", 'V', 0},
    {"the second 'V' (a depth recorder's name, or the one after the frames)", 'V', 1},
    {"the first '5'", '5', 0},
    {"the second '5'", '5', 1},
    {"0x18", 0x18, 0},
    {"0x16", 0x16, 0},
    {"the clock's 't'", 't', 0},
    {"the first wake-up's 't'", 't', 1},
    {"the second wake-up's 't'", 't', 2},
    {"0x01", 0x01, 0},
    {"0x07", 0x07, 0},
    {"0x06", 0x06, 0},
    {"'U'", 'U', 0},
};

// A probe whose answer, lost or given as a stray byte, leaves the instrument
// unnamed; framed: the Modbus frames then reach it (it proved nothing).
struct LostAnswer {
    uint8_t byte;
    int occurrence;
    bool strayToo;  // a stray byte loses it as well as silence does
    bool framed;
};

struct LadderInstrument {
    const char* what;
    const char* profile;
    const char* model;  // the type named when nothing is spoilt
    bool modbus = false;
    std::vector<LostAnswer> lost{};
};

const LadderInstrument kLadderInstruments[] = {
    {"a Modbus tool", "id-veron", "ВЕРОН", true},
    // The counters' ladder: 0x01 (two bytes), 0x07, 0x06. Its 0x01 is asked
    // again, so a stray byte or a lost answer to the first costs nothing; a
    // stray byte to 0x07 or 0x06 has it asked again, and a lost answer to
    // either leaves a proved counter.
    {"a single-byte gauge",
     "keb3-memory",
     "КЕБ3",
     false,
     {{0x07, 0, false, false}, {0x06, 0, false, false}}},
    // Woken at once. Its name lost, or a lost answer to the first wake-up,
    // is made up by the second wake-up, after which it tells its name.
    {"a depth recorder", "depth-recorder", "БИХ", false},
    // 24 bytes to the first '5'; lost, the second '5' draws them again.
    {"a defectoscope", "fel-a-memory", "ФЕЛ-А", false},
};

struct LadderCase {
    const LadderInstrument* instrument;
    const LadderProbe* probe;  // none for Proper and EchoEverything
    LineAnswer answer;
};

void PrintTo(const LadderCase& c, std::ostream* os) {
    static const char* const kAnswers[] = {"silence", "a stray 0x00",      "a stray 0xFF",
                                           "an echo", "the proper answer", "an echo of every byte"};
    *os << c.instrument->what << ", " << kAnswers[int(c.answer)]
        << (c.probe ? std::string(" to ") + c.probe->name : std::string());
}

std::vector<LadderCase> EveryLadderCase() {
    std::vector<LadderCase> cases;
    for (const LadderInstrument& i : kLadderInstruments) {
        cases.push_back({&i, nullptr, LineAnswer::Proper});
        cases.push_back({&i, nullptr, LineAnswer::EchoEverything});
        for (const LadderProbe& p : kLadder)
            for (LineAnswer a :
                 {LineAnswer::Silence, LineAnswer::Stray00, LineAnswer::StrayFF, LineAnswer::Echo})
                cases.push_back({&i, &p, a});
    }
    return cases;
}

class LadderAnswers : public SearchTest, public ::testing::WithParamInterface<LadderCase> {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterByteMemoryModels();
        devsim::RegisterActionModels();
    }
};

TEST_P(LadderAnswers, NamedOnlyByItsAnswerAndProvedInstrumentNeverFramed) {
    const LadderCase& c = GetParam();
    const LadderInstrument& instrument = *c.instrument;
    devsim::Simulator& sim = Add(instrument.profile);
    if (c.answer == LineAnswer::EchoEverything) sim.SetEcho(true);
    if (c.probe) {
        devsim::Fault fault{.kind = devsim::FaultKind::NoReply,
                            .code = c.probe->byte,
                            .skip = c.probe->occurrence,
                            .line = true};
        if (c.answer == LineAnswer::Stray00 || c.answer == LineAnswer::StrayFF) {
            fault.kind = devsim::FaultKind::Replace;
            fault.bytes = {uint8_t(c.answer == LineAnswer::Stray00 ? 0x00 : 0xFF)};
        }
        if (c.answer == LineAnswer::Echo) fault.kind = devsim::FaultKind::Echo;
        sim.AddFault(fault);
    }

    // What the table expects: the instrument's own type unless the answer
    // that names it was lost; behind a line that echoes, a Modbus tool is
    // not understood, and the user is told why.
    bool found = true;
    bool framed = instrument.modbus;
    if (c.probe && c.answer != LineAnswer::Echo)
        for (const LostAnswer& l : instrument.lost)
            if (l.byte == c.probe->byte && l.occurrence == c.probe->occurrence &&
                (c.answer == LineAnswer::Silence || l.strayToo)) {
                found = false;
                framed = l.framed;
            }
    std::vector<std::string> told;
    if (c.answer == LineAnswer::EchoEverything) {
        found = !instrument.modbus;
        told = {"Порт " + sim.SlavePath() + " возвращает всё, что ему послано (эхо линии)"};
    }

    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    if (found) {
        ASSERT_TRUE(out.found);
        EXPECT_EQ(out.found->model, instrument.model);
    } else {
        EXPECT_FALSE(out.found) << out.found->model;
    }
    // A port left with a proved instrument on it that nothing named is told
    // of too.
    if (!found && !framed) {
        EXPECT_TRUE(IsUnnamedNote(out.notes, sim.SlavePath()))
            << (out.notes.empty() ? std::string("nothing said") : out.notes[0]);
    } else if (!found && framed && !instrument.modbus) {
        EXPECT_EQ(out.notes, std::vector<std::string>{RefusedFramesNote(sim.SlavePath())});
    } else {
        EXPECT_EQ(out.notes, told);
    }
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(HeardAModbusFrame(sim.Received()), framed);
    if (framed && !instrument.modbus) {
        EXPECT_EQ(ModbusFramesHeard(sim.Received()), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProbeAndAnswer, LadderAnswers,
                         ::testing::ValuesIn(EveryLadderCase()));

class SimulatedModels : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterByteMemoryModels();
        devsim::RegisterActionModels();
    }
};

// What the line returns to one probe in place of the answer, and what the
// search then finds: a model (not found: none) and whether a Modbus frame
// went out.
struct SpoiltCase {
    const char* what;
    const char* profile;
    std::vector<devsim::Fault> faults;
    const char* model;  // nullptr: nothing found, and the user told why
    bool framed = false;
};

void PrintTo(const SpoiltCase& c, std::ostream* os) {
    *os << c.profile << ", " << c.what;
}

class SpoiltAnswers : public SimulatedModels, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(SpoiltAnswers, NamedOnlyByAnAnswerThatNamesIt) {
    const SpoiltCase& c = GetParam();
    devsim::Simulator& sim = Add(c.profile);
    for (const devsim::Fault& f : c.faults) sim.AddFault(f);
    const DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    if (c.model) {
        ASSERT_TRUE(out.found);
        EXPECT_EQ(out.found->model, c.model);
        EXPECT_TRUE(out.notes.empty()) << out.notes[0];
    } else {
        EXPECT_FALSE(out.found) << out.found->model;
        EXPECT_TRUE(IsUnnamedNote(out.notes, sim.SlavePath()))
            << (out.notes.empty() ? std::string("nothing said") : out.notes[0]);
    }
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(HeardAModbusFrame(sim.Received()), c.framed);
}

using devsim::Fault;
using devsim::FaultKind;

std::vector<uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

// Two bytes in place of the answer to the first 0x01, from the line or a
// one-byte count sent twice: they look like a two-byte count.
Fault JunkTo01() {
    return {.kind = FaultKind::Replace, .code = 0x01, .bytes = {0x00, 0x00}, .line = true};
}
// The instrument's first 'V' unanswered, or answered otherwise.
Fault FirstV(FaultKind kind, std::vector<uint8_t> bytes = {}, size_t keep = 0) {
    return {.kind = kind, .code = uint8_t('V'), .keepBytes = keep, .bytes = bytes, .line = true};
}
// A 'V' after the first: skip counts the ones let through before it that no
// fault listed before this one spoils.
Fault LaterV(FaultKind kind, int skip, std::vector<uint8_t> bytes = {}, size_t keep = 0) {
    Fault f = FirstV(kind, std::move(bytes), keep);
    f.skip = skip;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    CountersLadder, SpoiltAnswers,
    ::testing::Values(
        SpoiltCase{"two bytes of junk to the first 0x01", "id-veron", {JunkTo01()}, "ВЕРОН", true},
        SpoiltCase{"two bytes of junk to the first 0x01", "id-keb7", {JunkTo01()}, "КЕБ7", true},
        SpoiltCase{"two bytes of junk to the first 0x01", "depth-recorder", {JunkTo01()}, "БИХ"},
        SpoiltCase{"two bytes of junk to the first 0x01", "id-bih", {JunkTo01()}, "БИХ"},
        SpoiltCase{
            "two bytes of junk to the first 0x01", "id-privyazchik", {JunkTo01()}, "ПРИВЯЗЧИК"},
        SpoiltCase{"two bytes of junk to the first 0x01", "lof-i-memory", {JunkTo01()}, "ЛОФ-И"},
        SpoiltCase{"two bytes of junk to the first 0x01", "id-lof-i", {JunkTo01()}, "ЛОФ-И"},
        SpoiltCase{"two bytes of junk to the first 0x01", "keb3-memory", {JunkTo01()}, "КЕБ3"},
        SpoiltCase{"the first 0x01 unanswered",
                   "lof-i-memory",
                   {{.kind = FaultKind::NoReply, .code = 0x01}},
                   "ЛОФ-И"}));

INSTANTIATE_TEST_SUITE_P(
    MissedIdentification, SpoiltAnswers,
    ::testing::Values(
        SpoiltCase{
            "the first V unanswered", "donk3-memory", {FirstV(FaultKind::NoReply)}, "ДОНК-3"},
        SpoiltCase{
            "the first V unanswered", "donk5-memory", {FirstV(FaultKind::NoReply)}, "ДОНК-5"},
        SpoiltCase{
            "the first V unanswered", "donk52-memory", {FirstV(FaultKind::NoReply)}, "ДОНК-5.2"},
        SpoiltCase{
            "the first V unanswered", "tevo42-memory", {FirstV(FaultKind::NoReply)}, "ТЕВО-42"},
        SpoiltCase{"the first V answered twice",
                   "tevo42-memory",
                   {FirstV(FaultKind::Replace, Text("TEVO42V100TEVO42V100"))},
                   "ТЕВО-42"},
        // 'V' is asked until three answers were silent before a name is
        // taken by silence: the third answers with the name, and a fourth
        // agrees.
        SpoiltCase{"the first V cut short, the second unanswered",
                   "tevo42-memory",
                   {FirstV(FaultKind::ShortReply, {}, 5), LaterV(FaultKind::NoReply, 0)},
                   "ТЕВО-42"},
        SpoiltCase{"the first V cut short, the second unanswered",
                   "donk5-memory",
                   {FirstV(FaultKind::ShortReply, {}, 5), LaterV(FaultKind::NoReply, 0)},
                   "ДОНК-5"},
        // Those named by a length alone still are, through a stray byte to
        // the second 'V'.
        SpoiltCase{"a stray byte to the second V",
                   "lof-i2-memory",
                   {LaterV(FaultKind::Replace, 1, {0xFF})},
                   "ЛОФ-И2"},
        SpoiltCase{"a stray byte to the first V and the second V echoed",
                   "lof-i-memory",
                   {FirstV(FaultKind::Replace, {0x00}), LaterV(FaultKind::Echo, 0)},
                   "ЛОФ-И"},
        SpoiltCase{"the first V unanswered", "goz-memory", {FirstV(FaultKind::NoReply)}, "ГОЗ"},
        // Its identification, longer than the depth recorder's name, is read
        // whole from the 'V' asked before 'U', and no frame follows.
        SpoiltCase{
            "the first V unanswered", "id-fel-nm-ad", {FirstV(FaultKind::NoReply)}, "ФЕЛ-НМ-АД"},
        // Its answer to the wake-up's 't' (its setup) is longer than the
        // wake-up reads: what is left is not read as the answer to that 'V'.
        SpoiltCase{"the first V cut short",
                   "fel-nm-as-memory",
                   {FirstV(FaultKind::ShortReply, {}, 5)},
                   "ФЕЛ-НМ-АС"},
        SpoiltCase{"the first V and the clock's t unanswered",
                   "tevo42-memory",
                   {FirstV(FaultKind::NoReply), {.kind = FaultKind::NoReply, .code = uint8_t('t')}},
                   "ТЕВО-42"}));

// The counters' ladder answered alike by instruments that the probes before
// it tell apart: КЕБ3-150 as КЕБ3 (0x18 and 0x16), ЛОФ-И2 as ЛОФ-И (the
// clock's 't'). One of those answers lost or spoilt is asked again.
INSTANTIATE_TEST_SUITE_P(
    ProbesBeforeTheLadder, SpoiltAnswers,
    ::testing::Values(
        SpoiltCase{"0x18 unanswered",
                   "keb3-150-memory",
                   {{.kind = FaultKind::NoReply, .code = 0x18}},
                   "КЕБ3-150"},
        SpoiltCase{
            "0x16 answered twice",
            "keb3-150-memory",
            {{.kind = FaultKind::Replace, .code = 0x16, .bytes = Text("KEB3-150 KEB3-150 ")}},
            "КЕБ3-150"},
        SpoiltCase{"the clock's t unanswered",
                   "lof-i2-memory",
                   {{.kind = FaultKind::NoReply, .code = uint8_t('t')}},
                   "ЛОФ-И2"},
        SpoiltCase{"the clock's t cut short",
                   "lof-i2-memory",
                   {{.kind = FaultKind::ShortReply, .code = uint8_t('t'), .keepBytes = 6}},
                   "ЛОФ-И2"},
        // A clock reading asked a third time, and 0x18 with 0x16 once more
        // after the ladder, name them.
        SpoiltCase{"the clock's t cut short and unanswered when asked again",
                   "lof-i2-memory",
                   {{.kind = FaultKind::ShortReply, .code = uint8_t('t'), .keepBytes = 6},
                    {.kind = FaultKind::NoReply, .code = uint8_t('t')}},
                   "ЛОФ-И2"},
        SpoiltCase{"0x18 cut short and unanswered when asked again",
                   "keb3-150-memory",
                   {{.kind = FaultKind::Replace, .code = 0x18, .bytes = {0x31, 0x35, 0x00}},
                    {.kind = FaultKind::NoReply, .code = 0x18}},
                   "КЕБ3-150"}));

// The 'V' after the second wake-up, the second on the line of an instrument
// that answers none of the probes before it.
INSTANTIATE_TEST_SUITE_P(
    SecondWakeUp, SpoiltAnswers,
    ::testing::Values(
        SpoiltCase{"the V echoed", "id-privyazchik", {LaterV(FaultKind::Echo, 1)}, "ПРИВЯЗЧИК"},
        SpoiltCase{"a stray byte to the V",
                   "id-privyazchik",
                   {LaterV(FaultKind::Replace, 1, {0x00})},
                   "ПРИВЯЗЧИК"},
        SpoiltCase{"the V answered by a name of another length",
                   "id-privyazchik",
                   {LaterV(FaultKind::Replace, 1, Text("DEPTH2ab"))},
                   nullptr},
        SpoiltCase{"the V answered by another instrument's name",
                   "id-privyazchik",
                   {LaterV(FaultKind::Replace, 1, Text("GOZV10"))},
                   nullptr},
        SpoiltCase{"the first wake-up unanswered and a byte of the name spoilt",
                   "depth-recorder",
                   {{.kind = FaultKind::NoReply, .code = uint8_t('t'), .skip = 1},
                    LaterV(FaultKind::Replace, 1, Text("DEPTX2a"))},
                   nullptr},
        SpoiltCase{"the first wake-up unanswered and the name cut short",
                   "depth-recorder",
                   {{.kind = FaultKind::NoReply, .code = uint8_t('t'), .skip = 1},
                    LaterV(FaultKind::ShortReply, 1, {}, 5)},
                   nullptr}));

// A new user's first search on a busy machine, the simulator slowed to a
// crawl: the depth recorder's answer to its first wake-up and its name come
// late, at the program's own waits. It is still named by its name, and
// nothing the search sends clears its memory.
TEST_F(SearchTest, DepthRecorderFoundOnASlowLineOfABusyMachine) {
    devsim::RegisterActionModels();
    DeviceSearchTimings = SearchTimings{};
    devsim::Simulator& sim = Add("depth-recorder");
    // 150 baud, 11 bits a byte: the answer to the wake-up's 't' ends 147 ms
    // after the 't' arrived, the name's seven bytes 0.6 s after the 'V'.
    sim.SetPacing(150, 11);
    std::atomic<bool> searched{false};
    std::vector<std::jthread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&searched] {
            while (!searched.load(std::memory_order_relaxed)) {
            }
        });
    const DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    searched = true;
    load.clear();
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "БИХ");
    EXPECT_EQ(sim.WithModel(
                  [](devsim::Model& m) { return static_cast<devsim::ActionModel&>(m).clearsDone; }),
              0);
}

// The depth instruments through the port's own close: no far end waits for
// each wake-up letter to reach the simulator before the port is closed and
// opened again, as none does in the program, so each letter reaches the
// instrument only if the port lets it. Each is searched three times.
TEST_F(SearchTest, DepthInstrumentsFoundThroughThePortsOwnClose) {
    devsim::RegisterActionModels();
    // The other probes meet silence here: short waits for them, the
    // program's own for the wake-up and the name.
    DeviceSearchTimings = SearchTimings{
        .identReadMs = 100, .streamReadMs = 100, .shortReadMs = 100, .readMs = 100};
    ModbusReplyTimeoutMs = 50;
    for (const auto& [profile, model] : {std::pair{"id-bih", "БИХ"},
                                         std::pair{"id-privyazchik", "ПРИВЯЗЧИК"},
                                         std::pair{"depth-recorder", "БИХ"}}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(profile) + ", search " + std::to_string(run));
            devsim::Simulator& sim = Add(profile);
            farEnds_.back()->Detach();
            const DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
            EXPECT_TRUE(out.found);
            if (out.found) {
                EXPECT_EQ(out.found->model, model);
            }
            Stop(sim);
        }
    }
}

// An instrument silent to every probe has heard the Modbus frames, whose last
// byte (0x02 of the CRC) is the first half of a defectoscope's clear: the
// search does not leave that clear waiting for its second half.
TEST_F(SearchTest, SilentInstrumentIsNotLeftHalfwayThroughAClear) {
    devsim::RegisterActionModels();
    devsim::Simulator& sim = Add("defectoscope-clear");
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    EXPECT_FALSE(out.found);
    const std::vector<uint8_t> heard = sim.Received();
    EXPECT_GT(std::count(heard.begin(), heard.end(), 0x02), 0);
    sim.WithModel([](devsim::Model& m) {
        const auto& s = static_cast<devsim::ActionModel&>(m);
        EXPECT_FALSE(s.clearArmed);
        EXPECT_EQ(s.clearsDone, 0);
    });
}

// The 'V' sent after the Modbus probes of a port where nothing answered is
// read as the first one is: an instrument that missed the first names itself.
// One that misses only the first names itself already to the 'V' asked
// after the wake-ups, before any frame.
TEST_F(SearchTest, LastVIsReadAgainstTheIdentifications) {
    devsim::Simulator& sim = Add("id-goz");
    sim.AddFault({.kind = devsim::FaultKind::NoReply, .code = uint8_t('V')});
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "ГОЗ");
    const std::vector<uint8_t> heard = sim.Received();
    EXPECT_FALSE(HeardAModbusFrame(heard));
    EXPECT_EQ(heard.back(), 'V');
}

TEST_F(SearchTest, LastVAfterTheFramesNamesAnInstrumentThatMissedTwo) {
    devsim::Simulator& sim = Add("id-goz");
    sim.AddFault({.kind = devsim::FaultKind::NoReply, .code = uint8_t('V'), .times = 2});
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "ГОЗ");
    const std::vector<uint8_t> heard = sim.Received();
    EXPECT_TRUE(HeardAModbusFrame(heard));
    EXPECT_EQ(heard.back(), 'V');
}

// A depth recorder that heard both wake-ups but whose answers the line lost
// is awake, and takes 'U' for its memory clear: asked its name first, it
// tells it and sleeps, and keeps its memory.
TEST_F(SearchTest, DepthRecorderWhoseWakeUpAnswersWereLostKeepsItsMemory) {
    devsim::RegisterActionModels();
    devsim::Simulator& sim = Add("depth-recorder");
    sim.AddFault({.kind = devsim::FaultKind::NoReply, .code = uint8_t('t'), .skip = 1, .times = 2});
    const std::vector<uint8_t> held = sim.WithModel([](devsim::Model& m) { return m.memory; });
    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "БИХ");
    sim.WithModel([&](devsim::Model& m) {
        const auto& r = static_cast<devsim::ActionModel&>(m);
        EXPECT_EQ(r.clearsDone, 0);
        EXPECT_EQ(r.memory, held);
    });
    EXPECT_FALSE(HeardAModbusFrame(sim.Received()));
}

// What the search sends must never make an instrument clear its memory,
// set its depth or take a new table: after a search, found or not, the
// memory read out is the memory the instrument held.
struct ReadAfterSearchCase {
    const char* profile;
    const char* model;
    bool identified;  // the search names it; otherwise the user chooses the type
    // A depth recorder that answers its wake-up but does not tell its name:
    // it takes the search's next bytes for its command.
    bool nameless = false;
};

void PrintTo(const ReadAfterSearchCase& c, std::ostream* os) {
    *os << c.profile << (c.nameless ? " that does not tell its name" : "");
}

class ReadAfterSearch : public SearchTest,
                        public ::testing::WithParamInterface<ReadAfterSearchCase> {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterByteMemoryModels();
        devsim::RegisterActionModels();
    }
    testsupport::Restore<int> showMs_{ByteReadStatusShowMs, 0};
};

TEST_P(ReadAfterSearch, MemoryReadIsTheMemoryHeld) {
    const ReadAfterSearchCase& c = GetParam();
    devsim::Simulator& sim = Add(c.profile);
    if (c.nameless)
        sim.WithModel(
            [](devsim::Model& m) { static_cast<devsim::ActionModel&>(m).tellsName = false; });
    const std::vector<uint8_t> held = sim.WithModel([](devsim::Model& m) { return m.memory; });
    auto table = [&] {
        return sim.WithModel([](devsim::Model& m) {
            auto* bytes = dynamic_cast<devsim::ByteMemoryModel*>(&m);
            return bytes ? std::optional(bytes->calibrationTable) : std::nullopt;
        });
    };
    const auto tableHeld = table();

    DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    if (c.identified) {
        ASSERT_TRUE(out.found);
        EXPECT_EQ(out.found->model, c.model);
        TakeOverIdentity(*out.found, out.port);
    } else {
        EXPECT_FALSE(out.found) << out.found->model;
        DeviceModelName = c.model;
        PortName = sim.SlavePath();
    }

    const Instrument& row = *FindInstrument(c.model);
    ProgressChannel progress;
    std::vector<uint8_t> dump;
    bool complete = false;
    if (const ReadoutProfile* readout = FindReadoutProfile(c.model)) {
        ASSERT_TRUE(OpenReadoutPort(*readout));
        const MemoryReadout r = ReadInstrumentMemory(*readout);
        ClosePortAfterReadout();
        dump = r.dump;
        complete = r.IsComplete();
    } else if (row.memoryRead == MemoryRead::DepthRecorder) {
        dump.assign(kDepthRecorderMemoryBytes, 0);
        complete = ReadDepthRecorderMemory(dump, 1, progress).stage == DepthReadStage::Complete;
    } else if (row.memoryRead == MemoryRead::Reader) {
        dump.assign(kReaderMemoryBytes, 0);
        complete = ReadReaderMemory(dump, 1, progress).stage == ByteReadStage::Complete;
    } else {
        const Instrument& read = *FindByteMemoryRow(c.model);
        dump.assign(*read.memorySize, 0);
        complete = ReadByteMemory(read, dump, 1, progress).stage == ByteReadStage::Complete;
    }
    EXPECT_TRUE(complete);
    ASSERT_GE(dump.size(), held.size());
    EXPECT_TRUE(std::equal(held.begin(), held.end(), dump.begin()))
        << "the memory read is not the memory held";
    EXPECT_EQ(table(), tableHeld) << "the calibration table changed";
}

INSTANTIATE_TEST_SUITE_P(
    EverySingleByteInstrument, ReadAfterSearch,
    ::testing::Values(ReadAfterSearchCase{"depth-recorder", "БИХ", true},
                      ReadAfterSearchCase{"depth-recorder", "БИХ", false, true},
                      ReadAfterSearchCase{"goz-memory", "ГОЗ", true},
                      ReadAfterSearchCase{"keb4-memory", "КЕБ4", true},
                      ReadAfterSearchCase{"keb3-memory", "КЕБ3", true},
                      ReadAfterSearchCase{"keb3-150-memory", "КЕБ3-150", true},
                      ReadAfterSearchCase{"lof-i-memory", "ЛОФ-И", true},
                      ReadAfterSearchCase{"lof-i2-memory", "ЛОФ-И2", true},
                      ReadAfterSearchCase{"donk5-memory", "ДОНК-5", true},
                      ReadAfterSearchCase{"donk3-memory", "ДОНК-3", true},
                      ReadAfterSearchCase{"donk52-memory", "ДОНК-5.2", true},
                      ReadAfterSearchCase{"pel32-memory", "ПЕЛ-32", true},
                      ReadAfterSearchCase{"pel32m-memory", "ПЕЛ-32М", true},
                      ReadAfterSearchCase{"gk-memory", "ГК", false},
                      ReadAfterSearchCase{"tevo42-memory", "ТЕВО-42", true},
                      ReadAfterSearchCase{"flowmeter-memory", "РАСХОДОМЕР", true},
                      ReadAfterSearchCase{"fel-a-memory", "ФЕЛ-А", true},
                      ReadAfterSearchCase{"fel-nm-as-memory", "ФЕЛ-НМ-АС", true},
                      ReadAfterSearchCase{"fel-orp1-memory", "ФЕЛ-ОРП1", true},
                      ReadAfterSearchCase{"fel-nm-ad-memory", "ФЕЛ-НМ-АД", true},
                      ReadAfterSearchCase{"ir-reader-memory", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", true},
                      ReadAfterSearchCase{"dielectric-actions", "ДИЭЛЬКОМЕТР", false}));

}  // namespace
