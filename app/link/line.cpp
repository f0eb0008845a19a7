/*
 * Adapts the port layer's free functions and the steady clock to the Line interface, so an
 * exchange written against Line can drive the real port. The adapter holds no state itself.
 */
#include "link/line.h"

#include <thread>

#include "link/comport.h"

namespace {

class SerialPortLine final : public Line {
  public:
    Clock::time_point Now() override { return Clock::now(); }
    void Sleep(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    int Write(const void* data, size_t count, int timeoutMs) override {
        return ComWrite(data, count, timeoutMs);
    }
    int Read(void* buffer, size_t count, int timeoutMs) override {
        return ComRead(buffer, count, timeoutMs);
    }
    void Purge() override { ComPurge(); }
    bool Open() override { return PortOpen(); }
    void Close() override { PortClose(); }
    int Setup(const std::string& lineFormat, uint8_t handshake) override {
        return ComSetup(lineFormat, handshake);
    }
    bool IsOpen() override { return PortHandle.IsOpen(); }
};

}  // namespace

Line& SerialLine() {
    // Built on the first call, once even if threads race; callers share it and must not delete it.
    static SerialPortLine line;
    return line;
}
