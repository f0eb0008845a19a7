#include "records/depthrecorderread.h"

#include <algorithm>
#include <cstdio>

#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/progresschannel.h"
#include "records/bytememoryread.h"

namespace {

std::string Format(const char* format, unsigned a, unsigned b) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void Status(DepthReadResult& r, ProgressChannel& progress, std::string text) {
    r.status = std::move(text);
    progress.SetText(r.status);
}

std::optional<uint8_t> ReadByte(int timeoutMs) {
    uint8_t b = 0;
    if (ComRead(&b, 1, timeoutMs) == 1) return b;
    return std::nullopt;
}

// The first wake-up: 'S' answered by 'S' and the step byte.
std::optional<uint8_t> ReadStep() {
    if (!DepthRecorderWakeUp()) return std::nullopt;
    ComWrite(&kDepthStepCommand, 1, kDepthCommandWriteMs);
    if (ReadByte(kDepthAnswerMs) != kDepthStepCommand) return std::nullopt;
    return ReadByte(kDepthAnswerMs);
}

void ReadDump(std::vector<uint8_t>& dump, DepthReadResult& r, ProgressChannel& progress) {
    // Whole blocks, then the rest; a short one ends the stream.
    while (r.received < r.length) {
        const uint32_t want = std::min(kDepthBlockBytes, r.length - r.received);
        Status(r, progress, Format(kStatusProgress, r.received, r.length));
        const auto got =
            uint32_t(std::max(ComRead(dump.data() + r.received, want, kDepthBlockReadMs), 0));
        r.received += got;
        if (const uint32_t hundredth = r.length / 100)
            progress.SetPosition(int(r.received / hundredth));
        if (got < want) {
            Status(r, progress, kStatusBlockError);
            break;
        }
        if (progress.BreakRequested()) break;
    }
    Status(r, progress, Format(kStatusProgress, r.received, r.length));
    if (r.received == r.length)
        r.stage = DepthReadStage::Complete;
    else
        r.stage = progress.BreakRequested() ? DepthReadStage::Stopped : DepthReadStage::Stream;
    Status(r, progress, r.received == r.length ? kStatusDone : kStatusReadError);
}

}  // namespace

DepthReadResult ReadDepthRecorderMemory(std::vector<uint8_t>& dump, uint8_t handshake,
                                        ProgressChannel& progress) {
    DepthReadResult r;
    Status(r, progress, kStatusNoLink);
    PortLock lock = LockPort();
    if (!OpenByteLink(handshake)) return r;
    Status(r, progress, kStatusPreparing);
    r.stepByte = ReadStep();

    auto end = [&](DepthReadStage stage) {
        r.stage = progress.BreakRequested() ? DepthReadStage::Stopped : stage;
        PortClose();
        return r;
    };
    if (!DepthRecorderWakeUp()) return end(DepthReadStage::WakeUp);
    ComWrite(&kDepthReadCommand, 1, kDepthCommandWriteMs);
    r.answer = ReadByte(kDepthAnswerMs);
    if (r.answer != kDepthReadCommand) return end(DepthReadStage::Echo);
    std::array<uint8_t, 3> head{};
    r.lengthBytesGot = ReadListening(head, kDepthLengthReadMs, progress);
    if (r.lengthBytesGot < 3) return end(DepthReadStage::Length);
    r.length = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16;
    if (r.length > dump.size()) {
        Status(r, progress, kStatusReadError);
        return end(DepthReadStage::LengthRefused);
    }
    ReadDump(dump, r, progress);
    PortClose();
    return r;
}

std::string DepthReadMessage(const DepthReadResult& r) {
    switch (r.stage) {
        case DepthReadStage::NoLink:
            return "Ошибка связи: порт не открыт, из прибора ничего не прочитано";
        case DepthReadStage::WakeUp:
            return "Ошибка связи: привязчик не ответил на вызов перед чтением памяти";
        case DepthReadStage::Echo:
            return r.answer ? Format(
                                  "Ошибка связи: на команду чтения памяти (%u) привязчик "
                                  "ответил %u",
                                  kDepthReadCommand, *r.answer)
                            : "Ошибка связи: привязчик не ответил на команду чтения памяти";
        case DepthReadStage::Length:
            return Format("Ошибка связи: длина памяти не получена (получено %u байт из %u)",
                          r.lengthBytesGot, 3);
        case DepthReadStage::LengthRefused:
            return Format(
                "Ошибка чтения: прибор сообщил длину памяти %u байт, больше %u байт, "
                "которые он может хранить; память не прочитана",
                r.length, kDepthRecorderMemoryBytes);
        case DepthReadStage::Stream:
            return Format("Ошибка чтения: из прибора прочитано %u из %u байт", r.received,
                          r.length);
        case DepthReadStage::Stopped:
        case DepthReadStage::Complete:
            break;
    }
    return {};
}
