// The device search on the virtual line, row by row where a table would
// hide what a single run shows: what goes on the wire for one instrument.
#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
