// labels: memory
// Memory read-out of the Modbus-generation instruments against simulated
// ones: the dump, the record file, the end marker, and what a broken or
// stopped read keeps and says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/recordfile3.h"
#include "base/recordnames.h"
#include "common/support.h"
#include "devsim/models_memory.h"
#include "grafon/cp1251.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "records/memoryreadout.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::Fault;
using devsim::FaultKind;
using devsim::MemoryModel;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Str(const std::string& s, bool zero = true) {
    Bytes b(s.begin(), s.end());
    if (zero) b.push_back(0);
    return b;
}
Bytes Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes Ff(size_t n) {
    return Bytes(n, 0xFF);
}
Bytes FileBytes(const std::filesystem::path& p) {
    std::string s = testsupport::ReadFileBytes(p);
    return Bytes(s.begin(), s.end());
}

class MemoryReadoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Slack for a busy machine: a try the simulator leaves unanswered
        // ends at once, as it is the port's far end.
        ModbusReplyTimeoutMs = 2000;
        ModbusTriesMany = 4;
    }
    // Starts the simulated instrument and opens the port as the read-out does.
    void Start(const char* sim, const Bytes& image) {
        port_ = std::make_unique<SimulatedPort>(devsim::MakeMemoryModel(sim, image));
        ASSERT_TRUE(OpenReadoutPort(*FindReadoutProfile("ЛОФ3-Т")));
    }
    devsim::Simulator& Sim() { return port_->sim(); }
    std::vector<uint32_t> Addresses() {
        return Sim().WithModel(
            [](devsim::Model& m) { return static_cast<MemoryModel&>(m).addressesWritten; });
    }

    testsupport::TempDir dir_;
    std::unique_ptr<SimulatedPort> port_;

  private:
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
    testsupport::Restore<int> tries_{ModbusTriesMany};
};

struct TypeCase {
    const char* model;
    const char* sim;
    size_t imageBytes;
    uint32_t block;
};

// Every type: the whole image comes back, each block is asked for at its
// address, and the file holds exactly the dump (and ВЕРОН's swapped image).
TEST_F(MemoryReadoutTest, EachTypeReadsItsWholeMemoryIntoAnExactRecordFile) {
    const TypeCase cases[] = {
        {"ВЕРОН", "veron-memory", 3000, 128},  // its 128-byte marker crosses a seam
        {"ЛОФ3-Т", "lof3t-memory", 5000, 128},
        {"ЛОФ3-С", "lof3s-memory", 1280, 128},  // marker at the start of a block
        {"КЕБ6", "keb6-memory", 4100, 128},
        {"КЕБ7", "keb7-memory", 126 * 20 + 50, 126},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.model);
        const Bytes image = devsim::SignalImage(c.imageBytes, c.imageBytes);
        Start(c.sim, image);
        const ReadoutProfile& profile = *FindReadoutProfile(c.model);

        MemoryReadout r;
        r.deviceNumber = ReadReadoutDeviceNumber(profile);
        Bytes calibration;
        if (profile.calibration) {
            CalibrationRead cal = ReadCalibrationImage();
            EXPECT_TRUE(cal.failedPages.empty());
            calibration = cal.image;
        }
        MemoryReadout m = ReadInstrumentMemory(profile);
        m.deviceNumber = r.deviceNumber;
        m.calibration = calibration;

        EXPECT_EQ(m.status, ReadoutStatus::Complete);
        EXPECT_EQ(m.deviceNumber, devsim::kSimulatedDeviceNumber);
        EXPECT_EQ(m.dump, image);
        EXPECT_EQ(ReadoutMessage(m), "");
        const std::vector<uint32_t> addresses = Addresses();
        // Blocks are read until one holds the whole marker that starts at the image's end.
        size_t blocks = 1;
        while ((blocks - 1) * c.block + c.block - profile.markerLength < c.imageBytes) ++blocks;
        ASSERT_EQ(addresses.size(), blocks);
        for (size_t k = 0; k < addresses.size(); ++k) EXPECT_EQ(addresses[k], c.block * k);

        ReadoutSave save = SaveReadoutRecord(dir_ / "rec", c.model, m);
        ASSERT_TRUE(save.written) << save.error;
        EXPECT_EQ(save.file, dir_ / "rec.dev");
        Bytes expected = Cat({Str("Version3.0"), Str(grafon::ToCp1251(c.model)),
                              Le32(uint32_t(12 + image.size())), Str("FLASHMEMORY"), image});
        if (profile.calibration) {
            Bytes stored = Sim().WithModel(
                [](devsim::Model& model) { return static_cast<MemoryModel&>(model).calibration; });
            ASSERT_EQ(stored.size(), 1024u);
            for (size_t k = 0; k < stored.size(); k += 2) std::swap(stored[k], stored[k + 1]);
            expected = Cat({expected, Le32(1036), Str("Calibration"), stored});
        }
        EXPECT_EQ(FileBytes(save.file), expected);

        std::optional<ConvertRequest> converted;
        SetReadoutConverter(c.model, [&](const ConvertRequest& q) { converted = q; });
        EXPECT_TRUE(ConvertReadout(dir_ / "rec", m));
        SetReadoutConverter(c.model, nullptr);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->recordPath, dir_ / "rec");
        EXPECT_EQ(converted->length, image.size());
        EXPECT_EQ(*converted->dump, image);
        EXPECT_EQ(converted->calibration != nullptr, profile.calibration);
        port_.reset();
    }
}

// A marker that starts in the last bytes of a block and ends in the next one
// is found at its start, though data follows it.
TEST_F(MemoryReadoutTest, EndMarkerAcrossABlockSeamIsFoundAtItsStart) {
    struct Case {
        const char* model;
        const char* sim;
        size_t start;
        size_t marker;
    };
    const Case cases[] = {
        {"ЛОФ3-Т", "lof3t-memory", 123, 8},          {"ЛОФ3-С", "lof3s-memory", 127, 8},
        {"ЛОФ3-Т", "lof3t-memory", 121, 8},  // last start wholly inside the block
        {"КЕБ6", "keb6-memory", 128 * 3 - 15, 16},   {"КЕБ7", "keb7-memory", 126 * 2 - 1, 18},
        {"ВЕРОН", "veron-memory", 128 * 4 + 1, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " at " + std::to_string(c.start));
        // One 0xFF short of a marker first, which must not count.
        Bytes head = devsim::SignalImage(c.start, 3);
        if (c.start > c.marker + 10)
            std::fill(head.begin() + 5, head.begin() + 5 + ptrdiff_t(c.marker) - 1, 0xFF);
        const Bytes image = Cat({head, Ff(c.marker), devsim::SignalImage(600, 4)});
        Start(c.sim, image);
        MemoryReadout m = ReadInstrumentMemory(*FindReadoutProfile(c.model));
        EXPECT_EQ(m.status, ReadoutStatus::Complete);
        EXPECT_EQ(m.dump, head);
        port_.reset();
    }
}

// A memory whose first block ends it at once: no record, no file.
TEST_F(MemoryReadoutTest, MemoryEndingAtAddressZeroGivesNoRecord) {
    const Bytes images[] = {Bytes{}, Cat({Ff(128), devsim::SignalImage(1000)})};
    for (const Bytes& image : images) {
        Start("veron-memory", image);
        MemoryReadout m = ReadInstrumentMemory(*FindReadoutProfile("ВЕРОН"));
        EXPECT_EQ(m.status, ReadoutStatus::Empty);
        EXPECT_TRUE(m.dump.empty());
        EXPECT_FALSE(m.HasRecord());
        EXPECT_EQ(Addresses().size(), 1u);
        ReadoutSave save = SaveReadoutRecord(dir_ / "empty", "ВЕРОН", m);
        EXPECT_FALSE(save.written);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.dev"));
        EXPECT_FALSE(ConvertReadout(dir_ / "empty", m));
        port_.reset();
    }
}

// The limit read without a marker: КЕБ7's last block starts below the limit
// and runs past it; everything read is kept and counts as complete.
TEST_F(MemoryReadoutTest, LimitWithoutMarkerKeepsTheLastBlockPastIt) {
    ReadoutProfile small = *FindReadoutProfile("КЕБ7");
    small.memoryLimit = 126 * 6 + 50;
    const Bytes image = devsim::SignalImage(2000);
    Start("keb7-memory", image);
    MemoryReadout m = ReadInstrumentMemory(small);
    EXPECT_EQ(m.status, ReadoutStatus::LimitReached);
    EXPECT_TRUE(m.IsComplete());
    ASSERT_EQ(m.dump.size(), 126u * 7);
    EXPECT_TRUE(std::equal(m.dump.begin(), m.dump.end(), image.begin()));
}

// A lost answer is asked for again; a link that goes silent keeps what came
// and says so; no instrument at all says "Нет связи с прибором".
TEST_F(MemoryReadoutTest, LostAnswersAndCutLinks) {
    const Bytes image = devsim::SignalImage(128 * 30 + 40);
    struct Case {
        const char* name;
        Fault fault;
        ReadoutStatus status;
        size_t bytes;
        const char* message;
    };
    const Case cases[] = {
        {"read answer lost",
         Fault{.kind = FaultKind::NoReply, .code = 0x03, .firstRegister = 0x1100, .skip = 10},
         ReadoutStatus::Complete, image.size(), ""},
        {"address echo lost",
         Fault{.kind = FaultKind::NoReply,
               .code = 0x10,
               .firstRegister = 0x1029,
               .skip = 7,
               .times = 3},
         ReadoutStatus::Complete, image.size(), ""},
        {"read answer broken",
         Fault{.kind = FaultKind::BadCrc, .code = 0x03, .firstRegister = 0x1100, .skip = 4},
         ReadoutStatus::Complete, image.size(), ""},
        {"link cut",
         Fault{.kind = FaultKind::NoReply,
               .code = 0x03,
               .firstRegister = 0x1100,
               .skip = 12,
               .times = -1},
         ReadoutStatus::LinkLost, 128 * 12,
         "Прибор перестал отвечать: принято 1536 байт, конец памяти не достигнут. Запись неполная"},
        {"no instrument", Fault{.kind = FaultKind::NoReply, .times = -1}, ReadoutStatus::NoAnswer,
         0, "Нет связи с прибором"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("lof3t-memory", image);
        Sim().AddFault(c.fault);
        MemoryReadout m = ReadInstrumentMemory(*FindReadoutProfile("ЛОФ3-Т"));
        EXPECT_EQ(m.status, c.status);
        ASSERT_EQ(m.dump.size(), c.bytes);
        EXPECT_TRUE(std::equal(m.dump.begin(), m.dump.end(), image.begin()));
        EXPECT_EQ(ReadoutMessage(m), c.message);
        EXPECT_EQ(m.HasRecord(), c.bytes > 0);
        ReadoutSave save = SaveReadoutRecord(dir_ / c.name, "ЛОФ3-Т", m);
        EXPECT_EQ(save.written, c.bytes > 0);
        if (save.written) {
            EXPECT_EQ(FileBytes(save.file),
                      Cat({Str("Version3.0"), Str(grafon::ToCp1251("ЛОФ3-Т")),
                           Le32(uint32_t(12 + c.bytes)), Str("FLASHMEMORY"), m.dump}));
        }
        port_.reset();
    }
}

// A stop is obeyed before the next block, and between the tries of a block
// that keeps failing, so a dead link never holds the user for all its tries.
TEST_F(MemoryReadoutTest, StopEndsTheReadWithinOneBlock) {
    const Bytes image = devsim::SignalImage(128 * 40);
    Start("keb6-memory", image);
    int calls = 0;
    MemoryReadout m = ReadInstrumentMemory(*FindReadoutProfile("КЕБ6"),
                                           [&](uint32_t, uint32_t) { return ++calls <= 5; });
    EXPECT_EQ(m.status, ReadoutStatus::Stopped);
    EXPECT_EQ(m.dump, Bytes(image.begin(), image.begin() + 128 * 5));
    EXPECT_EQ(Addresses().size(), 5u);
    EXPECT_EQ(ReadoutMessage(m),
              "Чтение прервано: принято 640 байт, конец памяти не достигнут. Запись неполная");

    // A dead link: the stop comes after the third try of the window read
    // (the address write before it is answered) and no fourth try follows.
    ModbusTriesMany = 300;
    Sim().ClearFaults();
    Sim().AddFault(Fault{.kind = FaultKind::NoReply, .code = 0x03, .times = -1});
    Sim().ClearReceived();
    constexpr size_t kAddressWrite = 13, kWindowRead = 8;
    MemoryReadout dead = ReadInstrumentMemory(*FindReadoutProfile("КЕБ6"), [&](uint32_t, uint32_t) {
        return Sim().Received().size() < kAddressWrite + 3 * kWindowRead;
    });
    EXPECT_EQ(dead.status, ReadoutStatus::Stopped);
    EXPECT_EQ(Sim().Received().size(), kAddressWrite + 3 * kWindowRead);
}

// A calibration page that does not come stays zero and is named; the other
// pages arrive with their words swapped.
TEST_F(MemoryReadoutTest, FailedCalibrationPageStaysZero) {
    Start("veron-memory", devsim::SignalImage(256));
    Sim().AddFault(Fault{
        .kind = FaultKind::NoReply, .code = 0x03, .firstRegister = 0x1200 + 64 * 3, .times = -1});
    CalibrationRead cal = ReadCalibrationImage();
    EXPECT_EQ(cal.failedPages, std::vector<int>{4});
    EXPECT_EQ(CalibrationReadMessage(cal),
              "Калибровка прочитана не полностью: страница 4 из 8 не прочитана, в ней нули");
    Bytes stored = Sim().WithModel(
        [](devsim::Model& model) { return static_cast<MemoryModel&>(model).calibration; });
    for (size_t k = 0; k < 1024; ++k) {
        const uint8_t want = k / 128 == 3 ? 0 : stored[k ^ 1];
        ASSERT_EQ(cal.image[k], want) << k;
    }
}

TEST(RecordFile, DevIsAddedOnceAndAFailedWriteLeavesNothing) {
    const std::pair<const char*, const char*> paths[] = {
        {"a/rec", "a/rec.dev"},
        {"a/rec.dev", "a/rec.dev"},
        {"a.dev/rec", "a.dev/rec.dev"},
        {"a/rec.devx", "a/rec.devx"},
    };
    for (auto [in, out] : paths) EXPECT_EQ(RecordFilePath(in), std::filesystem::path(out)) << in;

    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "old.dev", "older record, longer than the new one");
    const Bytes bytes = BuildMemoryRecord("КЕБ6", Bytes{1, 2, 3});
    RecordWriteResult w = WriteRecordFile(dir / "old", bytes);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(FileBytes(dir / "old.dev"), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "old.dev.tmp"));

    RecordWriteResult bad = WriteRecordFile(dir / "missing" / "rec", bytes);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The record file replaces an old one through a temporary of its own: the
// old file's permissions stay, a file that happens to bear a temporary-looking
// name is left alone, nothing stray remains, a failed write leaves the old
// record whole, and a name holding '&' is the file's whole name.
TEST(RecordFile, ReplacedDurablyKeepingPermissionsAndTheOldFileOnFailure) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const std::string old = "older record";
    testsupport::WriteFileBytes(dir / "rec.dev", old);
    fs::permissions(dir / "rec.dev", fs::perms::owner_read | fs::perms::owner_write);
    testsupport::WriteFileBytes(dir / "rec.dev.tmp", "the user's own file");
    testsupport::WriteFileBytes(dir / "A", "unrelated");
    const std::vector<std::string> before = testsupport::FolderEntries(dir.path());

    Bytes big = BuildMemoryRecord("КЕБ6", Bytes(4096, 7));
    {
        testsupport::FileSizeLimit limit(1000);
        RecordWriteResult failed = WriteRecordFile(dir / "rec", big);
        EXPECT_FALSE(failed.ok);
        EXPECT_NE(failed.error, "");
    }
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "rec.dev"), old);
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), before);

    ASSERT_TRUE(WriteRecordFile(dir / "rec", big).ok);
    EXPECT_EQ(FileBytes(dir / "rec.dev"), big);
    EXPECT_EQ(fs::status(dir / "rec.dev").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "rec.dev.tmp"), "the user's own file");
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), before);

    RecordWriteResult amp = WriteRecordFile(dir / "A&B", big);
    ASSERT_TRUE(amp.ok) << amp.error;
    EXPECT_EQ(amp.file, dir / "A&B.dev");
    EXPECT_EQ(FileBytes(dir / "A&B.dev"), big);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "A"), "unrelated");
}

TEST(RecordFile, ProposedNameCarriesNumberAndRussianDate) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 14 November 2023, 22:13:20 and 5 January 2024, 03:04:05.
    EXPECT_EQ(ProposedRecordName("КЕБ7", 1234, 1700000000), "КЕБ7№1234(14Ноя2023 22_13_20)");
    EXPECT_EQ(ReadoutDateStamp(1704423845), "5Янв2024 3_4_5");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
