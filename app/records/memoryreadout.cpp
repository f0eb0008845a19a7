#include "records/memoryreadout.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/recordfile3.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/modbus.h"
#include "link/progresschannel.h"
#include "records/bytememoryread.h"

namespace {

// The progress text is also refreshed at this step of bytes.
constexpr uint32_t kProgressTextStep = 12800;
// Slices of the long wait for the dielectric length, so a stop ends it early.
constexpr int kLengthSliceMs = 100;
constexpr int kStreamCommandWriteMs = 100;

// Each try of a request is sent by itself so that a stop between tries ends
// a long run of failing tries at once; on the wire it is the same as one
// call with all the tries.
bool WriteWithTries(uint16_t first, uint16_t count, std::span<const uint8_t> data,
                    const std::function<bool()>& keepGoing) {
    for (int t = 0; t < ModbusTriesMany; ++t) {
        if (t > 0 && !keepGoing()) return false;
        if (ModbusWriteRegisters(kReadoutSlave, first, count, data, 1) == 0) return true;
    }
    return false;
}

bool ReadWithTries(uint16_t first, uint16_t count, std::vector<uint8_t>& data,
                   const std::function<bool()>& keepGoing) {
    for (int t = 0; t < ModbusTriesMany; ++t) {
        if (t > 0 && !keepGoing()) return false;
        if (ModbusReadRegisters(kReadoutSlave, first, count, data, 1) == 0) return true;
    }
    return false;
}

MemoryReadout ReadModbusMemory(const ReadoutProfile& p, const ReadoutStep& step) {
    MemoryReadout r;
    r.profile = &p;
    const uint32_t block = 2u * p.blockRegisters;
    const size_t marker = p.markerLength;
    // Allocated once; the last block may start just below the limit and end past it.
    r.dump.assign(size_t(p.memoryLimit) + block, 0);

    bool stopped = false;
    uint32_t a = 0;
    auto keepGoing = [&] {
        if (!stopped && step && !step(a, p.memoryLimit)) stopped = true;
        return !stopped;
    };

    auto lock = LockPort();
    std::vector<uint8_t> data;
    data.reserve(block + 8);
    size_t carry = 0;
    std::optional<size_t> end;
    r.status = ReadoutStatus::LimitReached;
    while (a < p.memoryLimit) {
        if (!keepGoing()) break;
        const uint8_t address[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8),
                                    uint8_t(a)};
        if (!WriteWithTries(kMemoryAddressRegister, 2, address, keepGoing) ||
            !ReadWithTries(kMemoryWindowRegister, p.blockRegisters, data, keepGoing) ||
            data.size() != block) {
            if (!stopped) r.status = a == 0 ? ReadoutStatus::NoAnswer : ReadoutStatus::LinkLost;
            break;
        }
        std::copy(data.begin(), data.end(), r.dump.begin() + a);
        end = FindEndMarker(r.dump, a - carry, a + block - marker, marker);
        if (end) break;
        carry = marker - 1;
        a += block;
    }
    if (stopped) r.status = ReadoutStatus::Stopped;
    if (end) r.status = *end == 0 ? ReadoutStatus::Empty : ReadoutStatus::Complete;
    r.nextAddress = end ? 0 : a;
    r.dump.resize(end ? *end : a);
    r.dump.shrink_to_fit();
    if (step && !stopped) step(uint32_t(r.dump.size()), p.memoryLimit);
    return r;
}

MemoryReadout ReadDielectricMemory(const ReadoutProfile& p, const ReadoutStep& step) {
    MemoryReadout r;
    r.profile = &p;
    r.status = ReadoutStatus::NoAnswer;
    auto lock = LockPort();
    if (!PortHandle.IsOpen()) return r;
    const uint8_t command = kDielectricStreamCommand;
    if (ComWrite(&command, 1, kStreamCommandWriteMs) != 1) return r;

    const DielectricTimeouts& to = ReadoutDielectricTimeouts();
    uint8_t head[3] = {};
    int got = 0;
    for (int waited = 0; got < 3 && waited < to.lengthAnswerMs; waited += kLengthSliceMs) {
        if (step && !step(0, 0)) {
            r.status = ReadoutStatus::Stopped;
            return r;
        }
        got += ComRead(head + got, size_t(3 - got),
                       std::min(kLengthSliceMs, to.lengthAnswerMs - waited));
    }
    if (got < 3) return r;
    r.announced = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16;
    if (r.announced == 0) {
        r.status = ReadoutStatus::Empty;
        return r;
    }
    if (r.announced > p.memoryLimit) {
        r.status = ReadoutStatus::LengthRefused;
        return r;
    }
    r.dump.resize(r.announced);
    uint32_t received = 0;
    r.status = ReadoutStatus::Complete;
    while (received < r.announced) {
        const size_t want = std::min<size_t>(kDielectricChunk, r.announced - received);
        const auto n = size_t(std::max(ComRead(r.dump.data() + received, want, to.chunkMs), 0));
        received += uint32_t(n);
        if (step && !step(received, r.announced)) {
            r.status = ReadoutStatus::Stopped;
            break;
        }
        if (n < want) {
            r.status = ReadoutStatus::LinkLost;
            break;
        }
    }
    r.dump.resize(received);
    return r;
}

// The models the instrument table says are read here.
const std::vector<ReadoutProfile>& Profiles() {
    static const std::vector<ReadoutProfile> profiles = [] {
        std::vector<ReadoutProfile> v;
        for (const Instrument& i : Instruments()) {
            if (i.readout.kind == ReadoutKind::None) continue;
            const ReadoutLink link = i.readout.kind == ReadoutKind::ModbusMemory
                                         ? ReadoutLink::Modbus
                                         : ReadoutLink::Dielectric;
            v.push_back({i.name, link, i.readout.blockRegisters, i.readout.markerLength,
                         i.memorySize.value_or(0), i.readout.calibration});
        }
        return v;
    }();
    return profiles;
}

std::mutex& ConvertersMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ReadoutConverter, std::less<>>& Converters() {
    static std::map<std::string, ReadoutConverter, std::less<>> m;
    return m;
}

std::string Format(const char* format, unsigned a, unsigned b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

const ReadoutProfile* FindReadoutProfile(std::string_view deviceModel) {
    for (const ReadoutProfile& p : Profiles())
        if (p.model == deviceModel) return &p;
    return nullptr;
}

DielectricTimeouts& ReadoutDielectricTimeouts() {
    static DielectricTimeouts t;
    return t;
}

bool OpenReadoutPort(const ReadoutProfile& profile) {
    auto lock = LockPort();
    PortClose();
    if (!PortOpen()) return false;
    const bool modbus = profile.link == ReadoutLink::Modbus;
    PortDcbText = LineFormatText(modbus ? kLineFormat8E1 : kLineFormat8N1, PortBaud);
    return ComSetup(PortDcbText, modbus ? 0 : uint8_t(PortUsbAdapter)) == 0;
}

void ClosePortAfterReadout() {
    PortClose();
}

uint16_t ReadReadoutDeviceNumber(const ReadoutProfile& profile) {
    if (profile.link == ReadoutLink::Dielectric)
        return ReadDielectricNumber(ReadoutDielectricTimeouts().numberAnswerMs);
    std::vector<uint8_t> data;
    if (ModbusReadRegisters(kReadoutSlave, kDeviceNumberRegister, 1, data, ModbusTriesFew) != 0 ||
        data.size() != 2)
        return 0;
    return uint16_t(data[0] << 8 | data[1]);
}

ReadoutStep ChannelReadoutStep(ProgressChannel& channel) {
    return [&channel, shown = -1, last = ~0u, tries = 0](uint32_t received,
                                                          uint32_t total) mutable {
        const int percent = total ? int(uint64_t(received) * 100 / total) : 0;
        // The Modbus loop asks again at the same count only before another
        // try of a request that got no answer (the dielectric meter's wait
        // for its length, with no total yet, is not a try).
        tries = total && received == last ? tries + 1 : 1;
        last = received;
        if (tries > 1) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Прибор не отвечает: попытка %d из %d. Принято %u байт",
                          std::min(tries, ModbusTriesMany), ModbusTriesMany, received);
            channel.SetPosition(percent);
            channel.SetText(text);
        } else if (percent != shown || received % kProgressTextStep == 0) {
            shown = percent;
            channel.SetPosition(percent);
            channel.SetText(Format("Принято %u байт", received));
        }
        return !channel.BreakRequested();
    };
}

bool MemoryReadout::HasRecord() const {
    if (!profile) return false;
    if (profile->link == ReadoutLink::Dielectric)
        return announced != 0 && status != ReadoutStatus::LengthRefused;
    return !dump.empty();
}

MemoryReadout ReadInstrumentMemory(const ReadoutProfile& profile, const ReadoutStep& step) {
    return profile.link == ReadoutLink::Modbus ? ReadModbusMemory(profile, step)
                                               : ReadDielectricMemory(profile, step);
}

std::optional<size_t> FindEndMarker(std::span<const uint8_t> data, size_t from, size_t to,
                                    size_t markerLength) {
    size_t run = 0;  // 0xFF bytes ending just before position p + run
    for (size_t p = from; p <= to;) {
        while (run < markerLength && data[p + run] == 0xFF) ++run;
        if (run == markerLength) return p;
        // The byte at p + run breaks every marker starting up to it.
        p += run + 1;
        run = 0;
    }
    return std::nullopt;
}

std::string ReadoutMessage(const MemoryReadout& r) {
    const auto size = unsigned(r.dump.size());
    switch (r.status) {
        case ReadoutStatus::Complete:
        case ReadoutStatus::LimitReached:
            return {};
        case ReadoutStatus::Empty:
            return kMemoryEmptyText;
        case ReadoutStatus::NoAnswer:
            return "Нет связи с прибором";
        case ReadoutStatus::LengthRefused:
            return Format(
                "Прибор сообщил длину памяти %u байт, больше допустимых %u байт. Чтение "
                "отменено",
                r.announced, kDielectricBufferLimit);
        case ReadoutStatus::LinkLost:
        case ReadoutStatus::Stopped: {
            const char* why =
                r.status == ReadoutStatus::Stopped ? "Чтение прервано" : "Прибор перестал отвечать";
            if (r.announced)
                return std::string(why) +
                       Format(": принято %u из %u байт. Запись неполная", size, r.announced);
            return std::string(why) +
                   Format(": принято %u байт, конец памяти не достигнут. Запись неполная", size);
        }
    }
    return {};
}

ReadoutSave SaveReadoutRecord(const std::filesystem::path& recordPath,
                              const std::string& deviceModel, const MemoryReadout& readout) {
    ReadoutSave s;
    s.file = RecordFilePath(recordPath);
    if (!readout.HasRecord()) return s;
    const std::vector<uint8_t> bytes =
        readout.profile->link == ReadoutLink::Dielectric
            ? BuildDielectricRecord(deviceModel, uint8_t(readout.deviceNumber), readout.dump)
            : BuildMemoryRecord(deviceModel, readout.dump,
                                readout.profile->calibration ? std::span(readout.calibration)
                                                             : std::span<const uint8_t>());
    RecordWriteResult w = WriteRecordFile(recordPath, bytes);
    s.written = w.ok;
    s.error = w.error;
    return s;
}

ReadoutPreamble ReadReadoutPreamble(const ReadoutProfile& profile) {
    ReadoutPreamble p;
    p.deviceNumber = ReadReadoutDeviceNumber(profile);
    if (profile.calibration) p.image = ReadCalibrationImage();
    return p;
}

ReadoutEnd FinishReadout(const std::filesystem::path& recordPath, const std::string& deviceModel,
                         MemoryReadout& readout, const ReadoutPreamble& preamble) {
    readout.deviceNumber = preamble.deviceNumber;
    if (readout.profile && readout.profile->calibration) readout.calibration = preamble.image.image;
    ReadoutEnd end;
    end.recorded = readout.HasRecord();
    if (end.recorded) end.save = SaveReadoutRecord(recordPath, deviceModel, readout);
    end.message = ReadoutMessage(readout);
    // The record keeps the image as read; the user learns which pages are
    // zeros before the conversion works them into the curves.
    if (end.recorded) end.calibrationMessage = CalibrationReadMessage(preamble.image);
    return end;
}

void SetReadoutConverter(std::string_view deviceModel, ReadoutConverter converter) {
    std::lock_guard lock(ConvertersMutex());
    Converters()[std::string(deviceModel)] = std::move(converter);
}

bool ConvertReadout(const std::filesystem::path& recordPath, const MemoryReadout& readout) {
    if (!readout.HasRecord()) return false;
    ReadoutConverter converter;
    {
        std::lock_guard lock(ConvertersMutex());
        auto it = Converters().find(readout.profile->model);
        if (it == Converters().end() || !it->second) return false;
        converter = it->second;
    }
    ConvertRequest request;
    request.recordPath = recordPath;
    request.dump = &readout.dump;
    request.length = uint32_t(readout.dump.size());
    request.deviceNumber = readout.deviceNumber;
    if (readout.profile->calibration) request.calibration = &readout.calibration;
    request.complete = readout.IsComplete();
    converter(request);
    return true;
}
