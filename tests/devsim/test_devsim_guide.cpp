// The simulator's guide: every model it serves has its row, so that
// "./run.sh --simulator list" and the README name each, and no row names a
// model the simulator does not serve.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/support.h"
#include "devsim/guide.h"
#include "devsim/model.h"

namespace {

TEST(DevsimGuide, EveryModelHasOneRowAndEveryRowAModel) {
    devsim::RegisterEveryModel();
    std::map<std::string, int> rows;
    for (const devsim::GuideEntry& e : devsim::Guide()) {
        ++rows[e.model];
        EXPECT_NE(std::string(e.press), "") << e.model;
        // A type to choose in the list is a type.
        if (e.chosen) {
            EXPECT_NE(std::string(e.instrument), "") << e.model;
        }
    }
    std::set<std::string> served;
    for (const std::string& name : devsim::ModelNames()) {
        served.insert(name);
        EXPECT_EQ(rows[name], 1) << name << " has no row, or more than one, in the guide";
    }
    for (const auto& [name, count] : rows)
        EXPECT_TRUE(served.count(name)) << name << " is in the guide but not served";
}

// The README's list of the simulator's models names every one of them.
TEST(DevsimGuide, TheReadmeNamesEveryModel) {
    std::ifstream in(std::string(ORVIK_FIXTURES) + "/../../README.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    for (const devsim::GuideEntry& e : devsim::Guide())
        EXPECT_NE(readme.find("`" + std::string(e.model) + "`"), std::string::npos) << e.model;
}

}  // namespace
