// Routes of the device search where one or two faults of the line once made
// it name the wrong instrument, keep a failed search's note from the user,
// or send Modbus frames on to an instrument that answered them with a byte.
// Each row is an instrument, what the line does to which exchange, and what
// the search ends with.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "devsim/guide.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "records/search_fixture.h"

namespace {

using devsim::Fault;
using devsim::FaultKind;

std::vector<uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

// The line's answer in place of the instrument's to the occurrence-th
// exchange of the byte (from 0), whether the instrument answers it or not.
Fault Instead(uint8_t byte, std::vector<uint8_t> bytes, int occurrence = 0) {
    return {
        .kind = FaultKind::Replace, .code = byte, .skip = occurrence, .bytes = bytes, .line = true};
}
Fault Lost(uint8_t byte, int occurrence = 0) {
    return {.kind = FaultKind::NoReply, .code = byte, .skip = occurrence, .line = true};
}

// Seven bytes that are no clock reading (no BCD digits).
const std::vector<uint8_t> kJunk7{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};

// An instrument at another rate than the port's: every byte it is sent
// reaches it as another, and it answers each with bytes no instrument says.
std::unique_ptr<devsim::Model> GarbledLine() {
    auto m = std::make_unique<devsim::Model>("garbled");
    for (int code = 0; code < 256; ++code)
        m->commands[uint8_t(code)] = devsim::Command{
            0, [code](devsim::Model&, std::span<const uint8_t>) {
                return devsim::Reply{{uint8_t(0x80 | code >> 1), 0xFE, uint8_t(code ^ 0x5A)}, 0};
            }};
    return m;
}

// What a search must not change: the memory, and the clears done.
std::string Kept(devsim::Model& m) {
    std::string kept(m.memory.begin(), m.memory.end());
    if (auto* a = dynamic_cast<devsim::ActionModel*>(&m))
        kept += " clears " + std::to_string(a->clearsDone);
    if (auto* b = dynamic_cast<devsim::ByteMemoryModel*>(&m))
        kept += " cleared " + std::to_string(b->cleared);
    return kept;
}

struct RouteCase {
    const char* what;
    const char* profile;  // empty: the garbled line
    std::vector<Fault> faults;
    const char* model;  // nullptr: nothing found
    // The most Modbus identification requests the instrument may hear (-1:
    // not looked at).
    int framesAtMost = -1;
    const char* noteHolds = nullptr;  // a note that holds this text
    int pacingBaud = 0;               // a line this slow
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << (*c.profile ? c.profile : "garbled line") << ", " << c.what;
}

class Route : public SearchTest, public ::testing::WithParamInterface<RouteCase> {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterEveryModel();
    }
};

TEST_P(Route, EndsAsTheEvidenceShows) {
    const RouteCase& c = GetParam();
    devsim::Simulator& sim = *c.profile ? Add(c.profile) : Add(GarbledLine());
    for (const Fault& f : c.faults) sim.AddFault(f);
    if (c.pacingBaud) sim.SetPacing(c.pacingBaud, 10);
    const std::string kept = sim.WithModel(Kept);

    const DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    std::string notes;
    for (const std::string& n : out.notes) notes += n + "\n";
    if (c.model) {
        ASSERT_TRUE(out.found) << notes;
        EXPECT_EQ(out.found->model, c.model) << notes;
    } else {
        EXPECT_FALSE(out.found) << out.found->model;
    }
    if (c.noteHolds) {
        EXPECT_NE(notes.find(c.noteHolds), std::string::npos) << notes;
    }
    if (c.framesAtMost >= 0) {
        EXPECT_LE(ModbusFramesHeard(sim.Received()), size_t(c.framesAtMost));
    }
    // No memory cleared, none changed.
    EXPECT_EQ(sim.WithModel(Kept), kept);
}

INSTANTIATE_TEST_SUITE_P(
    LengthOfOneAnswer, Route,
    ::testing::Values(
        // Seven bytes of junk to the clock's 't', and no answer to 'V': not
        // ЛОФ-И2 unless 't' answers seven bytes again.
        RouteCase{"seven bytes of junk to 't'", "id-veron", {Instead('t', kJunk7)}, "ВЕРОН"},
        RouteCase{"seven bytes of junk to 't'", "id-keb6", {Instead('t', kJunk7)}, "КЕБ6"},
        RouteCase{"seven bytes of junk to 't'", "id-keb3", {Instead('t', kJunk7)}, "КЕБ3"},
        RouteCase{"seven bytes of junk to 't'", "id-lof-i", {Instead('t', kJunk7)}, "ЛОФ-И"},
        RouteCase{"seven bytes of junk to 't'", "id-bih", {Instead('t', kJunk7)}, "БИХ"},
        RouteCase{"seven bytes of junk to 't'",
                  "id-ir-reader",
                  {Instead('t', kJunk7)},
                  "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ"},
        RouteCase{
            "seven bytes of junk to 't'", "id-privyazchik", {Instead('t', kJunk7)}, "ПРИВЯЗЧИК"},
        // The clock's own reading is proof enough on its own: its second 't'
        // lost costs nothing.
        RouteCase{"the second 't' lost", "gauge-clock", {Lost('t', 1)}, "ЛОФ-И2"},
        // Seven bytes of junk to 'U': not the infrared reader unless 'U'
        // answers seven bytes again.
        RouteCase{"seven bytes of junk to 'U'", "id-veron", {Instead('U', kJunk7)}, "ВЕРОН"},
        RouteCase{"seven bytes of junk to 'U'", "id-lof3-s", {Instead('U', kJunk7)}, "ЛОФ3-С"},
        RouteCase{"seven bytes of junk to 'U'", "id-lof3-t", {Instead('U', kJunk7)}, "ЛОФ3-Т"},
        RouteCase{"seven bytes of junk to 'U'", "id-keb7", {Instead('U', kJunk7)}, "КЕБ7"}));

INSTANTIATE_TEST_SUITE_P(
    OneAnswerToV, Route,
    ::testing::Values(
        // One spoilt byte makes another model's text of the same length: a
        // name is taken when two answers agree.
        RouteCase{"'V' answered DONK-3V1", "id-donk-5", {Instead('V', Text("DONK-3V1"))}, "ДОНК-5"},
        RouteCase{"'V' answered DONK-5V2", "id-donk-5", {Instead('V', Text("DONK-5V2"))}, "ДОНК-5"},
        RouteCase{"'V' answered DONK-5V1", "id-donk-3", {Instead('V', Text("DONK-5V1"))}, "ДОНК-3"},
        RouteCase{
            "'V' answered DONK-5V1", "id-donk-5.2", {Instead('V', Text("DONK-5V1"))}, "ДОНК-5.2"},
        RouteCase{"'V' answered PEL32V20", "id-pel-32", {Instead('V', Text("PEL32V20"))}, "ПЕЛ-32"},
        RouteCase{
            "'V' answered PEL32V10", "id-pel-32m", {Instead('V', Text("PEL32V10"))}, "ПЕЛ-32М"},
        // The confirming answer spoilt instead: a third one decides.
        RouteCase{"the second 'V' answered PEL32V10",
                  "id-pel-32m",
                  {Instead('V', Text("PEL32V10"), 1)},
                  "ПЕЛ-32М"}));

INSTANTIATE_TEST_SUITE_P(
    DepthInstruments, Route,
    ::testing::Values(
        // The first wake-up's answer spoilt and the name the recorder was
        // asked after the second one lost: silence is no proof of the linker.
        RouteCase{"the first wake-up answered '!' and the name lost",
                  "depth-recorder",
                  {Instead('t', {'!'}, 1), Lost('V', 1)},
                  "БИХ"},
        RouteCase{"the first wake-up answered '!' and the name lost",
                  "id-bih",
                  {Instead('t', {'!'}, 1), Lost('V', 1)},
                  "БИХ"},
        // A stray '"' to the second wake-up of a port where nothing answers
        // wake-ups: the linker answers the next one too, a stray does not.
        RouteCase{
            "a stray '\"' to the second wake-up", "id-veron", {Instead('t', {'"'}, 2)}, "ВЕРОН"}));

INSTANTIATE_TEST_SUITE_P(
    FramesToASingleByteInstrument, Route,
    ::testing::Values(
        // The defectoscope's answers to both '5' lost: nothing named it,
        // but it answers the other probes with two bytes or more, twice,
        // as no stray and no Modbus tool does: no frame reaches it.
        RouteCase{"its answers to '5' lost",
                  "fel-a-memory",
                  {{.kind = FaultKind::NoReply, .code = uint8_t('5'), .times = 2, .line = true}},
                  nullptr,
                  0,
                  "отвечает прибор, но поиск не опознал его"},
        RouteCase{"an instrument that answers only its memory clear",
                  "defectoscope-clear",
                  {},
                  nullptr,
                  2,
                  "ответил на запрос Modbus одним байтом"}));

INSTANTIATE_TEST_SUITE_P(
    LineAtAnotherRate, Route,
    ::testing::Values(
        // Every answer garbage: the user is told the port answered what no
        // instrument says, and the rates to set.
        RouteCase{"every byte answered with garbage",
                  "",
                  {},
                  nullptr,
                  -1,
                  "на другой скорости. Проверьте скорость: приборы с однобайтовыми командами "
                  "работают на 460800 бод"}));

INSTANTIATE_TEST_SUITE_P(LeftoversOfAnEarlierAnswer, Route,
                         ::testing::Values(
                             // Its first 'V' lost; on a slow line its setup, sent to the
                             // wake-up's 't' and longer than the wake-up reads, is still arriving
                             // when the name is asked: the line is let fall silent first.
                             RouteCase{"the first 'V' lost on a slow line",
                                       "fel-nm-as-memory",
                                       {Lost('V')},
                                       "ФЕЛ-НМ-АС",
                                       -1,
                                       nullptr,
                                       9600}));

// ДИЭЛЬКОМЕТР's identification begins with the 'V' it answers: its two
// answers name it, and are not taken for a line's echo of the command.
TEST_F(SearchTest, IdentificationBeginningWithTheCommandIsNoEcho) {
    devsim::RegisterEveryModel();
    devsim::Simulator& sim = Add("id-vyr");
    const DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "ДИЭЛЬКОМЕТР");
    EXPECT_EQ(sim.Received(), (std::vector<uint8_t>{'V', 'V'}));
    EXPECT_TRUE(out.notes.empty());
}

// An instrument whose first answers to 'V' do not come (busy, or lost with
// no fault of the line), and that answers the other probes as given.
std::unique_ptr<devsim::Model> LateToV(const char* name, std::string_view ident, int silent,
                                       std::map<uint8_t, std::vector<uint8_t>> answers) {
    auto m = std::make_unique<devsim::Model>(name);
    auto asked = std::make_shared<int>(0);
    m->commands['V'] = devsim::Command{
        0, [asked, silent, text = Text(ident)](devsim::Model&, std::span<const uint8_t>) {
            return ++*asked > silent ? devsim::Reply{text, 0} : devsim::Reply{};
        }};
    for (auto& [code, bytes] : answers)
        m->commands[code] = devsim::Command{
            0, [b = bytes](devsim::Model&, std::span<const uint8_t>) { return devsim::Reply{b, 0}; }};
    return m;
}

// A line at another rate whose garbage has a counter's length: every byte
// is answered with two bytes no instrument says in that place.
std::unique_ptr<devsim::Model> GarbledInPairs() {
    auto m = std::make_unique<devsim::Model>("garbled in pairs");
    for (int code = 0; code < 256; ++code)
        m->commands[uint8_t(code)] = devsim::Command{
            0, [code](devsim::Model&, std::span<const uint8_t>) {
                return devsim::Reply{{uint8_t(0x80 | code >> 1), uint8_t(code ^ 0x5A)}, 0};
            }};
    return m;
}

struct EvidenceCase {
    const char* what;
    std::function<std::unique_ptr<devsim::Model>()> instrument;
    std::vector<Fault> faults;
    const char* model;                // nullptr: nothing found
    const char* noteHolds = nullptr;  // a note that holds this text
    const char* noteLacks = nullptr;  // no note holds this text
};

// A name rests on what the instrument said, never on its silences alone
// where an instrument that answers as well fits, nor on one answer's length;
// a frame answered by one byte is asked once more after a 'V'; a Modbus
// tool whose every answer is spoilt is told of.
TEST_F(SearchTest, NamesRestOnEvidenceThatNoSingleFaultForges) {
    devsim::RegisterEveryModel();
    const std::vector<uint8_t> clock{0x30, 0x15, 0x12, 0x00, 0x17, 0x12, 0x26};
    const std::map<uint8_t, std::vector<uint8_t>> ladder{
        {0x01, {0x11}}, {0x07, {1, 2}}, {0x06, {3, 4}}};
    const auto profile = [](const char* name) {
        return [name] { return devsim::MakeModel(name); };
    };
    const EvidenceCase cases[] = {
        {"a ДОНК-3 silent to its first two 'V', answering the counters' ladder",
         [&] { return LateToV("donk-3", "DONK-3V1", 2, ladder); },
         {},
         "ДОНК-3"},
        {"a ДОНК-5.2 silent to its first two 'V', answering the counters' ladder",
         [&] { return LateToV("donk-5.2", "DONK-5V2", 2, ladder); },
         {},
         "ДОНК-5.2"},
        {"a ТЕВО-42 silent to its first two 'V', answering 't' with its clock",
         [&] { return LateToV("tevo-42", "TEVO42V100", 2, {{'t', clock}}); },
         {},
         "ТЕВО-42"},
        {"an instrument that never answers 'V', answering 't' with a clock",
         [&] { return LateToV("clock only", "", 1000, {{'t', clock}}); },
         {},
         "ЛОФ-И2"},
        {"a burst of 24 bytes to the first '5'",
         profile("id-veron"),
         {Instead('5', devsim::Filler(24))},
         "ВЕРОН"},
        {"a burst of 69 bytes to the second '5'",
         profile("id-keb3"),
         {Instead('5', devsim::Filler(69), 1)},
         "КЕБ3"},
        {"two bytes to 0x18 and nine to 0x16 from the line",
         profile("id-lof-i"),
         {Instead(0x18, {1, 2}), Instead(0x16, devsim::Filler(9))},
         "ЛОФ-И"},
        {"one byte in place of the first identification frame's answer",
         profile("id-veron"),
         {{.kind = FaultKind::Replace,
           .code = 0x03,
           .firstRegister = 0x1015,
           .bytes = {0x00},
           .line = true}},
         "ВЕРОН",
         nullptr,
         "одним байтом"},
        {"every answer of a Modbus tool spoilt",
         profile("id-lof3-t"),
         {{.kind = FaultKind::BadCrc, .code = 0x03, .times = -1}},
         nullptr,
         "ни один ответ не пришёл целым"},
    };
    for (const EvidenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        devsim::Simulator& sim = Add(c.instrument());
        for (const Fault& f : c.faults) sim.AddFault(f);
        const std::string kept = sim.WithModel(Kept);
        const DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
        std::string notes;
        for (const std::string& n : out.notes) notes += n + "\n";
        if (c.model) {
            EXPECT_TRUE(out.found) << notes;
            if (out.found) {
                EXPECT_EQ(out.found->model, c.model) << notes;
            }
        } else {
            EXPECT_FALSE(out.found) << out.found->model;
        }
        if (c.noteHolds) {
            EXPECT_NE(notes.find(c.noteHolds), std::string::npos) << notes;
        }
        if (c.noteLacks) {
            EXPECT_EQ(notes.find(c.noteLacks), std::string::npos) << notes;
        }
        EXPECT_EQ(sim.WithModel(Kept), kept);
        Stop(sim);
    }
}

// A line whose every probe drew bytes and named nothing: the user is told
// first that its rate may be wrong, with the rates to set, and then what
// else is known of the port.
TEST_F(SearchTest, LineSpeedIsToldFirstWhereEveryProbeDrewBytes) {
    devsim::Simulator& sim = Add(GarbledInPairs());
    const DeviceSearchOutcome out = SearchDevice(ports_, std::stop_token{}, {});
    EXPECT_FALSE(out.found);
    ASSERT_FALSE(out.notes.empty());
    EXPECT_TRUE(out.notes[0].starts_with("Порт " + sim.SlavePath() +
                                         " отвечает на каждый запрос, но так не отвечает ни "
                                         "один прибор: похоже, прибор или адаптер работает на "
                                         "другой скорости. Проверьте скорость:"))
        << out.notes[0];
    EXPECT_NE(out.notes[0].find("приборы Modbus на 460800 или 1500000 бод"), std::string::npos)
        << out.notes[0];
}

}  // namespace
