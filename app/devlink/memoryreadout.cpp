/*
 * Reads an instrument's stored memory through the serial port, then saves the bytes as a record
 * and passes them to a converter. A model's ReadoutProfile selects the line format in
 * OpenReadoutPort and the protocol in ReadInstrumentMemory. The resulting MemoryReadout carries
 * the dump, its status and a pointer to the profile, and from these the later steps choose the
 * message, the record layout and whether there is anything to save. Both transfers hold the port
 * lock from start to end and poll the caller's ReadoutStep, which ends them by returning false.
 */
#include "devlink/memoryreadout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>

#include "devlink/comport.h"
#include "devlink/deviceexchanges.h"
#include "devlink/modbus.h"
#include "devlink/progressform.h"
#include "devlink/recordfile3.h"
#include "devlink/surveyflags.h"

namespace {

// Memory limits of the instruments, in bytes.
constexpr uint32_t kVeronLimit = 17297280;  // 135,135 blocks of 128
constexpr uint32_t kLofLimit = 8388608;
constexpr uint32_t kKebLimit = 8650752;

// A Modbus row's marker must not be longer than its block, or the first search bound in
// ReadModbusMemory wraps below zero; 64 registers give 128 bytes, which just holds the 128-byte
// marker. The dielectric row has zeros there because its stream announces a length instead.
constexpr std::array<ReadoutProfile, 6> kProfiles = {{
    {"ВЕРОН", ReadoutLink::Modbus, 64, 128, kVeronLimit, true},
    {"ДИЭЛЬКОМЕТР", ReadoutLink::Dielectric, 0, 0, kDielectricBufferLimit, false},
    {"ЛОФ3-Т", ReadoutLink::Modbus, 64, 8, kLofLimit, false},
    {"ЛОФ3-С", ReadoutLink::Modbus, 64, 8, kLofLimit, false},
    {"КЕБ6", ReadoutLink::Modbus, 64, 16, kKebLimit, false},
    {"КЕБ7", ReadoutLink::Modbus, 63, 18, kKebLimit, false},
}};

// Eight pages of 64 two-byte registers make 1024 bytes; the image must be at least that long,
// since pages are copied to fixed offsets.
constexpr uint16_t kCalibrationPageRegisters = 64;
constexpr int kCalibrationPages = 8;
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
    // The first try goes out without asking, so keepGoing is polled only after a failure.
    for (int t = 0; t < ModbusTriesMany; ++t) {
        if (t > 0 && !keepGoing()) return false;
        if (ModbusWriteRegisters(kReadoutSlave, first, count, data, 1) == 0) return true;
    }
    return false;
}

// True means the exchange succeeded; the caller still checks how many bytes came.
bool ReadWithTries(uint16_t first, uint16_t count, std::vector<uint8_t>& data,
                   const std::function<bool()>& keepGoing) {
    for (int t = 0; t < ModbusTriesMany; ++t) {
        if (t > 0 && !keepGoing()) return false;
        if (ModbusReadRegisters(kReadoutSlave, first, count, data, 1) == 0) return true;
    }
    return false;
}

// Moves a window over the memory: each pass writes a byte address, then reads the block that
// appears at the window register. Blocks received before a stop or a lost link stay in the dump.
MemoryReadout ReadModbusMemory(const ReadoutProfile& p, const ReadoutStep& step) {
    MemoryReadout r;
    r.profile = &p;
    const uint32_t block = 2u * p.blockRegisters;
    const size_t marker = p.markerLength;
    // Allocated once; the last block may start just below the limit and end past it.
    r.dump.assign(size_t(p.memoryLimit) + block, 0);

    bool stopped = false;
    uint32_t a = 0;
    // A refusal is remembered, so step is not called again after it has returned false. An empty
    // step means the run cannot be stopped.
    auto keepGoing = [&] {
        if (!stopped && step && !step(a, p.memoryLimit)) stopped = true;
        return !stopped;
    };

    // Held for the whole run, so that no other exchange under this lock can change the address
    // between its write and the window read.
    auto lock = LockPort();
    std::vector<uint8_t> data;
    data.reserve(block + 8);
    size_t carry = 0;
    std::optional<size_t> end;
    // Stands if the loop runs out of addresses without meeting a marker, a stop or a failure.
    r.status = ReadoutStatus::LimitReached;
    while (a < p.memoryLimit) {
        if (!keepGoing()) break;
        // High byte first: the second 128-byte block, at 0x80, is sent as 00 00 00 80.
        const uint8_t address[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8),
                                    uint8_t(a)};
        if (!WriteWithTries(kMemoryAddressRegister, 2, address, keepGoing) ||
            !ReadWithTries(kMemoryWindowRegister, p.blockRegisters, data, keepGoing) ||
            data.size() != block) {
            // A failure on the first block means the instrument did not answer at all; later it
            // means the link was lost part way.
            if (!stopped) r.status = a == 0 ? ReadoutStatus::NoAnswer : ReadoutStatus::LinkLost;
            break;
        }
        std::copy(data.begin(), data.end(), r.dump.begin() + a);
        // The search steps back marker - 1 bytes to catch a marker split between two blocks. With
        // 128-byte blocks and a marker of 8, the first pass tries starts 0 to 120 and the second
        // 121 to 248.
        end = FindEndMarker(r.dump.data(), a - carry, a + block - marker, marker);
        if (end) break;
        carry = marker - 1;
        a += block;
    }
    if (stopped) r.status = ReadoutStatus::Stopped;
    if (end) r.status = *end == 0 ? ReadoutStatus::Empty : ReadoutStatus::Complete;
    // Without a marker this is the first address not read. It can pass the limit: 126-byte blocks
    // against 8650752 start last at 8650656 and end at 8650782.
    r.nextAddress = end ? 0 : a;
    // Drops the marker and what follows it, or the unread zeros.
    r.dump.resize(end ? *end : a);
    r.dump.shrink_to_fit();
    if (step && !stopped) step(uint32_t(r.dump.size()), p.memoryLimit);
    return r;
}

// One command byte starts a stream of a three-byte length followed by that many data bytes. The
// length is stored in announced before it is checked, so a refused length can still be shown to
// the user.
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
    // The three bytes may arrive over several slices. A limit of 250 ms would be waited as 100,
    // 100 and 50, with step polled before each; its total is 0 because the length is not known
    // yet.
    for (int waited = 0; got < 3 && waited < to.lengthAnswerMs; waited += kLengthSliceMs) {
        if (step && !step(0, 0)) {
            r.status = ReadoutStatus::Stopped;
            return r;
        }
        got += ComRead(head + got, size_t(3 - got),
                       std::min(kLengthSliceMs, to.lengthAnswerMs - waited));
    }
    if (got < 3) return r;
    // Low byte first: 10 27 00 in hex is 10000 bytes.
    r.announced = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16;
    if (r.announced == 0) {
        r.status = ReadoutStatus::Empty;
        return r;
    }
    // Checked before the buffer is sized, as three bytes can announce up to 16777215.
    if (r.announced > p.memoryLimit) {
        r.status = ReadoutStatus::LengthRefused;
        return r;
    }
    r.dump.resize(r.announced);
    uint32_t received = 0;
    r.status = ReadoutStatus::Complete;
    while (received < r.announced) {
        const size_t want = std::min<size_t>(kDielectricChunk, r.announced - received);
        // A negative result counts as nothing received; converted to size_t directly, it would
        // become a huge length.
        const auto n = size_t(std::max(ComRead(r.dump.data() + received, want, to.chunkMs), 0));
        received += uint32_t(n);
        if (step && !step(received, r.announced)) {
            r.status = ReadoutStatus::Stopped;
            break;
        }
        // A short chunk means the stream fell silent within chunkMs. What did arrive is already
        // counted and is kept.
        if (n < want) {
            r.status = ReadoutStatus::LinkLost;
            break;
        }
    }
    r.dump.resize(received);
    return r;
}

// The mutex and the map are built on first use, so a converter can be registered even during
// static initialisation.
std::mutex& ConvertersMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ReadoutConverter, std::less<>>& Converters() {
    static std::map<std::string, ReadoutConverter, std::less<>> m;
    return m;
}

// Text beyond 159 bytes is cut. Cyrillic takes two bytes a letter in UTF-8: the refused-length
// message needs 137 before its numbers, which leaves room for 22 digits.
std::string Format(const char* format, unsigned a, unsigned b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// The pointer leads into the static table and stays valid for the whole run; an unknown model
// gives null.
const ReadoutProfile* FindReadoutProfile(std::string_view deviceModel) {
    for (const ReadoutProfile& p : kProfiles)
        if (p.model == deviceModel) return &p;
    return nullptr;
}

// One shared set without a lock of its own, so change it before a read starts, not during one.
DielectricTimeouts& ReadoutDielectricTimeouts() {
    static DielectricTimeouts t;
    return t;
}

// Any open port is closed first, so the line always starts from a fresh opening. Modbus
// instruments get 8E1 without handshake; the dielectric one gets 8N1 with the handshake taken from
// PortUsbAdapter.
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

// Returns 0 when the number could not be read. A Modbus answer comes high byte first: 01 2C in hex
// is 300.
uint16_t ReadReadoutDeviceNumber(const ReadoutProfile& profile) {
    if (profile.link == ReadoutLink::Dielectric)
        return ReadDielectricNumber(ReadoutDielectricTimeouts().numberAnswerMs);
    std::vector<uint8_t> data;
    if (ModbusReadRegisters(kReadoutSlave, kDeviceNumberRegister, 1, data, ModbusTriesFew) != 0 ||
        data.size() != 2)
        return 0;
    return uint16_t(data[0] << 8 | data[1]);
}

CalibrationRead ReadCalibrationImage() {
    CalibrationRead c;
    c.image.assign(kCalibrationImageSize, 0);
    // A live survey polling the same instrument idles while the image is read.
    SurveyPauseScope pause;
    // The pause is declared before the lock, so it begins before the wait for the port and ends
    // after the port is released.
    auto lock = LockPort();
    std::vector<uint8_t> data;
    for (int i = 0; i < kCalibrationPages; ++i) {
        const auto first = uint16_t(kCalibrationRegister + kCalibrationPageRegisters * i);
        // A failed page stays zero rather than take the bytes of a broken answer.
        if (ModbusReadRegisters(kReadoutSlave, first, kCalibrationPageRegisters, data,
                                ModbusTriesFew) != 0) {
            c.failedPages.push_back(i + 1);
            continue;
        }
        std::copy_n(data.begin(), std::min<size_t>(data.size(), 128), c.image.begin() + 128 * i);
    }
    // Runs after all pages are in; failed pages are zeros, which the swap leaves unchanged.
    for (size_t k = 0; k + 1 < c.image.size(); k += 2) std::swap(c.image[k], c.image[k + 1]);
    return c;
}

// Failed pages 3 and 5 are listed as "3, 5" with plural wording; a single page gets the singular.
std::string CalibrationReadMessage(const CalibrationRead& read) {
    if (read.failedPages.empty()) return {};
    std::string pages;
    for (int page : read.failedPages) pages += (pages.empty() ? "" : ", ") + std::to_string(page);
    const bool one = read.failedPages.size() == 1;
    return "Калибровка прочитана не полностью: " + std::string(one ? "страница " : "страницы ") +
           pages + " из " + std::to_string(kCalibrationPages) +
           (one ? " не прочитана, в ней нули" : " не прочитаны, в них нули");
}

// The returned step refers to the channel, which must outlive it. Starting shown at -1 makes the
// first call write even at 0 percent.
ReadoutStep ChannelReadoutStep(ProgressChannel& channel) {
    return [&channel, shown = -1](uint32_t received, uint32_t total) mutable {
        const int percent = total ? int(uint64_t(received) * 100 / total) : 0;
        // One percent of the largest memory is about 173,000 bytes, so the byte step keeps the
        // text moving in between; it equals 100 blocks of 128.
        if (percent != shown || received % kProgressTextStep == 0) {
            shown = percent;
            channel.SetPosition(percent);
            channel.SetText(Format("Принято %u байт", received));
        }
        return !channel.BreakRequested();
    };
}

// A dielectric stream counts as a record once an acceptable length was announced, even if no data
// followed. A refused length also leaves announced set, hence the status test.
bool MemoryReadout::HasRecord() const {
    if (!profile) return false;
    if (profile->link == ReadoutLink::Dielectric)
        return announced != 0 && status != ReadoutStatus::LengthRefused;
    return !dump.empty();
}

// The result points to the given profile, so the profile must outlive it.
MemoryReadout ReadInstrumentMemory(const ReadoutProfile& profile, const ReadoutStep& step) {
    return profile.link == ReadoutLink::Modbus ? ReadModbusMemory(profile, step)
                                               : ReadDielectricMemory(profile, step);
}

// Returns the first start in from..to, both included, of markerLength bytes of 0xFF. It can read
// up to to + markerLength - 1, which must already be filled. With FF FF FF 00 at 0 and a marker of
// 8, the search resumes at 4, since every start from 0 to 3 would cover the 00.
std::optional<size_t> FindEndMarker(const uint8_t* data, size_t from, size_t to,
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
            return "Память прибора пуста";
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
            // Only the dielectric stream sets announced, so Modbus reads, and a stop before the
            // length came, take the second text.
            if (r.announced)
                return std::string(why) +
                       Format(": принято %u из %u байт. Запись неполная", size, r.announced);
            return std::string(why) +
                   Format(": принято %u байт, конец памяти не достигнут. Запись неполная", size);
        }
    }
    return {};
}

// The file path is filled in even when there is nothing to save, in which case written keeps its
// default.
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

// Replaces an earlier converter for the model; an empty one makes ConvertReadout return false.
void SetReadoutConverter(std::string_view deviceModel, ReadoutConverter converter) {
    std::lock_guard lock(ConvertersMutex());
    Converters()[std::string(deviceModel)] = std::move(converter);
}

bool ConvertReadout(const std::filesystem::path& recordPath, const MemoryReadout& readout) {
    if (!readout.HasRecord()) return false;
    // Copied under the lock and called after it is released, so a slow converter blocks nobody and
    // may itself call SetReadoutConverter.
    ReadoutConverter converter;
    {
        std::lock_guard lock(ConvertersMutex());
        auto it = Converters().find(readout.profile->model);
        if (it == Converters().end() || !it->second) return false;
        converter = it->second;
    }
    ConvertRequest request;
    request.recordPath = recordPath;
    // The request borrows the dump and calibration from readout, so these pointers are good only
    // while readout lives.
    request.dump = &readout.dump;
    request.length = uint32_t(readout.dump.size());
    request.deviceNumber = readout.deviceNumber;
    if (readout.profile->calibration) request.calibration = &readout.calibration;
    request.complete = readout.IsComplete();
    converter(request);
    return true;
}

// Local time without leading zeros: 5 January 2024, 09:03:07 gives "5Янв2024 9_3_7".
std::string ReadoutDateStamp(std::time_t t) {
    static constexpr const char* kMonths[12] = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                                                "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%d%s%d %d_%d_%d", tm.tm_mday, kMonths[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string ProposedRecordName(const std::string& deviceModel, uint16_t deviceNumber,
                               std::time_t t) {
    return deviceModel + "№" + std::to_string(deviceNumber) + "(" + ReadoutDateStamp(t) + ")";
}
