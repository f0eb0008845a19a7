#pragma once
// The memory of an infrared reader: copies of ЛОФ-И and ЛОФ-И2 tool memories
// it took in the field, each at a multiple of 512, and places that look like
// a copy but are not one.
//
// A copy at p begins with the tool memory's length (u24 little-endian), and
// the tool memory follows from p + 3. The reader marks it: seven 0x11 at
// p + 3 .. p + 9, byte p + 339 = 0 and byte p + 49 = byte p + 10 (the tool's
// number). A ЛОФ-И keeps a byte other than 0 at p + 3 + 344, a ЛОФ-И2 keeps 0
// there and its start clock at p + 3 + 345 .. 351. The marks are stamped into
// the memory after the tool bytes are placed, so they hold for a tool memory
// shorter than its head too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace devsim {

// What a decoy gets wrong.
enum class ReaderDecoy {
    None,         // a true copy
    ZeroByteSet,  // byte p + 339 is not 0
    TwinDiffers,  // byte p + 49 differs from byte p + 10
    MarkShort,    // only six 0x11
};

struct ReaderCopy {
    size_t position = 0;          // p (a decoy may lie off the 512 grid)
    bool lofI2 = false;           // the model flag
    std::vector<uint8_t> tool{};  // the tool memory (use LofHead for its head)
    ReaderDecoy decoy = ReaderDecoy::None;
    // The length field when it is not the tool memory's size (beyond what a
    // tool holds, for a decoy).
    std::optional<uint32_t> lengthField{};
};

// A memory of size bytes (filler bytes that never form a mark) holding the
// copies in their order; a later copy overwrites an earlier one where they
// overlap.
std::vector<uint8_t> ReaderMemory(size_t size, const std::vector<ReaderCopy>& copies);

// A ЛОФ-И or ЛОФ-И2 tool memory: its head (number, periods, counts,
// calibration, start clock) and gauge records after it, cut to bytes but
// never shorter than the head (a copy whose length field says less gets
// lengthField).
std::vector<uint8_t> ReaderToolMemory(bool lofI2, uint8_t number, size_t bytes,
                                      const std::array<uint8_t, 7>& bcdStart = {});

}  // namespace devsim
