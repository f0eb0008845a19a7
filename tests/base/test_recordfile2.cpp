// The "Version2.0" record file: its bytes for each layout, the way back
// through the parser, and the damaged files the parser refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/recordfile2.h"
#include "common/support.h"
#include "grafon/cp1251.h"

namespace {

// Reads four bytes least significant first. Each byte is widened before its shift, since a top
// byte of 0x80 or more would not fit a signed int. Nothing checks the bounds, so at + 3 must lie
// inside f.
uint32_t U32At(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
           uint32_t(f[at + 3]) << 24;
}

// Byte i is seed + 7i modulo 256. As 7 is odd, any 256 bytes in a row all differ, so a dump
// shifted by a few bytes cannot compare equal.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

// Each array starts from its own number (0, 10, 100, 200), so a block written in another's place
// shows up as wrong values. The information text stays unset; tests that need an excerpt fill it
// in afterwards.
Version2Head HeadOf(const std::string& model) {
    Version2Head h;
    h.model = model;
    h.time = 0x5F5E1234;
    for (size_t i = 0; i < h.calibration.size(); ++i) h.calibration[i] = uint8_t(i);
    for (size_t i = 0; i < h.periods.size(); ++i) h.periods[i] = uint8_t(10 + i);
    for (size_t i = 0; i < h.counts.size(); ++i) h.counts[i] = uint8_t(100 + i);
    h.extra = 0xE7;
    for (size_t i = 0; i < h.setup.size(); ++i) h.setup[i] = uint8_t(200 + i);
    h.pulseStep = 0.1f;
    return h;
}

// The result gives the dump as an offset and a length, so a test that checks dump bytes must keep
// the parsed vector.
Version2Parse Parse(const std::vector<uint8_t>& f) {
    return ParseVersion2Record(f);
}

TEST(Version2Record, GozFileByteForByte) {
    const Version2Head head = HeadOf("ГОЗ");
    const std::vector<uint8_t> dump = Pattern(6000, 3);
    const std::vector<uint8_t> f = BuildVersion2Record(head, dump).value();
    // Stops the test on a wrong size, because the checks below index up to the last byte without
    // looking at the length.
    ASSERT_EQ(f.size(), 6328u);
    EXPECT_EQ(std::memcmp(f.data(), "Version2.0\0", 11), 0);
    EXPECT_EQ(std::string(f.begin() + 11, f.begin() + 15), grafon::ToCp1251("ГОЗ") + '\0');
    EXPECT_EQ(f[15], 0);  // the empty information text
    // Offsets of the length words, each followed by its block: 11 signature bytes, 4 of name and 1
    // of empty text put the first word at 16. Then 16 + 4 + 4 = 24, 24 + 4 + 256 = 284, 284 + 4 +
    // 8 = 296 and 296 + 4 + 24 = 324, so the dump starts at 328.
    const std::pair<size_t, uint32_t> words[] = {
        {16, 4}, {24, 256}, {284, 8}, {296, 24}, {324, 6000}};
    for (auto [at, length] : words) EXPECT_EQ(U32At(f, at), length) << at;
    EXPECT_EQ(U32At(f, 20), head.time);
    EXPECT_EQ(f[28 + 255], 255);
    EXPECT_EQ(f[288 + 7], 17);
    EXPECT_EQ(f[300 + 23], 123);
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), f.begin() + 328));

    const Version2Parse p = Parse(f);
    ASSERT_EQ(p.status, Version2Parse::Status::Read) << p.error;
    EXPECT_EQ(p.head.model, "ГОЗ");
    EXPECT_EQ(p.head.time, head.time);
    EXPECT_EQ(p.head.calibration, head.calibration);
    EXPECT_EQ(p.head.periods, head.periods);
    // This layout stores a 24-byte counts block, so only the first 24 counts can come back.
    EXPECT_TRUE(std::equal(p.head.counts.begin(), p.head.counts.begin() + 24, head.counts.begin()));
    EXPECT_EQ(p.dumpOffset, 328u);
    EXPECT_EQ(p.dumpLength, 6000u);
    EXPECT_FALSE(p.excerptStart);
}

// Every model with a layout comes back as written; each block sits where its
// layout puts it.
TEST(Version2Record, EveryLayoutRoundTrips) {
    for (const Instrument& model : Instruments()) {
        if (model.version2 == Version2Layout::None) continue;
        for (std::string_view name : {model.name, model.latin}) {
            if (name.empty()) continue;
            SCOPED_TRACE(std::string(name));
            const Version2Head head = HeadOf(std::string(name));
            const std::vector<uint8_t> dump = Pattern(100, 9);
            const std::vector<uint8_t> f = BuildVersion2Record(head, dump).value();
            const Version2Parse p = Parse(f);
            ASSERT_EQ(p.status, Version2Parse::Status::Read) << p.error;
            // Compares addresses: the parser must return the entry of the Instruments() table
            // itself, and the same one for either of its names.
            EXPECT_EQ(p.model, &model);
            EXPECT_EQ(p.head.model, name);
            EXPECT_EQ(p.head.time, head.time);
            ASSERT_EQ(p.dumpLength, dump.size());
            EXPECT_TRUE(std::equal(dump.begin(), dump.end(), f.begin() + long(p.dumpOffset)));
            // The size is added up independently of the writer: signature, name with its zero, and
            // the single zero of the empty text. For ГОЗ with this 100-byte dump it is 16 + 8 +
            // 260 + 12 + 28 + 104 = 428.
            size_t expected = 11 + grafon::ToCp1251(std::string(name)).size() + 1 + 1;
            for (Version2Block b : Version2Blocks(model.version2)) {
                const bool noWord =
                    model.version2 == Version2Layout::RawTime && b == Version2Block::Time;
                // A block without a fixed size is counted with the dump's length. Only the time of
                // the RawTime layout goes without the four-byte length word.
                expected += (noWord ? 0 : 4) + Version2BlockSize(b).value_or(dump.size());
                // Only blocks the layout stores are compared, as the others never reach the file.
                // The time and the dump were compared above.
                switch (b) {
                    case Version2Block::Calibration:
                        EXPECT_EQ(p.head.calibration, head.calibration);
                        break;
                    case Version2Block::Periods:
                        EXPECT_EQ(p.head.periods, head.periods);
                        break;
                    case Version2Block::CountsWithFlags:
                        EXPECT_EQ(p.head.counts, head.counts);
                        break;
                    case Version2Block::Extra:
                        EXPECT_EQ(p.head.extra, head.extra);
                        break;
                    case Version2Block::Setup:
                        EXPECT_EQ(p.head.setup, head.setup);
                        break;
                    case Version2Block::PulseStep:
                        EXPECT_EQ(p.head.pulseStep, head.pulseStep);
                        break;
                    default:
                        break;
                }
            }
            EXPECT_EQ(f.size(), expected);
        }
    }
}

TEST(Version2Record, DonkBlocksSitWhereTheirRowsPutThem) {
    // ДОНК-3: the one-byte extra block between the counts and the dump.
    const std::vector<uint8_t> dump = Pattern(30, 1);
    const std::vector<uint8_t> donk3 = BuildVersion2Record(HeadOf("ДОНК-3"), dump).value();
    const size_t m = grafon::ToCp1251("ДОНК-3").size();
    // 13 is the signature plus the two closing zeros; the name takes 6 bytes and the text none.
    // The counts word is thus at 13 + 6 + 8 + 260 + 12 = 299, the extra block's word at 327, its
    // byte at 331 and the dump's word at 332.
    const size_t counts = 13 + m + 0 + (4 + 4) + (4 + 256) + (4 + 8);
    EXPECT_EQ(U32At(donk3, counts), 24u);
    EXPECT_EQ(U32At(donk3, counts + 28), 1u);
    EXPECT_EQ(donk3[counts + 32], 0xE7);
    EXPECT_EQ(U32At(donk3, counts + 33), 30u);

    // ДОНК-5.2: four time bytes alone, the dump's length word right after.
    Version2Head head = HeadOf("ДОНК-5.2");
    const Donk52Excerpt excerpt{512, 3, 40, 17, 28000000.5};
    head.info = ExcerptInfoText(excerpt);
    const std::vector<uint8_t> f = BuildVersion2Record(head, dump).value();
    const size_t m52 = grafon::ToCp1251("ДОНК-5.2").size();
    const size_t i = grafon::ToCp1251(head.info).size();
    // The time follows the text's closing zero directly, so its place moves with the text's length
    // in Windows-1251 bytes, not in UTF-8 ones.
    EXPECT_EQ(U32At(f, 13 + m52 + i), head.time);
    EXPECT_EQ(U32At(f, 13 + m52 + i + 4), 30u);
    EXPECT_EQ(f.size(), 13 + m52 + i + 4 + 4 + 30);
    const Version2Parse p = Parse(f);
    ASSERT_EQ(p.status, Version2Parse::Status::Read) << p.error;
    ASSERT_TRUE(p.donk52Excerpt);
    EXPECT_EQ(p.donk52Excerpt->intervalBytes, 512u);
    EXPECT_EQ(p.donk52Excerpt->interval, 3u);
    EXPECT_EQ(p.donk52Excerpt->intervalLength, 40u);
    EXPECT_EQ(p.donk52Excerpt->second, 17u);
    EXPECT_DOUBLE_EQ(p.donk52Excerpt->startMinutes, 28000000.5);

    // A text of fewer values keeps the presets of the rest.
    head.info = "Вырезка=5 6";
    const Version2Parse shortText = Parse(BuildVersion2Record(head, dump).value());
    ASSERT_TRUE(shortText.donk52Excerpt);
    EXPECT_EQ(shortText.donk52Excerpt->intervalBytes, 5u);
    EXPECT_EQ(shortText.donk52Excerpt->interval, 6u);
    EXPECT_EQ(shortText.donk52Excerpt->intervalLength, 0xFFFFFFFFu);
    EXPECT_EQ(shortText.donk52Excerpt->second, 0u);
    EXPECT_DOUBLE_EQ(shortText.donk52Excerpt->startMinutes, 0);
}

TEST(Version2Record, ExcerptTextIsWindows1251AndReadBack) {
    Version2Head head = HeadOf("КЕБ4");
    head.info = ExcerptInfoText(120);
    EXPECT_EQ(head.info, "Вырезка=120");
    const std::vector<uint8_t> f = BuildVersion2Record(head, Pattern(16, 0)).value();
    const size_t m = grafon::ToCp1251("КЕБ4").size();
    // The text starts after 11 signature bytes, the 4-byte name and its zero, at 16. It takes 12
    // bytes: 11 characters, one byte each, and the closing zero.
    EXPECT_EQ(std::string(f.begin() + long(12 + m), f.begin() + long(12 + m + 12)),
              grafon::ToCp1251("Вырезка=120") + '\0');
    const Version2Parse p = Parse(f);
    ASSERT_EQ(p.status, Version2Parse::Status::Read);
    EXPECT_EQ(p.excerptStart, 120u);
}

TEST(Version2Record, DamagedFilesAreRefusedWithTheReason) {
    const std::vector<uint8_t> good = BuildVersion2Record(HeadOf("КЕБ4"), Pattern(64, 5)).value();
    const size_t m = grafon::ToCp1251("КЕБ4").size();
    // With the 4-byte name the time's length word is at 17 and its value at 21, which puts the
    // calibration word at 25.
    const size_t calibrationWord = 13 + m + 8;
    const size_t dumpWord = good.size() - 64 - 4;

    // Every case starts from a fresh copy of the good file, so it carries one damage only.
    auto with = [&](auto change) {
        std::vector<uint8_t> f = good;
        change(f);
        return f;
    };
    auto setU32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) f[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    // The replacement name is as long as the real one and the rest is copied from the name's
    // closing zero on, so all later offsets stay right and only the name can be the reason for
    // refusal.
    const std::vector<uint8_t> unknown = [&] {
        std::vector<uint8_t> f(good.begin(), good.begin() + 11);
        const std::string name = grafon::ToCp1251("КЕБ9");
        f.insert(f.end(), name.begin(), name.end());
        f.insert(f.end(), good.begin() + long(11 + m), good.end());
        return f;
    }();
    // The dump length is tried one byte too long and at the 32-bit maximum, where adding it to an
    // offset in 32 bits would wrap round and seem to fit. The cut to calibrationWord + 2 leaves
    // half a length word, and the cut to 13 leaves two letters of the name without the closing
    // zero.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {with([&](auto& f) { setU32(f, dumpWord, 65); }), "выходит за конец файла"},
        {with([&](auto& f) { setU32(f, dumpWord, 0xFFFFFFFF); }), "выходит за конец файла"},
        {with([&](auto& f) { setU32(f, calibrationWord, 255); }), "длиной 255 вместо 256"},
        {with([&](auto& f) { f.resize(f.size() - 1); }), "выходит за конец файла"},
        {with([&](auto& f) { f.push_back(0); }), "лишних байт"},
        {with([&](auto& f) { f.resize(calibrationWord + 2); }), "нет длины блока"},
        {with([&](auto& f) { f.resize(13); }), "имя прибора"},
        {unknown, "неизвестный прибор «КЕБ9»"},
    };
    for (const auto& [file, reason] : cases) {
        const Version2Parse p = Parse(file);
        EXPECT_EQ(p.status, Version2Parse::Status::Damaged) << reason;
        EXPECT_EQ(p.error.rfind("Файл повреждён: ", 0), 0u) << p.error;
        EXPECT_NE(p.error.find(reason), std::string::npos) << p.error;
    }
    // Index 9 is the last digit of the signature, so this file says "Version2.1". A foreign
    // signature or an empty input means another kind of file, not a damaged one.
    EXPECT_EQ(Parse(with([](auto& f) { f[9] = '1'; })).status, Version2Parse::Status::NotVersion2);
    EXPECT_EQ(Parse({}).status, Version2Parse::Status::NotVersion2);
}

TEST(Version2Record, WriterAddsDevOnceAndReportsFailures) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> dump = Pattern(40, 2);
    // A name that already contains .dev, even before another suffix, is kept as given; the
    // result's file field tells the path really written.
    const RecordWriteResult old = WriteVersion2Record(dir / "x.dev.old", HeadOf("КЕБ3"), dump);
    ASSERT_TRUE(old.ok) << old.error;
    EXPECT_EQ(old.file, dir / "x.dev.old");
    const RecordWriteResult plain = WriteVersion2Record(dir / "r", HeadOf("КЕБ3"), dump);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.file, dir / "r.dev");
    const std::string bytes = testsupport::ReadFileBytes(plain.file);
    EXPECT_EQ(
        ParseVersion2Record({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}).status,
        Version2Parse::Status::Read);

    const RecordWriteResult missing =
        WriteVersion2Record(dir / "no folder" / "r", HeadOf("КЕБ3"), dump);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    // An instrument without a layout must be refused before the file is created, so that no empty
    // v.dev stays behind.
    const RecordWriteResult noLayout = WriteVersion2Record(dir / "v", HeadOf("ВЕРОН"), dump);
    EXPECT_FALSE(noLayout.ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "v.dev"));
}

}  // namespace
