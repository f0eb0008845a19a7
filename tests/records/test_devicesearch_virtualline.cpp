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
