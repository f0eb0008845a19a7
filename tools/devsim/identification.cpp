#include "devsim/identification.h"

#include <memory>
#include <string_view>
#include <vector>

namespace devsim {

namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

ModelFactory CommandProfile(std::string name, std::map<uint8_t, std::vector<uint8_t>> replies) {
    return [name, replies] {
        auto m = std::make_unique<Model>(name);
        for (const auto& [code, reply] : replies) m->AddFixedReply(code, reply);
        return m;
    };
}

// The depth instruments wake up on the letters d, e, p, t sent one by one
// (the program reopens the port between them) and answer the 't' with '"'.
// The depth recorder answers the first wake-up and then tells its name; the
// depth linker answers only from the second one on.
ModelFactory WakeUpProfile(std::string name, int answeredFrom, bool tellsName) {
    return [=] {
        auto m = std::make_unique<Model>(name);
        struct State {
            std::string letters;
            int wakeUps = 0;
            bool awake = false;
        };
        auto state = std::make_shared<State>();
        // Each letter continues the word only when the ones before it came in order.
        auto letter = [state](std::string before, char c) {
            return Command{0, [=](Model&, std::span<const uint8_t>) {
                               const bool starts = before.empty();
                               state->letters =
                                   starts || state->letters == before ? before + c : "";
                               return Reply{};
                           }};
        };
        m->commands['d'] = letter("", 'd');
        m->commands['e'] = letter("d", 'e');
        m->commands['p'] = letter("de", 'p');
        m->commands['t'] = Command{0, [=](Model&, std::span<const uint8_t>) {
                                       const bool complete = state->letters == "dep";
                                       state->letters.clear();
                                       if (!complete) return Reply{};
                                       if (++state->wakeUps < answeredFrom) return Reply{};
                                       state->awake = true;
                                       return Reply{{'"'}, 0};
                                   }};
        if (tellsName)
            m->commands['V'] =
                Command{0, [=](Model&, std::span<const uint8_t>) {
                            return state->awake ? Reply{Bytes("DEPTH2a"), 0} : Reply{};
                        }};
        return m;
    };
}

constexpr uint16_t kIdentificationRegister = 0x1015;
constexpr size_t kIdentificationBytes = 32;

std::vector<uint8_t> IdentificationText(ModbusTool tool) {
    switch (tool) {
        case ModbusTool::Veron:
            return Bytes("VERON_V1.2");
        case ModbusTool::Lof3S:
            return Bytes(std::string_view("LOF3\0S", 6));
        case ModbusTool::Lof3T:
            return Bytes("LOF3T");
        case ModbusTool::Keb6:
            return Bytes("KEB6_V1.0");
        case ModbusTool::Keb7:
            break;
    }
    return Bytes("KEB7_V2");
}

ModelFactory ModbusProfile(std::string name, ModbusTool tool, int baud) {
    return [=] {
        auto m = std::make_unique<Model>(name);
        m->modbus = true;
        m->lineBaud = baud;
        DefineIdentification(*m, tool);
        m->registers.Define(0x0001, 1, kIdentificationDeviceNumber);
        return m;
    };
}

}  // namespace

std::vector<uint8_t> Filler(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(0xA0 + i);
    return b;
}

void DefineIdentification(Model& model, ModbusTool tool) {
    std::vector<uint8_t> text = IdentificationText(tool);
    text.resize(kIdentificationBytes, 0);
    model.registers.DefineBytes(kIdentificationRegister, text);
}

void AddIdentificationModels(std::map<std::string, ModelFactory, std::less<>>& r) {
    // Replies to 'V': the identification text and as many further bytes as
    // each instrument sends (their meaning is not looked at).
    const std::pair<const char*, const char*> kVReplies[] = {
        {"id-vyr", "VYRV1.0"},       {"id-fel-nm-as", "FEL-NM-AS1"},
        {"id-donk-3", "DONK-3V1"},   {"id-fel-nm-ad", "FEL-NM-AD-021"},
        {"id-goz", "GOZV10"},        {"id-donk-5", "DONK-5V1"},
        {"id-donk-5.2", "DONK-5V2"}, {"id-pel-32", "PEL32V10"},
        {"id-pel-32m", "PEL32V20"},  {"id-fel-orp1", "FELAV10"},
        {"id-keb4", "KEB-4V20"},     {"id-tevo-42", "TEVO42V100"},
        {"id-hox", "HOX0001"},       {"id-lof-i2", "LOFI201"},
    };
    for (auto [name, reply] : kVReplies) r[name] = CommandProfile(name, {{'V', Bytes(reply)}});

    r["id-fel-a"] = CommandProfile("id-fel-a", {{'5', Filler(24)}});
    r["id-fel-orp1-5"] = CommandProfile("id-fel-orp1-5", {{'5', Filler(69)}});
    r["id-keb3-150"] = CommandProfile("id-keb3-150", {{0x18, Filler(2)}, {0x16, Filler(9)}});
    r["id-lof-i2-t"] = CommandProfile("id-lof-i2-t", {{'t', Filler(7)}});
    r["id-keb3"] =
        CommandProfile("id-keb3", {{0x01, Filler(2)}, {0x07, Filler(2)}, {0x06, Filler(2)}});
    r["id-lof-i"] =
        CommandProfile("id-lof-i", {{0x01, Filler(1)}, {0x07, Filler(2)}, {0x06, Filler(2)}});
    r["id-bih"] = WakeUpProfile("id-bih", 1, true);
    r["id-privyazchik"] = WakeUpProfile("id-privyazchik", 2, false);
    r["id-ir-reader"] = CommandProfile("id-ir-reader", {{'U', Filler(7)}});

    r["id-veron"] = ModbusProfile("id-veron", ModbusTool::Veron, 460800);
    r["id-veron-stray"] = [] {
        std::unique_ptr<Model> m = ModbusProfile("id-veron-stray", ModbusTool::Veron, 460800)();
        auto answered = std::make_shared<bool>(false);
        m->onNoise = [answered](Model&, std::span<const uint8_t> noise) {
            if (*answered || noise[0] != 'V') return Reply{};
            *answered = true;
            return Reply{{0x00}, 0};
        };
        return m;
    };
    r["id-lof3-s"] = ModbusProfile("id-lof3-s", ModbusTool::Lof3S, 460800);
    r["id-lof3-t"] = ModbusProfile("id-lof3-t", ModbusTool::Lof3T, 1500000);
    r["id-keb6"] = ModbusProfile("id-keb6", ModbusTool::Keb6, 1500000);
    r["id-keb7"] = ModbusProfile("id-keb7", ModbusTool::Keb7, 1500000);
}

}  // namespace devsim
