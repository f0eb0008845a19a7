// What the device search tells of a port where something answered and
// nothing was named, on the virtual line: a whole Modbus identification no
// instrument gives, or given at another rate than its tool's; single-byte
// probes at another rate than the instruments'; and otherwise the first
// answer heard. An instrument that spoke twice to 't', 0x01 or 'U' gets no
// Modbus frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devsim/identification.h"
#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

std::vector<uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

// A Modbus tool at a rate that gives the identification text.
std::unique_ptr<devsim::Model> Tool(std::string_view text, int baud) {
    auto m = std::make_unique<devsim::Model>("tool");
    m->modbus = true;
    m->lineBaud = baud;
    std::vector<uint8_t> registers = Text(text);
    registers.resize(32, 0);
    m->registers.DefineBytes(0x1015, registers);
    m->registers.Define(0x0001, 1, 7);
    return m;
}

// A single-byte instrument giving fixed answers, at any rate or at one.
std::unique_ptr<devsim::Model> Answering(std::map<uint8_t, std::vector<uint8_t>> replies,
                                         int baud = 0) {
    auto m = std::make_unique<devsim::Model>("answering");
    for (const auto& [code, reply] : replies) m->AddFixedReply(code, reply);
    m->lineBaud = baud;
    return m;
}

std::string Joined(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& n : notes) text += n + "\n";
    return text;
}

class SearchNotes : public VirtualSearchTest {};

TEST_F(SearchNotes, ANotFoundAfterAnAnswerSaysWhatCame) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<devsim::Model>()> model;
        const char* lineFormat;          // the single-byte probes' format
        std::vector<std::string> holds;  // texts the notes hold
    };
    const Case cases[] = {
        {"a Modbus text no instrument gives",
         [] { return Tool("VERON_V2", 460800); },
         "baud=460800 parity=N data=8 stop=1",
         {"на 460800 бод назвал себя «VERON_V2», а так не называет себя ни один прибор"}},
        {"another one at the other rate",
         [] { return Tool("KEB8_V1", 1500000); },
         "baud=460800 parity=N data=8 stop=1",
         {"на 1500000 бод назвал себя «KEB8_V1», а так не называет себя ни один прибор"}},
        {"a tool's text at another rate than its tool's",
         [] { return Tool("KEB6_V1.0", 460800); },
         "baud=460800 parity=N data=8 stop=1",
         {"на 460800 бод назвал себя «KEB6_V1.0», как называет себя КЕБ6, но КЕБ6 работает на "
          "1500000 бод"}},
        {"single-byte probes at another rate",
         [] {
             return Answering({{'V', Text("DONK-3V1")}}, 460800);
         },
         "baud=9600 parity=N data=8 stop=1",
         {"Однобайтовые запросы шли на порт virtual на 9600 бод", "работают на 460800 бод"}},
        {"an answer of no instrument's length",
         [] {
             return Answering({{'5', Text("abcdefghij")}});
         },
         "baud=460800 parity=N data=8 stop=1",
         {"приходят ответы, но ни один не назвал прибор: на «5» пришло «abcdefghij»"}},
        {"an answer of a byte that is no letter",
         [] {
             return Answering({{0x18, Text("xyz")}});
         },
         "baud=460800 parity=N data=8 stop=1",
         {"на 0x18 пришло «xyz»"}},
    };
    for (const Case& c : cases) {
        PortDcbText = c.lineFormat;
        devsim::VirtualLine line(c.model());
        const DeviceSearchOutcome out = RealSearch(line);
        EXPECT_FALSE(out.found) << c.what << ": " << out.found->model;
        const std::string notes = Joined(out.notes);
        for (const std::string& h : c.holds)
            EXPECT_NE(notes.find(h), std::string::npos) << c.what << ":\n" << notes;
    }
}

// Nothing is told of a silent port, nor of one where an instrument was named.
TEST_F(SearchNotes, NothingIsToldOfASilentPortOrOfAFoundOne) {
    devsim::VirtualLine silent(std::make_unique<devsim::Model>("silent"));
    EXPECT_EQ(Joined(RealSearch(silent).notes), "");
    devsim::VirtualLine found("id-keb6");
    const DeviceSearchOutcome out = RealSearch(found);
    ASSERT_TRUE(out.found);
    EXPECT_EQ(out.found->model, "КЕБ6");
    EXPECT_EQ(Joined(out.notes), "");
}

// Two answers of two bytes or more to 't', 0x01 or 'U' are an instrument's:
// no frame goes to it, and the port is told of as one an instrument
// answered unnamed.
TEST_F(SearchNotes, AnInstrumentThatSpokeTwiceToAProbeGetsNoFrame) {
    const uint8_t probes[] = {'t', 0x01, 'U'};
    for (uint8_t probe : probes) {
        devsim::VirtualLine line(Answering({{probe, Text("abc")}}));
        const DeviceSearchOutcome out = RealSearch(line);
        EXPECT_FALSE(out.found) << probe;
        EXPECT_EQ(ModbusFramesHeard(line.Received()), 0u) << probe;
        EXPECT_NE(Joined(out.notes).find("отвечает прибор, но поиск не опознал его"),
                  std::string::npos)
            << probe << ":\n"
            << Joined(out.notes);
    }
}

}  // namespace
