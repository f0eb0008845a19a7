#pragma once
// The search's probe bytes lie one bit from the write commands of the
// single-byte instruments (0x18 from 8, the schedule counts; 0x16 from 20,
// the number, and from 23, the flowmeter's marker; 'V', 't' and 'U' from
// 'T', a set-up, a clock or a program; 0x18 from 16, the calibration table,
// and from 25, the gamma tools' DAC). A byte spoilt on the line into such a
// command leaves the instrument waiting for the write's data, and the bytes
// the search sends next become that data. No order or spacing of the
// probes prevents it on an instrument that keeps a half-read command, so the
// search watches its exchanges for the trace a completed write leaves: the
// command taken in silence (or echoed, for the two-step writes), its data
// bytes taken in silence, and one byte, the write's acknowledgement, right
// after the byte that completed it. Where that trace is found the engineer
// is told what the write may have changed. A write that answers nothing
// (the flowmeter's marker and time, the depth recorder's step) leaves no
// trace and cannot be told.

#include <cstdint>
#include <string>
#include <vector>

#include "link/line.h"

// One exchange of the search: the bytes written at once, and every byte read
// after them until the next write.
struct SearchExchange {
    std::vector<uint8_t> sent;
    std::vector<uint8_t> heard;
};

// A line that hands everything to another and keeps the exchanges.
class WatchedLine : public Line {
  public:
    explicit WatchedLine(Line& line) : line_(line) {}
    Clock::time_point Now() override { return line_.Now(); }
    void Sleep(int ms) override { line_.Sleep(ms); }
    int Write(const void* data, size_t count, int timeoutMs) override;
    int Read(void* buffer, size_t count, int timeoutMs) override;
    void Purge() override { line_.Purge(); }
    bool Open() override { return line_.Open(); }
    void Close() override { line_.Close(); }
    int Setup(const std::string& lineFormat, uint8_t handshake) override {
        return line_.Setup(lineFormat, handshake);
    }
    bool IsOpen() override { return line_.IsOpen(); }

    const std::vector<SearchExchange>& Exchanges() const { return exchanges_; }
    // The line watched (the serial port is checked at each opening).
    const Line& Watched() const { return line_; }

  private:
    Line& line_;
    std::vector<SearchExchange> exchanges_;
};

// What a write completed by the search's own bytes may have changed, by the
// trace the exchanges hold ("расписание", "номер прибора", …, each once, in
// the order of the instruments' writes); empty when no exchange shows one.
// lineEchoes: the line returns every byte, whose copy leads each answer.
std::vector<std::string> WritesTheSearchMayHaveCompleted(
    const std::vector<SearchExchange>& exchanges, bool lineEchoes);

// The note the engineer is told of such a write on port.
std::string SearchWriteNote(const std::string& port, const std::vector<std::string>& what);
