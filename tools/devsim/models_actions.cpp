/*
 * Builds simulated instruments whose memory erase, clock, number and wake-up dialogue can be
 * exercised over the line. Each factory fills the command table of a fresh ActionModel with
 * handlers that receive a plain Model, cast it back and keep their state in its fields, so one
 * command sees what an earlier one left. Most tables stay as built, but the depth recorder
 * rewrites its own while it collects a depth and must be woken before each command. The factories
 * are registered once, either during static initialisation or by the first call that asks for a
 * model.
 */
#include "devsim/models_actions.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace devsim {

namespace {

// The cast is unchecked, so handlers that use it may be installed only on ActionModel objects.
ActionModel& State(Model& m) {
    return static_cast<ActionModel&>(m);
}

// An erase of the action models fills their memory with 0xFF, as erased
// flash reads, and leaves nothing recorded.
void AddClearCommand(ActionModel& m, uint8_t code) {
    // The erase keeps the size of memory, so 256 bytes stay 256 bytes of 0xFF. The length read
    // goes by recordedBytes, and it is the zero there that makes it announce nothing afterwards.
    AddTwoStepClear(m, code, [](Model& model) {
        model.memory.assign(model.memory.size(), 0xFF);
        State(model).recordedBytes = 0;
    });
}

// The piece starts with all of its 256 bytes recorded as 0x5A, a value that differs from the
// erased 0xFF, so a test can see whether the erase happened.
std::unique_ptr<Model> ClearModel(const char* name, uint8_t code) {
    auto m = std::make_unique<ActionModel>(name);
    m->memory.assign(256, 0x5A);
    m->recordedBytes = m->memory.size();
    AddClearCommand(*m, code);
    return m;
}

std::unique_ptr<Model> DielectricModel() {
    auto m = std::make_unique<ActionModel>("dielectric-actions");
    m->memory.assign(256, 0x5A);
    // Its erase leaves nothing to read: command 4 then announces length 0.
    AddTwoStepClear(*m, 2, [](Model& model) { model.memory.clear(); });
    m->commands[19] = Command{0, [](Model& model, std::span<const uint8_t>) {
                                  return Reply{{State(model).number}, 0};
                              }};
    m->commands[4] = Command{0, [](Model& model, std::span<const uint8_t>) {
                                 ActionModel& s = State(model);
                                 // The announced length can be overridden without touching the
                                 // stream, which lets a test make the two disagree. Unset, 256
                                 // bytes of memory are announced as 00 01 00.
                                 const uint32_t n =
                                     s.announcedLength.value_or(uint32_t(s.memory.size()));
                                 Reply r{{}, 0};
                                 r.bytes.reserve(3 + s.memory.size());
                                 for (int shift : {0, 8, 16})
                                     r.bytes.push_back(uint8_t(n >> shift));
                                 r.bytes.insert(r.bytes.end(), s.memory.begin(), s.memory.end());
                                 return r;
                             }};
    m->commands[20] = Command{1, [](Model& model, std::span<const uint8_t> a) {
                                  // The argument count of 1 in the table is what makes a[0] valid.
                                  // The new number is echoed, and command 19 answers with it from
                                  // then on.
                                  State(model).number = a[0];
                                  return Reply{{a[0]}, 0};
                              }};
    return m;
}

std::unique_ptr<Model> GaugeClockModel() {
    auto m = std::make_unique<ActionModel>("gauge-clock");
    m->commands['t'] = Command{0, [](Model& model, std::span<const uint8_t>) {
                                   // This is the seven-byte BCD array of ActionModel, which hides
                                   // the time source of the same name in Model. Now() still uses
                                   // the time source.
                                   const auto& c = State(model).clock;
                                   return Reply{{c.begin(), c.end()}, 0};
                               }};
    m->commands['T'] = Command{7, [](Model& model, std::span<const uint8_t> a) {
                                   ActionModel& s = State(model);
                                   // The acknowledgement does not depend on keepsClock, so only
                                   // reading the clock back shows that a write was dropped.
                                   if (s.keepsClock) std::copy(a.begin(), a.end(), s.clock.begin());
                                   return Reply{{s.clockAck}, 0};
                               }};
    return m;
}

// The depth recorder listens only after "dept" and then takes one command.
void AddDepthRecorderCommands(ActionModel& m);

// Wraps a recorder command so that it spends the wake-up: awake is dropped before f runs, and the
// next command needs a new "dept". A command that arrives while the recorder sleeps is met with
// silence, and in either state it breaks off a partly received "dept".
Command Awake(std::function<Reply(ActionModel&, std::span<const uint8_t>)> f, size_t args = 0) {
    return Command{args, [f](Model& model, std::span<const uint8_t> a) {
                       ActionModel& s = State(model);
                       s.wakeStep = 0;
                       if (!s.awake) return Reply{};
                       s.awake = false;
                       return f(s, a);
                   }};
}

Command WakeLetter(int position) {
    return Command{0, [position](Model& model, std::span<const uint8_t>) {
                       ActionModel& s = State(model);
                       // A letter out of turn starts the word again, and a 'd' counts as its first
                       // letter. So "dedept" still wakes the recorder: the second 'd' sets the
                       // step to 1, and "ept" completes it.
                       if (s.wakeStep != position) {
                           s.wakeStep = position == 0 ? 1 : 0;
                           return Reply{};
                       }
                       if (position < 3) {
                           s.wakeStep = position + 1;
                           return Reply{};
                       }
                       s.wakeStep = 0;
                       // The counter goes up at each complete "dept". With firstWakeAnswer set,
                       // the first one returns here before awake is set, so the program has to
                       // send the word again.
                       if (++s.wakeUps == 1 && s.firstWakeAnswer)
                           return Reply{{*s.firstWakeAnswer}, 0};
                       s.awake = true;
                       return Reply{{'"'}, 0};
                   }};
}

void AddDepthRecorderCommands(ActionModel& m) {
    // The table must be emptied first because a depth write leaves a collecting entry under every
    // byte value, and those without a command of their own would otherwise remain.
    m.commands.clear();
    m.commands['d'] = WakeLetter(0);
    m.commands['e'] = WakeLetter(1);
    m.commands['p'] = WakeLetter(2);
    m.commands['t'] = WakeLetter(3);
    // Its name, the one the device search asks after the wake-up; a recorder
    // that does not tell it (tellsName false) keeps listening.
    m.commands['V'] = Command{0, [](Model& model, std::span<const uint8_t>) {
                                  ActionModel& s = State(model);
                                  if (!s.tellsName) return Reply{};
                                  s.wakeStep = 0;
                                  if (!s.awake) return Reply{};
                                  s.awake = false;
                                  return Reply{{'D', 'E', 'P', 'T', 'H', '2', 'a'}, 0};
                              }};
    m.commands['S'] = Awake([](ActionModel& s, std::span<const uint8_t>) {
        return Reply{{'S', s.stepByte}, 0};
    });
    // Only the step changes, without an answer. Samples already in memory keep the pulse counts
    // computed with the step they were built for.
    m.commands['T'] = Awake(
        [](ActionModel& s, std::span<const uint8_t> a) {
            s.stepByte = a[0];
            return Reply{};
        },
        1);
    m.commands['U'] = Awake([](ActionModel& s, std::span<const uint8_t>) {
        s.memory.assign(s.memory.size(), 0xFF);
        ++s.clearsDone;
        return Reply{{'U'}, s.clearMs};
    });
    m.commands[0xAA] = Awake([](ActionModel& s, std::span<const uint8_t>) {
        const uint32_t n = s.announcedLength.value_or(uint32_t(s.memory.size()));
        // The stream may be cut short while the length still announces n, which imitates a
        // transfer that breaks off. The minimum keeps the copy within memory.
        const size_t sent = std::min(s.memory.size(), s.streamStopsAfter.value_or(s.memory.size()));
        // The pause falls after the first byte, so the 0xAA echo leaves at once and the length
        // follows preparingMs later. The default 544 bytes are announced as 20 02 00.
        Reply r{{0xAA, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)}, 0, 1, s.preparingMs};
        r.bytes.insert(r.bytes.end(), s.memory.begin(), s.memory.begin() + ptrdiff_t(sent));
        return r;
    });
    // After its echo, 'Q' takes the three bytes of the depth, whatever they
    // are: every byte value collects until there are three.
    m.commands['Q'] = Awake([](ActionModel& s, std::span<const uint8_t>) {
        s.depthBytes.clear();
        // The counter is an int because a uint8_t could never reach 256. Each entry captures its
        // own value, as a handler is not told which byte called it.
        for (int code = 0; code < 256; ++code)
            s.commands[uint8_t(code)] = Command{0, [code](Model& model, std::span<const uint8_t>) {
                                                    ActionModel& r = State(model);
                                                    r.depthBytes.push_back(uint8_t(code));
                                                    if (r.depthBytes.size() < 3) return Reply{};
                                                    // The depth arrives high byte first, unlike the
                                                    // lengths: 01 02 03 gives 66051 steps.
                                                    r.depthSteps = uint32_t(r.depthBytes[0]) << 16 |
                                                                   uint32_t(r.depthBytes[1]) << 8 |
                                                                   r.depthBytes[2];
                                                    r.depthSet = true;
                                                    r.memory.assign(r.memory.size(), 0xFF);
                                                    ++r.clearsDone;
                                                    AddDepthRecorderCommands(r);
                                                    return Reply{{'U'}, r.clearMs};
                                                }};
        return Reply{{'Q'}, 0};
    });
}

}  // namespace

void AddLengthRead(ActionModel& m, LengthRead read) {
    m.commands[read.command] = Command{0, [read](Model& model, std::span<const uint8_t>) {
                                           const ActionModel& s = State(model);
                                           // Taking the smaller of the two keeps the stream inside
                                           // memory when a test has replaced it with a shorter
                                           // one.
                                           const size_t n =
                                               std::min(s.recordedBytes, s.memory.size());
                                           Reply r{{}, 0};
                                           for (int k = 0; k < read.lengthBytes; ++k) {
                                               // Picks which byte of n goes out as the k-th. With
                                               // three length bytes, 258 is sent as 02 01 00, or as
                                               // 00 01 02 when bigEndian. Higher bytes that do not
                                               // fit in lengthBytes are dropped.
                                               const int byte =
                                                   read.bigEndian ? read.lengthBytes - 1 - k : k;
                                               r.bytes.push_back(uint8_t(n >> (8 * byte)));
                                           }
                                           r.bytes.insert(r.bytes.end(), s.memory.begin(),
                                                          s.memory.begin() + ptrdiff_t(n));
                                           return r;
                                       }};
}

void AddName(ActionModel& m, std::vector<uint8_t> name) {
    // Replaces whatever the table held for 'V'. The handler owns the name and copies it into each
    // reply.
    m.commands['V'] = Command{0, [name = std::move(name)](Model&, std::span<const uint8_t>) {
                                  return Reply{name, 0};
                              }};
}

std::vector<uint8_t> DepthRecorderMemory(const std::vector<double>& metres, uint8_t stepByte) {
    std::vector<uint8_t> memory(16, 0);
    memory[0] = 'D';
    for (double d : metres) {
        // At step 10 one pulse is 0.01 m, so 0.5 m gives 50 pulses, the word 0x325A and the bytes
        // 5A 32 00 00. A stepByte of 0 would divide by zero.
        const auto pulses = int32_t(std::lround(d / (stepByte * 0.001)));
        // Converting to unsigned before the shift lets a negative count keep its two's complement
        // form: -1 becomes 0xFFFFFF5A. The count must fit in 24 signed bits, since the shift drops
        // the upper eight.
        const uint32_t word = uint32_t(pulses) << 8 | 0x5A;
        for (int b = 0; b < 4; ++b) memory.push_back(uint8_t(word >> (8 * b)));
    }
    return memory;
}

namespace {

std::unique_ptr<Model> DepthRecorderModel() {
    auto m = std::make_unique<ActionModel>("depth-recorder");
    // Down at 0.5 m a sample to 30 m, a stop, and back up.
    std::vector<double> metres;
    // The three loops give 61, 10 and 61 samples, 132 in all, which with the 16-byte header make
    // 544 bytes of memory.
    for (int k = 0; k <= 60; ++k) metres.push_back(0.5 * k);
    for (int k = 0; k < 10; ++k) metres.push_back(30);
    for (int k = 60; k >= 0; --k) metres.push_back(0.5 * k);
    // The samples use the same step that 'S' reports, so a program that reads both recovers the
    // intended depths.
    m->memory = DepthRecorderMemory(metres, m->stepByte);
    AddDepthRecorderCommands(*m);
    return m;
}

// No hooks are set, so the registers are plain storage: the clock does not advance, and a write
// simply replaces its value.
std::unique_ptr<Model> ToolClockModel() {
    auto m = std::make_unique<ActionModel>("tool-clock");
    m->modbus = true;
    // 13:05:07 on 9 October 2024: seconds, minutes / hours, 0 / day, month / year, 0.
    m->registers.Define(0x1025, std::vector<uint16_t>{0x0705, 0x1300, 0x0910, 0x2400});
    return m;
}

}  // namespace

void RegisterActionModels() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterModel("infrared-clear", [] {
            auto m = ClearModel("infrared-clear", 'E');
            AddLengthRead(static_cast<ActionModel&>(*m), {.command = 'r'});
            return m;
        });
        // It gets no length read or name here, and a test adds those of the family it wants after
        // making the object.
        RegisterModel("defectoscope-clear", [] { return ClearModel("defectoscope-clear", 2); });
        RegisterModel("dielectric-actions", DielectricModel);
        RegisterModel("gauge-clock", GaugeClockModel);
        RegisterModel("depth-recorder", DepthRecorderModel);
        RegisterModel("tool-clock", ToolClockModel);
    });
}

std::unique_ptr<ActionModel> MakeActionModel(const char* name) {
    RegisterActionModels();
    std::unique_ptr<Model> m = MakeModel(name);
    // The cast gives null both for an unknown name and for a model of another type. In the second
    // case m still owns the object and destroys it on return.
    if (!dynamic_cast<ActionModel*>(m.get())) return nullptr;
    return std::unique_ptr<ActionModel>(static_cast<ActionModel*>(m.release()));
}

namespace {
// Registered when the simulator program or a test links this file.
const bool kRegistered = (RegisterActionModels(), true);
}  // namespace

}  // namespace devsim
