// labels: memory
// Random and truncated dumps never make a converter read past the dump.

#include <gtest/gtest.h>

#include <random>

#include "dump_fixture.h"

using namespace dumptest;

TEST(DumpWalkRandom, RandomAndTruncatedDumpsStayInBounds) {
    std::mt19937 rng(20261214);
    for (DumpFamily f : kFamilies) {
        const Shape& s = ShapeOf(f);
        for (int round = 0; round < 200; ++round) {
            // Random headers (their marker intact) and records, so that the
            // walk meets start headers at every kind of offset.
            std::vector<uint8_t> d;
            const int items = int(rng() % 12);
            for (int i = 0; i < items; ++i) {
                std::vector<uint8_t> item(rng() % 3 == 0 ? s.header : s.record);
                for (auto& b : item) b = uint8_t(rng());
                if (item.size() == s.header) std::fill_n(item.begin(), s.marker, 0x11);
                d.insert(d.end(), item.begin(), item.end());
            }
            const size_t cut = d.empty() ? 0 : rng() % (d.size() + 1);
            for (size_t length : {d.size(), cut}) {
                // An exact copy: any read past its end is caught.
                std::vector<uint8_t> part(d.begin(), d.begin() + long(length));
                for (bool divide : {true, false}) {
                    DumpOptions o;
                    o.divide = divide;
                    size_t samples = 0;
                    for (const DumpRun& r : ParseDump(f, part.data(), part.size(), o))
                        samples += r.samples.size();
                    EXPECT_LE(samples * s.record, length);
                }
            }
        }
    }
    EXPECT_TRUE(ParseDump(DumpFamily::Keb7, nullptr, 100, {}).empty());
}
