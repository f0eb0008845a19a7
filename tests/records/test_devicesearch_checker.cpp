// The search tables' checker (search_fault_table.h) against searches broken
// on purpose: each breach planted in a row must fail it, and the only wrong
// name it forgives is one that two faults of two answers can forge.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/search_fault_table.h"

namespace {

using namespace searchtable;
using devsim::LineFaultKind;
using devsim::LineMoment;

SearchInstrument Instrument(const std::string& model) {
    for (const SearchInstrument& i : SearchInstruments())
        if (i.model == model) return i;
    for (const SearchInstrument& i : WholeInstruments())
        if (i.model == model) return i;
    ADD_FAILURE() << "no instrument " << model;
    return {};
}

// The failures a tally of the row reports, with search in the program's place.
int FailuresOf(Tally& tally, const Row& row, const SearchFunction& search) {
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        tally.Run(row, search);
    }
    return failures.size();
}

// The program's search, with what it found renamed.
SearchFunction Renaming(const std::string& name) {
    return [name](Line& line) {
        DeviceSearchOutcome out = RealSearch(line);
        if (out.found) out.found->model = name;
        return out;
    };
}

// Writes bytes at the command format, each followed by a read of its answer.
void Say(Line& line, const std::vector<uint8_t>& bytes) {
    if (!line.IsOpen()) line.Open();
    line.Setup(PortDcbText, 1);
    for (uint8_t b : bytes) {
        line.Write(&b, 1, 100);
        uint8_t answer[32];
        line.Read(answer, sizeof answer, 500);
    }
}

LineFault At(uint64_t exchange, LineFault f) {
    f.exchange = exchange;
    return f;
}

class SearchChecker : public VirtualSearchTest {};

// One fault is never forgiven, whatever its kind or moment; two are only
// when they stand in two answers: on two exchanges, or one of them bringing
// its bytes at a time of its own.
TEST_F(SearchChecker, ForgivesTwoFaultsOfTwoAnswersAndNeverOne) {
    const LineFault lost{.kind = LineFaultKind::LoseByte};
    const LineFault spoilt{.kind = LineFaultKind::SpoilByte};
    const LineFault late{.kind = LineFaultKind::Late, .ms = 300};
    const LineFault timed{
        .kind = LineFaultKind::Placed, .bytes = {0x00}, .moment = LineMoment::AtTime, .ms = 450};
    struct Case {
        const char* what;
        std::vector<LineFault> made;
        bool forgiven;
    };
    const Case cases[] = {
        {"no fault", {}, false},
        {"one byte lost", {lost}, false},
        {"one late answer", {late}, false},
        {"one byte at a time", {timed}, false},
        {"two on one exchange", {At(3, lost), At(3, spoilt)}, false},
        {"two on two exchanges", {At(3, lost), At(4, spoilt)}, true},
        {"a late answer beside another on its exchange", {At(3, late), At(3, spoilt)}, true},
        {"a byte at a time beside another on its exchange", {At(3, lost), At(3, timed)}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ForgesTwoAnswers(c.made), c.forgiven) << c.what;
}

// A wrong name fails a row on a sound line and under one fault, and is
// counted (not failed) under two faults on two answers.
TEST_F(SearchChecker, AWrongNameFailsUnlessTwoAnswersWereForged) {
    const SearchInstrument vyr = Instrument("id-vyr");
    const LineFault spoilV{.kind = LineFaultKind::SpoilByte, .at = 6};
    struct Case {
        const char* what;
        std::vector<LineFault> faults;
        int failures;
        size_t forgiven;
    };
    const Case cases[] = {
        {"no fault", {}, 1, 0},
        {"one fault", {At(0, spoilV)}, 1, 0},
        {"two faults on two exchanges", {At(0, spoilV), At(1, spoilV)}, 0, 1},
    };
    for (const Case& c : cases) {
        Tally tally;
        const Row row{vyr, devsim::ClearStart::Idle, devsim::Listening::Deaf, c.faults};
        EXPECT_EQ(FailuresOf(tally, row, Renaming("ГОЗ")), c.failures) << c.what;
        EXPECT_EQ(tally.limit.size(), c.forgiven) << c.what;
        EXPECT_EQ(tally.found, 0u) << c.what;
    }
    // The program's own search passes the same rows.
    Tally sound;
    EXPECT_EQ(
        FailuresOf(sound, {vyr, devsim::ClearStart::Idle, devsim::Listening::Deaf, {}}, RealSearch),
        0);
    EXPECT_EQ(sound.found, 1u);
}

// Each invariant but the name, broken by a search on a sound line, is told
// by its own words.
TEST_F(SearchChecker, EachBreachPlantedInARowIsTold) {
    struct Case {
        const char* what;
        const char* model;
        devsim::ClearStart start;
        SearchFunction search;
        const char* told;
    };
    const Case cases[] = {
        {"nothing asked", "id-vyr", devsim::ClearStart::Idle,
         [](Line&) { return DeviceSearchOutcome{}; }, "no fault, and the search asked nothing"},
        {"not found on a sound line", "id-vyr", devsim::ClearStart::Idle,
         [](Line& line) {
             Say(line, {'V'});
             return DeviceSearchOutcome{};
         },
         "no fault, and not found as"},
        {"a frame after the name", "id-vyr", devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {0x01, 0x03, 0x10, 0x15, 0x00, 0x10, 0x51, 0x02});
             return out;
         },
         "a Modbus request after it proved itself"},
        {"a clear's first half left", "defectoscope-clear", devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {0x02});
             return out;
         },
         "left armed for a clear's second byte"},
        {"a clear done", "defectoscope-clear", devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {0x02, 0x02});
             return out;
         },
         "its memory changed"},
        {"a number written untold", "keb3-150-memory", devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {20, 99});
             return out;
         },
         "its memory changed"},
        {"the schedule written untold", "keb3-memory", devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             std::vector<uint8_t> counts(25, 1);
             counts[0] = 8;
             Say(line, counts);
             return out;
         },
         "its memory changed"},
        {"a write told where none was made", "keb3-memory", devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             out.notes.push_back(std::string("… ") + kWriteTold);
             return out;
         },
         "no fault, and told of a write"},
        {"the flowmeter's memory cleared besides its marker", "flowmeter-memory",
         devsim::ClearStart::Idle,
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {23, 7, 7, 2, 2});
             return out;
         },
         "its memory changed"},
    };
    for (const Case& c : cases) {
        const Row row{Instrument(c.model), c.start, devsim::Listening::Deaf, {}};
        const Ran ran = RunRow(row, false, c.search);
        std::string broken;
        for (const std::string& b : ran.broken) broken += b + "\n";
        EXPECT_NE(broken.find(c.told), std::string::npos) << c.what << ":\n" << broken;
        EXPECT_TRUE(RunRow(row).broken.empty()) << c.what << ": the program's own search";
    }
}

// A write told to the engineer, and the flowmeter's marker written untold
// (a write that answers nothing, the README's class), break nothing.
TEST_F(SearchChecker, AToldWriteAndTheFlowmetersMarkerAreForgiven) {
    struct Case {
        const char* what;
        const char* model;
        SearchFunction search;
    };
    const Case cases[] = {
        {"a number written and told", "keb3-150-memory",
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {20, 99});
             out.notes.push_back(std::string("… ") + kWriteTold);
             return out;
         }},
        {"the flowmeter's marker written untold", "flowmeter-memory",
         [](Line& line) {
             DeviceSearchOutcome out = RealSearch(line);
             Say(line, {23, 7, 7});
             return out;
         }},
    };
    // A fault the line never meets: the rows count as faulty, so that a
    // word of a write is no false alarm.
    const LineFault none{.kind = devsim::LineFaultKind::Stray, .exchange = 100000, .bytes = {0}};
    for (const Case& c : cases) {
        const Ran ran = RunRow({Instrument(c.model), devsim::ClearStart::Idle,
                                devsim::Listening::Deaf, {none}},
                               false, c.search);
        EXPECT_TRUE(ran.changed) << c.what;
        std::string broken;
        for (const std::string& b : ran.broken) broken += b + "\n";
        EXPECT_EQ(broken, "") << c.what;
    }
}

}  // namespace
