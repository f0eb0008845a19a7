// labels: memory
// Random and truncated dumps never make a converter read past the dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "base/calibrationimage.h"
#include "dump_fixture.h"
#include "records/dielectricdump.h"
#include "records/verondump.h"
#include "veron_fixture.h"

using namespace dumptest;

TEST(DumpWalkRandom, RandomAndTruncatedDumpsStayInBounds) {
    // The generator is seeded with a constant, so a failing round comes back on every run. All
    // families draw from it in turn, so one more draw anywhere changes every dump after it.
    std::mt19937 rng(20261214);
    for (DumpFamily f : kFamilies) {
        const Shape& s = ShapeOf(f);
        for (int round = 0; round < 200; ++round) {
            // Random headers (their marker intact) and records, so that the
            // walk meets start headers at every kind of offset.
            std::vector<uint8_t> d;
            // Zero items is a wanted case: the walk then gets an empty dump.
            const int items = int(rng() % 12);
            for (int i = 0; i < items; ++i) {
                std::vector<uint8_t> item(rng() % 3 == 0 ? s.header : s.record);
                for (auto& b : item) b = uint8_t(rng());
                // An item is told to be a header by its size alone. Only its first s.marker bytes
                // are fixed; the fields after them stay random.
                if (item.size() == s.header) std::fill_n(item.begin(), s.marker, 0x11);
                d.insert(d.end(), item.begin(), item.end());
            }
            // The remainder is taken of size + 1, so the cut runs from 0 to the whole dump and may
            // split a marker or a record.
            const size_t cut = d.empty() ? 0 : rng() % (d.size() + 1);
            for (size_t length : {d.size(), cut}) {
                // An exact copy: any read past its end is caught.
                std::vector<uint8_t> part(d.begin(), d.begin() + long(length));
                for (bool divide : {true, false}) {
                    DumpOptions o;
                    o.divide = divide;
                    size_t samples = 0;
                    for (const DumpRun& r : ParseDump(f, part, o))
                        samples += r.samples.size();
                    // Each sample must have a whole record of its own: three and a half records
                    // allow three samples at most. Header bytes are not taken off, so the bound is
                    // loose.
                    EXPECT_LE(samples * s.record, length);
                }
            }
        }
    }
    EXPECT_TRUE(ParseDump(DumpFamily::Keb7, {}, {}).empty());
}

TEST(DumpWalkRandom, VeronDumpsAndImagesStayInBounds) {
    std::mt19937 rng(20261215);
    auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> b(n);
        for (auto& x : b) x = uint8_t(rng());
        return b;
    };
    for (int round = 0; round < 300; ++round) {
        // Images thick with tags and blanks, so that points meet the end.
        std::vector<uint8_t> image = randomBytes(rng() % 1100);
        static const char kTags[] = "TtAaGgDdFfEe    ";
        // About half the bytes are replaced. The - 1 leaves out the string's closing zero, so the
        // draw is from 16 characters, four of them blanks.
        for (auto& b : image)
            if (rng() % 2) b = uint8_t(kTags[rng() % (sizeof kTags - 1)]);
        const VeronCalibration c = ParseCalibrationImage(image.data(), image.size());
        for (const PressureTable& t : c.pressure) EXPECT_TRUE(std::isfinite(t.Key));

        std::vector<uint8_t> d;
        const int items = int(rng() % 10);
        for (int i = 0; i < items; ++i) {
            if (rng() % 3 == 0)
                verontest::AppendHeader(d, uint16_t(rng()));
            else {
                const std::vector<uint8_t> r = randomBytes(kVeronItemBytes);
                d.insert(d.end(), r.begin(), r.end());
            }
        }
        const size_t cut = d.empty() ? 0 : rng() % (d.size() + 1);
        for (size_t length : {d.size(), cut}) {
            std::vector<uint8_t> part(d.begin(), d.begin() + long(length));
            for (bool divide : {true, false}) {
                DumpOptions o;
                o.divide = divide;
                size_t samples = 0;
                for (const VeronRun& r : ParseVeronDump(part, c, o).runs)
                    samples += r.samples.size();
                // One item is counted besides the samples. With no samples the left side is still
                // one item, which a short or empty part could not cover, hence the floor of 128.
                EXPECT_LE((samples + 1) * kVeronItemBytes, std::max<size_t>(length, 128));
            }
            // Odd rounds convert with the table parsed from the random image, even rounds with
            // none.
            const std::vector<DielectricSample> s = ParseDielectricDump(part, round % 2 ? std::optional(c.dielectric) : std::nullopt);
            // Four bytes are counted besides four per sample: 11 bytes allow one sample, since two
            // would need 12. The floor of 4 lets an empty part pass with none.
            EXPECT_LE(4 + 4 * s.size(), std::max<size_t>(length, 4));
        }
    }
}
