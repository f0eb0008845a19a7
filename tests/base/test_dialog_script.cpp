// The shared steps that play the user at the number dialogs: a step given
// no hint still checks the one the input should show, so an input that
// shows another value's hint fails the test that drives it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

#include "base/numberdialog.h"
#include "common/dialog_script.h"

namespace {

TEST(NumberStep, ChecksTheHintOfTheValueAsked) {
    struct Case {
        const char* caption;
        const char* shown;
        bool right;
    };
    const Case cases[] = {
        {"Эталонное давление 1", kPressureHint, true},
        {"Верхний предел измерения", kPressureHint, true},
        {"Верхний предел давления", kPressureHint, true},
        {"Эталонная температура", kValueHint, true},
        // A temperature input given the pressure's unit, and a pressure
        // input that names none.
        {"Эталонная температура", kPressureHint, false},
        {"Эталонное давление 1", kValueHint, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " / " + c.shown);
        std::optional<float> typed;
        const auto ask = [&] {
            DialogScript script({Number(c.caption, "5")});
            typed = AskValue(nullptr, c.caption, c.shown);
        };
        if (c.right)
            ask();
        else
            EXPECT_NONFATAL_FAILURE(ask(), c.caption);
        EXPECT_EQ(typed, 5.0f);
    }
}

}  // namespace
