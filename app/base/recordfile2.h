#pragma once
// The "Version2.0" record file of the instruments of the single-byte protocol:
// one recording with the small blocks read together with the memory.
//
// Layout (integers little-endian): "Version2.0" and a zero byte; the model
// name in Windows-1251 and a zero byte; the information text and a zero byte;
// then the blocks of the model's layout (instruments.h), each a u32 length
// and exactly that many bytes. The ДОНК-5.2 layout writes its four time bytes
// with no length word before them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/instruments.h"
#include "base/recordfile3.h"

inline constexpr const char* kRecordSignature2 = "Version2.0";

enum class Version2Block : uint8_t {
    Time,             // 4: C time of writing, skipped by readers
    Calibration,      // 256: the instrument's calibration table
    Periods,          // 8: the eight interval periods
    Counts,           // 24: eight u24 counts
    CountsWithFlags,  // 25: the counts and the flags byte of the reply
    Extra,            // 1: the byte after the counts of the ДОНК models
    Setup,            // 14: the defectoscope setup
    PulseStep,        // 4: float32 depth-pulse step
    Dump,             // the memory dump
    ReaderMemory,     // the infrared reader's memory (kept where the dump is)
};

// The blocks of a layout after the information text, in file order; empty
// for Version2Layout::None. RawTime lists Time and Dump: its time block has
// no length word.
std::span<const Version2Block> Version2Blocks(Version2Layout layout);
// The length of a block of fixed size; nothing for the dump and reader memory.
std::optional<uint32_t> Version2BlockSize(Version2Block block);

// The five values of the excerpt of a ДОНК-5.2 record.
struct Donk52Excerpt {
    uint32_t intervalBytes = 0;
    uint32_t interval = 0;
    uint32_t intervalLength = 0;
    uint32_t second = 0;
    double startMinutes = 0;
};

// "Вырезка=%u" and "Вырезка=%u %u %u %u %f".
std::string ExcerptInfoText(uint32_t skippedRecords);
std::string ExcerptInfoText(const Donk52Excerpt& excerpt);

// Everything of a record but the dump. Blocks the model's layout does not
// hold are ignored when writing and left as they are when reading.
struct Version2Head {
    std::string model;  // UTF-8
    std::string info;   // UTF-8: "" for a whole recording, or an excerpt text
    uint32_t time = 0;  // C time of writing
    std::array<uint8_t, 256> calibration{};
    std::array<uint8_t, 8> periods{};
    std::array<uint8_t, 25> counts{};  // 24 count bytes; the 25th is the flags byte
    uint8_t extra = 0;
    std::array<uint8_t, 14> setup{};
    float pulseStep = 0;
};

// The bytes of the record file; nothing for a model without a layout.
std::optional<std::vector<uint8_t>> BuildVersion2Record(const Version2Head& head,
                                                        std::span<const uint8_t> dump);

// Builds the record and writes it as a whole file to RecordFilePath(path).
// The result names the file and, when it was not written, why; a model
// without a layout writes nothing and says so.
RecordWriteResult WriteVersion2Record(const std::filesystem::path& path, const Version2Head& head,
                                      std::span<const uint8_t> dump);

struct Version2Parse {
    enum class Status { Read, NotVersion2, Damaged };
    Status status = Status::Damaged;
    std::string error;  // "Файл повреждён: …" when Damaged
    Version2Head head;
    const Instrument* model = nullptr;
    // The information text: the records an excerpt starts after, or the five
    // ДОНК-5.2 values.
    std::optional<uint32_t> excerptStart;
    std::optional<Donk52Excerpt> donk52Excerpt;
    // Where the dump (or the reader memory) lies in the bytes parsed.
    size_t dumpOffset = 0;
    size_t dumpLength = 0;
};

// Reads a record file's bytes: the signature, a model of the table with a
// layout, the information text, and every block with its length checked
// against the bytes left and against the block's size. Anything else is
// Damaged with the reason, and nothing of the head is to be used.
Version2Parse ParseVersion2Record(std::span<const uint8_t> file);
