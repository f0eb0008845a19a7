#pragma once
// The single-byte exchanges of the live-test polls, on the open port under
// the caller's port lock: one command byte, then a reply of a fixed length.

#include <cstdint>
#include <optional>

// Waits of the poll, in milliseconds. Replies the instruments may end short
// (the number's up to 4 bytes, the one-byte voltages asked with 2) end once
// the line has stayed quiet this long after their first byte, instead of
// waiting out their time-out; the bytes on the wire are the same.
struct GaugePollTimings {
    int settleMs = 50;
    int numberPauseMs = 100;  // around the acknowledgement of 20
};
GaugePollTimings& PollTimings();

namespace livepoll {

bool Send(uint8_t command, int writeMs);
// Up to count bytes: the first within timeoutMs, each further one within the
// settle time of the one before (PollTimings().settleMs).
int ReadSettled(uint8_t* buffer, int count, int timeoutMs);
// A little-endian number of n bytes (n ≤ 4).
uint32_t Little(const uint8_t* b, int n);
// A command and a reply of exactly bytes bytes (≤ 4), as a number.
std::optional<uint32_t> Ask(uint8_t command, int bytes, int writeMs, int readMs);
// The same into buffer (any length); false unless all came.
bool AskInto(uint8_t command, uint8_t* buffer, int bytes, int writeMs, int readMs);

}  // namespace livepoll
