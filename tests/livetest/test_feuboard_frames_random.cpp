// labels: memory
// The ':' frame checks under random input: any text of any length is taken
// apart without reading outside it, every record survives its own frame
// bit for bit, and no single changed character of a good reply passes.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "livetest/feuboard.h"

namespace {

TEST(FeuFramesRandom, AnyTextIsCheckedWithinItsBounds) {
    std::mt19937 rng(20261215);
    const std::string alphabet(":0123456789ABCDEFabcdef\r\n\0\xFF", 27);
    for (int i = 0; i < 20000; ++i) {
        // Mostly near the reply lengths, often starting as a reply would.
        const size_t n = std::uniform_int_distribution<size_t>(0, 24)(rng);
        std::string text(n, '\0');
        for (char& c : text) c = rng() % 4 ? alphabet[rng() % alphabet.size()] : char(rng() % 256);
        if (n >= 3 && rng() % 2) text.replace(0, 3, rng() % 2 ? ":01" : ":03");
        // Copied into a buffer of its own size, so that a read past it is caught.
        std::unique_ptr<char[]> exact(new char[n ? n : 1]);
        std::memcpy(exact.get(), text.data(), n);
        const std::string_view view(exact.get(), n);
        const auto count = ParseFeuCountsReply(view);
        const auto record = ParseFeuDacReply(view);
        if (count) {
            EXPECT_EQ(n, 11u);
        }
        if (record) {
            EXPECT_EQ(n, 17u);
        }
        (void)FeuFramePayload(view, "02", size_t(rng() % 30));
    }
}

TEST(FeuFramesRandom, RecordsSurviveTheirFramesAndNoChangedCharacterPasses) {
    std::mt19937 rng(43);
    for (int i = 0; i < 2000; ++i) {
        uint32_t bits = rng();
        float coefficient;
        std::memcpy(&coefficient, &bits, 4);
        const FeuDacRecord record{uint16_t(rng()), coefficient};
        const std::string reply = FeuFrame(kFeuFrameReadDac, FeuDacPayload(record));
        const auto back = ParseFeuDacReply(reply);
        ASSERT_TRUE(back.has_value()) << reply;
        EXPECT_EQ(back->code, record.code);
        EXPECT_EQ(std::memcmp(&back->coefficient, &record.coefficient, 4), 0) << reply;

        std::string spoiled = reply;
        const size_t at = std::uniform_int_distribution<size_t>(0, reply.size() - 1)(rng);
        do spoiled[at] = char(rng() % 256);
        while (spoiled[at] == reply[at]);
        EXPECT_FALSE(ParseFeuDacReply(spoiled).has_value()) << spoiled;
    }
}

}  // namespace
