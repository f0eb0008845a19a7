// The device search's table as data: the properties its rows must keep
// whatever is changed in them, checked over the table's graph of states
// (what the interpreter does with a row is tested against the simulator in
// test_devicesearch*.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "records/devicesearchtable.h"

namespace {

using search_table::kSearchTable;
using S = SearchState;
using C = Came;

std::string Where(const SearchRow& r) {
    std::ostringstream out;
    out << "state " << int(r.state) << ", came " << int(r.came) << " (" << r.proves << ")";
    return out.str();
}

// Evidence one fault of the line cannot forge: given a second time, or
// proving by its content.
bool Twice(Came c) {
    return c == C::NamedAgain || c == C::AwaitedTwice || c == C::Stream24Twice ||
           c == C::Stream69Twice || c == C::Count1Twice || c == C::Count2Twice;
}
bool Content(Came c) {
    return c == C::DepthName || c == C::ClockReading || c == C::ToolNamed ||
           c == C::ToolAnsweredBefore;
}

// The states reached from todo by the rows follow lets through. A round
// comes back to the state that asked it, so a state is reached together
// with the one its round returns to.
std::set<SearchState> ReachedFrom(const std::vector<SearchState>& todo,
                                  bool (*follow)(const SearchRow&) = nullptr) {
    using Node = std::pair<SearchState, SearchState>;  // state, whom a round returns to
    std::set<Node> seen;
    std::vector<Node> left;
    for (SearchState s : todo)
        if (seen.insert({s, S::End}).second) left.push_back({s, S::End});
    while (!left.empty()) {
        const auto [s, caller] = left.back();
        left.pop_back();
        for (const SearchRow& r : kSearchTable) {
            if (r.state != s || (follow && !follow(r))) continue;
            Node next{r.next, caller};
            if (r.next == S::Round && s != S::Round) next = {S::Round, s};
            if (r.next == S::Return) next = {caller, S::End};
            if (seen.insert(next).second) left.push_back(next);
        }
    }
    std::set<SearchState> states;
    for (const Node& n : seen) states.insert(n.first);
    return states;
}

TEST(DeviceSearchTable, EveryStateHasOneRowForAllItCanHear) {
    std::string gaps;
    for (int s = 0; s < kSearchStates; ++s) {
        const auto state = SearchState(s);
        const auto asks = search_table::AsksOf(state);
        for (Came came : search_table::Possible(state))
            for (int a = 0; a < 3; ++a) {
                if (!asks[size_t(a)]) continue;
                const Asked asked = std::array{First, Again, Last}[size_t(a)];
                for (SearchStep candidate : search_table::CandidatesOf(state)) {
                    const int n = search_table::RowsFor(state, came, asked, candidate);
                    if (n != 1 && (candidate != SearchStep::None ||
                                   search_table::CandidatesOf(state)[0] == SearchStep::None))
                        gaps += "state " + std::to_string(s) + ", came " +
                                std::to_string(int(came)) + ", ask " + std::to_string(a) + ": " +
                                std::to_string(n) + " rows\n";
                }
            }
    }
    EXPECT_EQ(gaps, "");
    EXPECT_TRUE(search_table::EveryCaseHasOneRow());
}

// A model is named only by evidence given twice or by an answer whose
// content proves it; a row that leaves a candidate standing rests on such
// evidence too, and the candidate is named only in the states after it,
// where the probes that tell it apart drew silence. Silences alone, or one
// answer's length, never name anybody.
TEST(DeviceSearchTable, AModelIsNamedOnlyByEvidenceGivenTwiceOrByItsContent) {
    std::string wrong;
    std::vector<SearchState> candidateTaken;
    for (const SearchRow& r : kSearchTable) {
        const bool takes = r.next != S::Found && r.step != SearchStep::None;
        if (takes) candidateTaken.push_back(r.next);
        if ((takes || (r.next == S::Found && r.names != Names::Candidate)) && !Twice(r.came) &&
            !Content(r.came))
            wrong += Where(r) + ": names by evidence one fault forges\n";
        if (r.next == S::Found && r.names == Names::Nobody) wrong += Where(r) + ": names nobody\n";
        if (r.next != S::Found && r.names != Names::Nobody)
            wrong += Where(r) + ": a name on a row that names nobody\n";
        if (r.names == Names::Agreed && r.came != C::NamedAgain)
            wrong += Where(r) + ": takes an agreement that did not come\n";
    }
    // The states only a candidate reaches: every way into them, from Name,
    // passes a row that took one.
    const std::set<SearchState> withoutCandidate = ReachedFrom({S::Name}, [](const SearchRow& r) {
        return r.next == S::Found || r.step == SearchStep::None;
    });
    for (const SearchRow& r : kSearchTable)
        if (r.next == S::Found && r.names == Names::Candidate && withoutCandidate.contains(r.state))
            wrong += Where(r) + ": names a candidate that may not have been taken\n";
    EXPECT_EQ(wrong, "");
    EXPECT_FALSE(candidateTaken.empty());
}

// Every state is reached from the first 'V', and from every state a
// verdict is reached: no row leads where the search cannot end.
TEST(DeviceSearchTable, EveryStateIsReachedAndLeadsToAnEnd) {
    const std::set<SearchState> reached = ReachedFrom({S::Name});
    for (int s = 0; s < kSearchStates; ++s)
        EXPECT_TRUE(reached.contains(SearchState(s))) << "state " << s << " is never reached";
    for (int s = 0; s < kSearchStates; ++s) {
        const std::set<SearchState> after = ReachedFrom({SearchState(s)});
        EXPECT_TRUE(after.contains(S::Found) || after.contains(S::End))
            << "state " << s << " never ends";
    }
}

// A state that asks again does so only below its bound; a state without one
// asks again only on evidence its tally ends (a count, the candidate's
// answers to 'V', the Modbus rows).
TEST(DeviceSearchTable, NoStateAsksPastItsBound) {
    const std::set<Came> tallied{C::CountOnce, C::CountsDiffer, C::Spoke, C::Silent,
                                 C::RateRefused, C::RateAnsweredBefore};
    for (const SearchRow& r : kSearchTable) {
        if (r.next != r.state) continue;
        const int bound = search_table::Bound(r.state);
        if (bound > 0) {
            EXPECT_EQ(r.asked & Last, 0) << Where(r) << ": asks again at its bound";
        } else {
            EXPECT_TRUE(tallied.contains(r.came)) << Where(r) << ": asks again without end";
        }
    }
    // The 0x18 and 0x16 rounds, and a frame's tries, loop through two states.
    for (const SearchRow& r : kSearchTable)
        if ((r.state == S::Table16 && r.next == S::Table18) ||
            (r.state == S::Confirm16 && r.next == S::Confirm18Again)) {
            EXPECT_EQ(r.asked & Last, 0) << Where(r) << ": a round past the bound";
        }
}

// One byte to a frame is no Modbus answer: 'V' follows (it drops a clear's
// first half that the frame's 0x02 may have armed, and names an instrument
// that answers it) and the same frame goes once more; a second single byte
// ends the frames. No frame follows a row that proved a single-byte
// instrument.
TEST(DeviceSearchTable, OneByteToAFrameIsFollowedByVThenTheSameFrameAndASecondEndsTheFrames) {
    for (const SearchRow& r : kSearchTable) {
        if (r.state == S::Frame && r.came == C::OneByte) {
            EXPECT_EQ(r.next, S::FrameV);
            EXPECT_EQ(r.reopen, Reopen::Command);
        }
        if (r.state == S::FrameV && r.next != S::Found && r.next != S::Round) {
            EXPECT_EQ(r.next, S::Frame) << Where(r);
        }
        if (r.state == S::Frame && r.came == C::OneByteAgain) {
            EXPECT_FALSE(ReachedFrom({r.next}).contains(S::Frame))
                << "a frame goes after a second single byte";
        }
        if (r.instrument) {
            EXPECT_FALSE(ReachedFrom({r.next},
                                     [](const SearchRow& row) {
                                         return row.state != S::FramesGate || row.came == C::Proved;
                                     })
                             .contains(S::Frame))
                << Where(r) << ": a frame after a single-byte instrument proved itself";
        }
    }
}

}  // namespace
