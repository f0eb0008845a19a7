// The device search on the virtual line, row by row where a table would
// hide what a single run shows: what goes on the wire for one instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;

class SearchOnVirtualLine : public VirtualSearchTest {};

// The Modbus identification request is the same for every tool: a rate
// asked in its tries is not asked again for the next tool of that rate, and
// a whole answer at a rate is read against each tool of it. КЕБ7, the last
// of the frames, hears the tries at ВЕРОН's and ЛОФ3-С's rate once, and one
// request at its own rate, shared with ЛОФ3-Т and КЕБ6; ЛОФ3-С is named by
// the answer it gave ВЕРОН's request.
TEST_F(SearchOnVirtualLine, AsksTheModbusIdentificationOnceAtEachRate) {
    struct Case {
        const char* model;
        const char* name;
        size_t requests;
    };
    for (const Case& c : {Case{"id-keb7", "КЕБ7", size_t(ModbusTriesFew) + 1},
                          Case{"id-lof3-s", "ЛОФ3-С", 1}, Case{"id-veron", "ВЕРОН", 1}}) {
        std::unique_ptr<devsim::VirtualLine> line =
            devsim::OpenRow({.model = c.model, .lineFormat = PortDcbText});
        ASSERT_TRUE(line) << c.model;
        line->Close();
        const DeviceSearchOutcome out = RealSearch(*line);
        ASSERT_TRUE(out.found) << c.model;
        EXPECT_EQ(out.found->model, c.name);
        EXPECT_EQ(ModbusFramesHeard(line->Received()), c.requests) << c.model;
    }
}

// The depth instruments are woken twice before the linker's own wake-ups,
// and one woken by the second is asked its name once before them: the
// infrared reader, which answers no wake-up, hears two; the linker, which
// answers the second, hears one 'V' between it and the next.
TEST_F(SearchOnVirtualLine, WakesTwiceAndAsksTheNameOnceBeforeTheLinkersWakeUps) {
    struct Case {
        const char* model;
        const char* name;
        size_t wakeUps;  // 'd' sent, the first letter of each wake-up
        std::optional<size_t> namesAfterSecond;  // 'V' between the second wake-up and the next
    };
    for (const Case& c : {Case{"id-ir-reader", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", 2, {}},
                          Case{"id-privyazchik", "ПРИВЯЗЧИК", 3, 1}}) {
        std::unique_ptr<devsim::VirtualLine> line =
            devsim::OpenRow({.model = c.model, .lineFormat = PortDcbText});
        ASSERT_TRUE(line) << c.model;
        line->Close();
        const DeviceSearchOutcome out = RealSearch(*line);
        ASSERT_TRUE(out.found) << c.model;
        EXPECT_EQ(out.found->model, c.name);
        const std::vector<uint8_t> sent = line->Received();
        std::vector<size_t> wakes;
        for (size_t i = 0; i < sent.size(); ++i)
            if (sent[i] == 'd') wakes.push_back(i);
        EXPECT_EQ(wakes.size(), c.wakeUps) << c.model;
        if (c.namesAfterSecond && wakes.size() >= 2) {
            const auto from = sent.begin() + std::ptrdiff_t(wakes[1]);
            const auto to = wakes.size() > 2 ? sent.begin() + std::ptrdiff_t(wakes[2]) : sent.end();
            EXPECT_EQ(size_t(std::count(from, to, uint8_t('V'))), *c.namesAfterSecond) << c.model;
        }
    }
}

}  // namespace

namespace {

using namespace searchtable;

// An instrument that answers the wake-up's 't' with '"' and 'V' with the
// answers given, one a request, then nothing.
std::unique_ptr<devsim::Model> WokenNaming(std::vector<std::string> answers) {
    auto m = std::make_unique<devsim::Model>("woken");
    m->AddFixedReply('t', {'"'});
    auto asked = std::make_shared<size_t>(0);
    m->commands['V'] =
        devsim::Command{0, [answers, asked](devsim::Model&, std::span<const uint8_t>) {
                            const size_t n = (*asked)++;
                            if (n >= answers.size() || answers[n].empty()) return devsim::Reply{};
                            return devsim::Reply{{answers[n].begin(), answers[n].end()}, 0};
                        }};
    return m;
}

// Two answers after the wake-ups naming one model do not name it where the
// last 'V' names another: only two answers naming the same model name it,
// the later one among them.
TEST_F(SearchOnVirtualLine, AModelIsNamedByTheAnswerThatAgreesNotByAnEarlierAgreement) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;  // to 'V', in order
        const char* named;                 // nullptr: nothing
    };
    const Case cases[] = {
        {"the last 'V' names another model once", {"", "VYRV1.0", "VYRV1.0", "GOZV10"}, nullptr},
        {"the last 'V' names another model twice",
         {"", "VYRV1.0", "VYRV1.0", "GOZV10", "GOZV10"},
         "ГОЗ"},
        {"the last 'V' silent", {"", "VYRV1.0", "VYRV1.0"}, "ДИЭЛЬКОМЕТР"},
    };
    for (const Case& c : cases) {
        devsim::VirtualLine line(WokenNaming(c.answers));
        const DeviceSearchOutcome out = RealSearch(line);
        if (c.named) {
            ASSERT_TRUE(out.found) << c.what;
            EXPECT_EQ(out.found->model, c.named) << c.what;
        } else {
            EXPECT_FALSE(out.found) << c.what << ": " << out.found->model;
        }
    }
}

}  // namespace
