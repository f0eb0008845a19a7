#pragma once
// How each instrument of the single-byte protocol gives up its memory: the
// exchanges before the dump, the form of the length, whether its calibration
// table follows, the part kind of its recordings, its record size, the byte
// its records are titled with, and how a further recording is marked in the
// dump (a separator: bytes 0x11 at a record position).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The dump buffers: the most each instrument's memory can hold.
inline constexpr uint32_t kByteMemoryBufferA = 2162688;   // 0x210000
inline constexpr uint32_t kByteMemoryBufferB = 17825792;  // 0x1100000
inline constexpr uint32_t kByteMemoryBufferC = 35651584;  // 0x2200000

// Where a reply before the dump goes.
enum class ByteReplyTarget : uint8_t {
    Periods,     // RecordPeriodBlock
    Counts,      // RecordCountBlock (a 25th byte of the ДОНК tools: RecordCountExtraByte)
    Setup,       // DefectoscopeSetupBlock
    FlowMarker,  // the flowmeter's 16-bit marker (little-endian)
    FlowTime,    // the flowmeter's 24-bit time (little-endian)
};

struct ByteExchange {
    uint8_t command = 0;
    uint8_t replyBytes = 0;
    ByteReplyTarget target = ByteReplyTarget::Periods;
};

// A separator at position i: runLength bytes 0x11 from i, or spacedCount
// bytes 0x11 at i, i + spacing, i + 2 spacing ... (either test when both are
// given). A test that would look past the dump is false.
struct SeparatorRule {
    uint32_t start = 0;     // first position looked at for the question
    uint32_t cutStart = 0;  // first position looked at when cutting parts
    uint32_t step = 1;
    uint8_t runLength = 0;
    uint8_t spacedCount = 0;
    uint8_t spacing = 0;
};

// The title's form: "Прибор %s №%d" of the model and one dump byte, or
// ЛОФ-И's "Прибор ЛОФ-И №%d" only when the record is converted whole, or
// the title left as it was.
enum class ByteTitle : uint8_t { ModelAndByte, WholeOnly, Kept };

struct ByteMemoryRow {
    std::string_view model;
    std::string_view latin;  // the Latin twin, read alike
    uint32_t buffer = kByteMemoryBufferA;
    std::array<ByteExchange, 4> exchanges{};
    uint8_t exchangeCount = 0;
    bool lengthFourBigEndian = false;  // else three bytes, little-endian
    bool calibration = false;          // command 17 after the dump
    uint8_t partKind = 0;
    std::optional<uint32_t> recordSize;  // DeviceRecordSize of its records
    bool recordSizeBeforeRead = false;   // set before the exchanges (the gamma tools)
    bool periodsOnesBeforeRead = false;  // ТЕВО-42: the eight periods are 1
    bool periodsOnesAfterRead = false;   // the gamma tools: periods 0 and 1 are 1
    ByteTitle title = ByteTitle::ModelAndByte;
    uint8_t titleByte = 7;
    SeparatorRule separator;

    std::span<const ByteExchange> Exchanges() const { return {exchanges.data(), exchangeCount}; }
    // The bytes of a 9 reply: 24, or 25 with the flags or the extra byte.
    size_t CountReplyBytes() const;
};

// The row of a model name (exact, or its Latin twin); null when the memory of
// that type is not read over this protocol.
const ByteMemoryRow* FindByteMemoryRow(std::string_view model);
std::span<const ByteMemoryRow> ByteMemoryRows();

// The first separator at or after from (from, from + step, ... below length)
// in the first length bytes of dump; nothing when there is none.
std::optional<uint32_t> FindSeparator(const SeparatorRule& rule, std::span<const uint8_t> dump,
                                      uint32_t length, uint32_t from);
