/*
 * Equips a memory model with the live commands of its photomultiplier board: the pulse count, the
 * converter record, the comparator threshold and the on/off switch. The single-byte commands and
 * the colon frames both work on the one board the model holds, so what one form writes the other
 * reads back. The byte-form writes take two steps, an echo and then the block, and the step
 * reached is kept in the command's argumentBytes. Commands added to the table after this setup do
 * not end such a wait.
 */
#include "devsim/models_gamma.h"

#include <cstring>
#include <string>

#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"

namespace devsim {

namespace {

constexpr uint8_t kVoltage = 1;
constexpr uint8_t kCount = 5;
constexpr uint8_t kDacWrite = 25;
constexpr uint8_t kDacRead = 26;
constexpr uint8_t kComparatorWrite = 27;
constexpr uint8_t kComparatorRead = 28;
constexpr uint8_t kOn = 32;
constexpr uint8_t kOff = 33;
constexpr int kComparatorBaud = 460800;

constexpr char kHex[] = "0123456789ABCDEF";

// Pads with leading zeros and drops higher digits: Hex(0x1234, 2) gives "34".
std::string Hex(uint32_t v, int digits) {
    std::string s;
    for (int i = digits - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 0xF];
    return s;
}

uint32_t FromHex(std::string_view digits) {
    return uint32_t(std::stoul(std::string(digits), nullptr, 16));
}

std::array<uint8_t, 6> RecordBytes(uint16_t code, float coefficient) {
    uint32_t bits;
    std::memcpy(&bits, &coefficient, 4);
    return {uint8_t(code >> 8), uint8_t(code),       uint8_t(bits),
            uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// The inverse of RecordBytes; r must hold at least six bytes.
void Store(FeuBoard& b, std::span<const uint8_t> r) {
    uint32_t bits =
        uint32_t(r[2]) | uint32_t(r[3]) << 8 | uint32_t(r[4]) << 16 | uint32_t(r[5]) << 24;
    b.code = uint16_t(r[0] << 8 | r[1]);
    std::memcpy(&b.coefficient, &bits, 4);
}

// The two-step writes wait for their block once the command was echoed;
// any other command ends the wait.
void Disarm(Model& m) {
    for (uint8_t code : {kDacWrite, kComparatorWrite}) m.commands[code].argumentBytes = 0;
}

}  // namespace

// The pieces meet at 1200 (3000) and 1700 (3200), so the curve has no jump there. At 1000 with k =
// 4 the ramp gives 10 + 200 * 2990 / 400 = 1505, and the jitter 4 % 3 makes it 1506.
uint32_t FeuPlateauCount(double volts, bool on, uint32_t k) {
    const uint32_t jitter = k % 3;
    if (!on || volts < 800) return 10 + jitter;
    double n;
    if (volts < 1200)
        n = 10 + (volts - 800) * (3000.0 - 10) / 400;
    else if (volts <= 1700)
        n = 3000 + (volts - 1200) * 0.4;
    else
        n = 3200 + (volts - 1700) * 20;
    return uint32_t(n) + jitter;
}

void AddGammaLiveCommands(ByteMemoryModel& model) {
    // Replaces the table the model held, so a test's own table has to be set after this call.
    model.calibrationTable = DeviceTable({TablePoints(4, {{100, 10}, {200, 20}})});
    using Args = std::span<const uint8_t>;
    model.AddCommand(kVoltage, 0, [](ByteMemoryModel& m, Args) {
        return Reply{{uint8_t(m.voltage.Next())}, 0};
    });
    model.AddCommand(kCount, 0, [](ByteMemoryModel& m, Args) {
        FeuBoard& b = m.board;
        // The readings counter is shared with frame "03", so requests of either form advance one
        // sequence.
        const uint32_t n = b.counts(b.Volts(), b.on, b.readings++);
        return Reply{{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)}, 0};
    });
    model.AddCommand(kDacRead, 0, [](ByteMemoryModel& m, Args) {
        const auto r = RecordBytes(m.board.code, m.board.coefficient);
        return Reply{{r.begin(), r.end()}, 0};
    });
    model.AddCommand(kDacWrite, 0, [](ByteMemoryModel& m, Args a) {
        FeuBoard& b = m.board;
        // One handler serves both steps: without arguments it echoes and makes the command take
        // six bytes after its code next time.
        if (a.empty()) {
            m.commands[kDacWrite].argumentBytes = 6;
            return Reply{{kDacWrite}, 0};
        }
        Disarm(m);
        std::array<uint8_t, 6> block;
        std::copy(a.begin(), a.end(), block.begin());
        // Refused blocks are recorded too; only a result of 0 changes the board.
        b.dacWrites.push_back(block);
        if (b.dacWriteResult == 0) Store(b, a);
        return Reply{{b.dacWriteResult}, b.dacWriteMs};
    });
    model.AddCommand(kComparatorRead, 0, [](ByteMemoryModel& m, Args) {
        return Reply{{uint8_t(m.board.comparator >> 8), uint8_t(m.board.comparator)}, 0};
    });
    model.AddCommand(kComparatorWrite, 0, [](ByteMemoryModel& m, Args a) {
        FeuBoard& b = m.board;
        if (a.empty()) {
            m.commands[kComparatorWrite].argumentBytes = 2;
            return Reply{{kComparatorWrite}, 0};
        }
        Disarm(m);
        // High byte first: 01 F4 sets 500.
        if (b.comparatorWriteResult == 0) b.comparator = uint16_t(a[0] << 8 | a[1]);
        return Reply{{b.comparatorWriteResult}, 0};
    });
    model.commands[kComparatorRead].lineBaud = kComparatorBaud;
    model.commands[kComparatorWrite].lineBaud = kComparatorBaud;
    for (bool on : {true, false})
        model.AddCommand(on ? kOn : kOff, 0, [on](ByteMemoryModel& m, Args) {
            m.board.on = on;
            m.board.switches.push_back(on);
            return Reply{};
        });
    // Every other command ends a two-step write's wait for its block.
    for (auto& [code, command] : model.commands) {
        // These two arm and end the wait in their own handlers.
        if (code == kDacWrite || code == kComparatorWrite) continue;
        command.handler = [h = std::move(command.handler)](Model& m, Args a) {
            Disarm(m);
            return h(m, a);
        };
    }

    auto& frames = model.frameCommands;
    // The cast holds because these handlers are installed on a ByteMemoryModel only.
    auto board = [](Model& m) -> FeuBoard& { return static_cast<ByteMemoryModel&>(m).board; };
    frames["03"] = {0, [board](Model& m, std::string_view) {
                        Disarm(m);
                        FeuBoard& b = board(m);
                        const uint32_t n = b.counts(b.Volts(), b.on, b.readings++) & 0xFFFFFF;
                        const std::string f = ColonFrame("03", Hex(n, 6));
                        return Reply{{f.begin(), f.end()}, 0};
                    }};
    frames["01"] = {0, [board](Model& m, std::string_view) {
                        Disarm(m);
                        const FeuBoard& b = board(m);
                        std::string payload = Hex(b.code, 4);
                        const auto r = RecordBytes(b.code, b.coefficient);
                        // Starts at 2 because the code's two bytes are already in the payload as
                        // four digits.
                        for (int i = 2; i < 6; ++i) payload += Hex(r[size_t(i)], 2);
                        const std::string f = ColonFrame("01", payload);
                        return Reply{{f.begin(), f.end()}, 0};
                    }};
    // Takes the whole record in one step, twelve digits without an echo, and stores it whatever
    // dacWriteResult says.
    frames["02"] = {12, [board](Model& m, std::string_view p) {
                        Disarm(m);
                        std::array<uint8_t, 6> r;
                        const uint16_t code = uint16_t(FromHex(p.substr(0, 4)));
                        r[0] = uint8_t(code >> 8);
                        r[1] = uint8_t(code);
                        for (size_t i = 0; i < 4; ++i)
                            r[2 + i] = uint8_t(FromHex(p.substr(4 + 2 * i, 2)));
                        FeuBoard& b = board(m);
                        b.dacWrites.push_back(r);
                        Store(b, r);
                        return Reply{};
                    }};
}

}  // namespace devsim
