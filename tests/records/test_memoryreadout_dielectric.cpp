// labels: memory
// The dielectric meter's read-out against a simulated meter: its number, the
// length it announces, the stream, and what an early end or an impossible
// length leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/support.h"
#include "devsim/models_actions.h"
#include "devsim/models_memory.h"
#include "grafon/cp1251.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "records/memoryreadout.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::Fault;
using devsim::FaultKind;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The terminating zero belongs to the field, so "Version3.0" takes 11 bytes in the expected
// record.
Bytes Str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
// Lowest byte first whatever the host's order: 5013 (0x1395) becomes 95 13 00 00.
Bytes Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes FileBytes(const std::filesystem::path& p) {
    std::string s = testsupport::ReadFileBytes(p);
    return Bytes(s.begin(), s.end());
}

constexpr const char* kModel = "ДИЭЛЬКОМЕТР";

// The time-outs and the converter outlive a single read-out, so the fixture puts the time-outs
// back and clears the converter after the test, even when an ASSERT leaves the body early.
class DielectricReadout : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be saved before the next line, which overwrites the same object through the
        // returned reference.
        saved_ = ReadoutDielectricTimeouts();
        ReadoutDielectricTimeouts() = {200, 1000, 200};
    }
    void TearDown() override {
        ReadoutDielectricTimeouts() = saved_;
        // The registered lambda holds a reference to a local of the test's loop body, so it must
        // not stay registered once the test is over.
        SetReadoutConverter(kModel, nullptr);
    }
    DielectricTimeouts saved_;
    testsupport::TempDir dir_;
};

TEST_F(DielectricReadout, StreamLengthsAndEarlyEnds) {
    const Bytes memory = devsim::SignalImage(5000, 9);
    struct Case {
        const char* name;
        Bytes memory;
        // Left empty, the model announces the size of its memory; a value replaces that length
        // without changing the bytes it streams.
        std::optional<uint32_t> announced;
        std::optional<Fault> fault;
        ReadoutStatus status;
        // Bytes expected in the dump, which must also equal the first bytes of the memory.
        size_t received;
        const char* message;
    };
    // The length arrives as three bytes ahead of the stream. Keeping 3 + 1000 bytes therefore
    // leaves 1000 bytes of data, while keeping 2 cuts the length itself and counts as no answer.
    // The limit is tested on both sides: 2162688 bytes are read in full, and an announced 2162689
    // is refused with nothing received.
    const Case cases[] = {
        {"whole stream", memory, {}, {}, ReadoutStatus::Complete, 5000, ""},
        {"stream stops early",
         memory,
         {},
         Fault{.kind = FaultKind::ShortReply, .code = 4, .keepBytes = 3 + 1000},
         ReadoutStatus::LinkLost,
         1000,
         "Прибор перестал отвечать: принято 1000 из 5000 байт. Запись неполная"},
        {"stream shorter than announced",
         memory,
         5600,
         {},
         ReadoutStatus::LinkLost,
         5000,
         "Прибор перестал отвечать: принято 5000 из 5600 байт. Запись неполная"},
        {"length cut short",
         memory,
         {},
         Fault{.kind = FaultKind::ShortReply, .code = 4, .keepBytes = 2},
         ReadoutStatus::NoAnswer,
         0,
         "Нет связи с прибором"},
        {"no answer",
         memory,
         {},
         Fault{.kind = FaultKind::NoReply, .code = 4},
         ReadoutStatus::NoAnswer,
         0,
         "Нет связи с прибором"},
        {"nothing recorded", {}, {}, {}, ReadoutStatus::Empty, 0, "Память прибора пуста"},
        {"buffer limit exactly",
         devsim::SignalImage(kDielectricBufferLimit, 2),
         {},
         {},
         ReadoutStatus::Complete,
         kDielectricBufferLimit,
         ""},
        {"beyond the buffer limit",
         memory,
         kDielectricBufferLimit + 1,
         {},
         ReadoutStatus::LengthRefused,
         0,
         "Прибор сообщил длину памяти 2162689 байт, больше допустимых 2162688 байт. Чтение "
         "отменено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = devsim::MakeActionModel("dielectric-actions");
        model->memory = c.memory;
        model->announcedLength = c.announced;
        SimulatedPort port(std::move(model), kLineFormat8N1);
        if (c.fault) port.sim().AddFault(*c.fault);
        const ReadoutProfile& profile = *FindReadoutProfile(kModel);
        ASSERT_TRUE(OpenReadoutPort(profile));

        // Fresh for each case, so a request left from the previous case cannot satisfy the checks
        // below.
        std::optional<ConvertRequest> converted;
        SetReadoutConverter(kModel, [&](const ConvertRequest& r) { converted = r; });

        // The faults are tied to code 4 and leave this query alone, so the number is 17 even in
        // the cases where the memory read fails.
        const uint16_t number = ReadReadoutDeviceNumber(profile);
        EXPECT_EQ(number, 17);
        MemoryReadout m = ReadInstrumentMemory(profile);
        // Set before saving and converting, because both the record and the conversion request are
        // checked for this number.
        m.deviceNumber = number;
        EXPECT_EQ(m.status, c.status);
        // Stops the test on a wrong size, since the comparison below would run past the end of the
        // memory if the dump were longer.
        ASSERT_EQ(m.dump.size(), c.received);
        EXPECT_TRUE(std::equal(m.dump.begin(), m.dump.end(), c.memory.begin()));
        EXPECT_EQ(ReadoutMessage(m), c.message);

        const std::filesystem::path path = dir_ / c.name;
        ReadoutSave save = SaveReadoutRecord(path, kModel, m);
        // A broken stream still leaves a record of what came; an empty memory, a missing answer or
        // a refused length leaves no file.
        const bool record =
            c.status == ReadoutStatus::Complete || c.status == ReadoutStatus::LinkLost;
        EXPECT_EQ(save.written, record);
        EXPECT_EQ(std::filesystem::exists(save.file), record);
        EXPECT_EQ(ConvertReadout(path, m), record);
        if (!record) continue;
        // The stored length covers everything after it: 12 bytes of "FLASHMEMORY" with its zero,
        // one byte for the device number, then the dump. For 5000 bytes received it is 5013.
        EXPECT_EQ(FileBytes(save.file),
                  Cat({Str("Version3.0"), Str(grafon::ToCp1251(kModel)),
                       Le32(uint32_t(13 + c.received)), Str("FLASHMEMORY"), Bytes{17}, m.dump}));
        // The checks below dereference the request, so the test cannot go on without one.
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->recordPath, path);
        EXPECT_EQ(converted->length, c.received);  // what came, not what was announced
        EXPECT_EQ(converted->deviceNumber, 17);
        EXPECT_EQ(converted->complete, c.status == ReadoutStatus::Complete);
    }
}

}  // namespace
