/*
 * Provides what the simulated instruments share: a bank of 65536 registers, a table of model
 * factories by name, and helpers for Modbus CRCs and colon frames. MakeModel finds a factory in
 * the table and runs it. The table is filled on first use, and the functions that reach it from
 * outside hold one mutex while they do.
 */
#include "devsim/model.h"

#include "devsim/identification.h"

#include <mutex>

namespace devsim {

RegisterBank::RegisterBank() : values_(65536), defined_(65536) {}

// Registers beyond 65535 are left out, not wrapped round to 0, since the index is summed in
// size_t.
void RegisterBank::Define(uint16_t first, size_t count, uint16_t value) {
    for (size_t i = 0; i < count && first + i < values_.size(); ++i) {
        values_[first + i] = value;
        defined_[first + i] = true;
    }
}

void RegisterBank::Define(uint16_t first, std::span<const uint16_t> values) {
    for (size_t i = 0; i < values.size() && first + i < values_.size(); ++i) {
        values_[first + i] = values[i];
        defined_[first + i] = true;
    }
}

void RegisterBank::DefineBytes(uint16_t first, std::span<const uint8_t> bytes) {
    std::vector<uint16_t> words((bytes.size() + 1) / 2);
    // The first byte of a pair is the high one, and an odd last byte fills a high half: 12 34 56
    // becomes 0x1234, 0x5600.
    for (size_t i = 0; i < bytes.size(); ++i) words[i / 2] |= uint16_t(bytes[i] << (i % 2 ? 0 : 8));
    Define(first, words);
}

// A range that runs past the last register fails as a whole, whereas Get returns a shorter list
// for it.
bool RegisterBank::IsDefined(uint32_t first, size_t count) const {
    if (first + count > defined_.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (!defined_[first + i]) return false;
    return true;
}

std::vector<uint16_t> RegisterBank::Get(uint16_t first, size_t count) const {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count && first + i < values_.size(); ++i)
        out.push_back(values_[first + i]);
    return out;
}

void Model::AddFixedReply(uint8_t code, std::vector<uint8_t> reply) {
    commands[code] = Command{0, [reply](Model&, std::span<const uint8_t>) {
                                 return Reply{reply, 0};
                             }};
}

namespace {

std::mutex g_registryMutex;

std::map<std::string, ModelFactory, std::less<>>& Registry() {
    static std::map<std::string, ModelFactory, std::less<>> registry = [] {
        std::map<std::string, ModelFactory, std::less<>> r;
        // A bare Modbus slave: every register exists and reads 0 until written.
        r["modbus"] = [] {
            auto m = std::make_unique<Model>("modbus");
            m->modbus = true;
            m->registers.Define(0, 65536);
            return m;
        };
        // Takes the map as an argument because calling Registry() from here would re-enter its own
        // initialisation.
        AddIdentificationModels(r);
        return r;
    }();
    return registry;
}

}  // namespace

void RegisterModel(const std::string& name, ModelFactory factory) {
    std::lock_guard lock(g_registryMutex);
    Registry()[name] = std::move(factory);
}

std::unique_ptr<Model> MakeModel(std::string_view name) {
    ModelFactory factory;
    {
        // The factory is copied under the lock and run after its release, so one that uses the
        // registry itself does not deadlock on this non-recursive mutex.
        std::lock_guard lock(g_registryMutex);
        auto it = Registry().find(name);
        if (it == Registry().end()) return nullptr;
        factory = it->second;
    }
    return factory();
}

std::vector<std::string> ModelNames() {
    std::lock_guard lock(g_registryMutex);
    std::vector<std::string> names;
    for (const auto& [name, factory] : Registry()) names.push_back(name);
    return names;
}

uint16_t Crc16(std::span<const uint8_t> bytes) {
    // Bitwise on purpose: the simulator must not share the master's table.
    uint16_t crc = 0xFFFF;
    // Works from the least significant bit with the reflected polynomial 0xA001; the ASCII digits
    // 1 to 9 give 0x4B37.
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

void AppendCrc(std::vector<uint8_t>& frame) {
    uint16_t crc = Crc16(frame);
    frame.push_back(uint8_t(crc));
    frame.push_back(uint8_t(crc >> 8));
}

bool CrcMatches(std::span<const uint8_t> frame) {
    // Two CRC bytes need at least one byte of content before them.
    if (frame.size() < 3) return false;
    uint16_t crc = Crc16(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == uint8_t(crc) && frame[frame.size() - 1] == uint8_t(crc >> 8);
}

uint8_t FrameChecksum(std::string_view commandAndPayload) {
    unsigned sum = 0;
    for (char c : commandAndPayload) sum += uint8_t(c);
    // Brings the sum of all bytes to 0 modulo 256. The command "A" alone sums to 65, so the
    // checksum is 191 and ColonFrame returns ":ABF".
    return uint8_t((256 - sum % 256) % 256);
}

std::string ColonFrame(std::string_view command, std::string_view payload) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string body = std::string(command) + std::string(payload);
    const uint8_t sum = FrameChecksum(body);
    return ":" + body + kHex[sum >> 4] + kHex[sum & 0xF];
}

}  // namespace devsim
