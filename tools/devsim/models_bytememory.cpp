/*
 * Simulates recording instruments that answer single-byte commands and stream their memory. A
 * profile states what an instrument understands, and the constructor turns it into entries of the
 * command table, whose handlers read and change the model's own fields. Registration gives each
 * profile a factory that builds the model, loads a memory image chosen by instrument and number,
 * and sets the schedule or live codes that belong to that image. The table holds one handler per
 * code, so the order of the constructor's blocks matters: a later entry replaces an earlier one.
 * Images are built once per process and copied into each model.
 */
#include "devsim/models_bytememory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "devsim/identification.h"
#include "devsim/reader_images.h"
#include "devsim/record_images.h"

namespace devsim {

namespace {

constexpr uint8_t kCalibration = 17;
constexpr uint8_t kCalibrationWrite = 16;
constexpr uint8_t kNumber = 19;
constexpr uint8_t kNumberFel = 110;
constexpr uint8_t kPeriods = 11;
constexpr uint8_t kCounts = 9;
// The setup and clock commands share their codes, 't' being 116. As the table holds one entry per
// code, a profile can usefully have only one of setup, fel and a clock.
constexpr uint8_t kSetup = 't';
constexpr uint8_t kSetupWrite = 'T';
constexpr size_t kProgramOffset = 9;  // of the scenario program in a ФЕЛ-НМ-АД memory
constexpr uint8_t kFlowMarker = 24;
constexpr uint8_t kFlowTime = 22;
constexpr uint8_t kFlowMarkerWrite = 23;
constexpr uint8_t kFlowTimeWrite = 21;
constexpr uint8_t kPeriodsWrite = 10;
constexpr uint8_t kCountsWrite = 8;
constexpr uint8_t kImage = 's';
constexpr uint8_t kImageWrite = 'S';
constexpr uint8_t kNumberWrite = 20;
constexpr uint8_t kTemperature = 6;
constexpr uint8_t kPressure = 5;
constexpr uint8_t kPressureTemperature = 7;
constexpr uint8_t kVoltage = 1;
constexpr uint8_t kLocator = 12;
constexpr uint8_t kClock = 't';
constexpr uint8_t kClockWrite = 'T';
constexpr uint8_t kInfraredClear = 'E';
constexpr uint8_t kSpinner = 25;
constexpr uint8_t kTevoClock = 116;
constexpr uint8_t kGamma = 26;
constexpr uint8_t kResistivity = 27;
constexpr uint8_t kIdentification = 'V';
// ТЕВО-42's reply to 'V': the identification and two bytes whose meaning is
// not looked at.
constexpr const char* kTevoIdentification = "TEVO42V100";

// Gives the lowest bytes of v, low byte first: 0x0102 in three bytes is 02 01 00. Higher bytes are
// dropped without notice, and bytes must not exceed 4, the width of v.
std::vector<uint8_t> LittleEndian(uint32_t v, size_t bytes) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// An unchecked cast that relies on AddCommand and the erase hook being used only by
// ByteMemoryModel objects.
ByteMemoryModel& State(Model& m) {
    return static_cast<ByteMemoryModel&>(m);
}

// The start clock of the dated images: 12:15:30 on 5 March 2021.
constexpr std::array<uint8_t, 7> kDefaultStart = {0x30, 0x15, 0x12, 0x00, 0x05, 0x03, 0x21};

// ТЕВО-42 with its well survey in memory: the table that turns the survey's
// codes into units, the schedule it was recorded by (every record in the
// first interval; the tool's periods are all 1 s), and live codes of the
// surface the survey began at, which the same table converts.
void HoldTevoSurvey(ByteMemoryModel& m) {
    const TevoSurvey& survey = TevoWellSurvey();
    // Table and codes belong together. With the table the constructor set for the live test, the
    // codes below would convert to other values than the survey states.
    m.calibrationTable = TevoSurveyTable();
    std::copy(survey.counts.begin(), survey.counts.end(), m.counts.begin());
    // The survey must hold at least one sample. Each channel gets a single value taken from that
    // first one, so the live readings agree with where the recording starts.
    const TevoSample& surface = survey.samples.front();
    m.temperature = {{surface.temperatureCode}};
    m.pressureTemperature = {{surface.pressureTemperatureCode}};
    m.pressureCode = {{surface.pressureCode}};
    m.voltage = {{surface.voltage}};
    m.gamma = {{surface.gammaCode}};
    m.resistivity = {{surface.resistivityCode}};
    m.referenceCount = {{surface.dielectric1}};
    m.measuredCount = {{surface.dielectric2}};
    m.locatorCode = {{uint16_t(surface.locator)}};
}

}  // namespace

// The handlers capture copies of what they need from the profile, such as the text or a byte
// count, and reach the state through the model passed to them. The caller's profile need not
// outlive the constructor.
ByteMemoryModel::ByteMemoryModel(const ByteMemoryProfile& profile)
    : Model(profile.name), profile_(profile) {
    clearMs = 0;
    // This is the gauges' table. The tevoLive block below replaces it, and so does HoldTevoSurvey
    // later.
    calibrationTable = DefaultCalibrationTable();
    if (profile.identification)
        AddCommand(kIdentification, 0,
                   [text = std::string(profile.identification)](ByteMemoryModel&,
                                                                std::span<const uint8_t>) {
                       return Reply{{text.begin(), text.end()}, 0};
                   });
    // For instruments found by the length of an answer instead of a name: the profile gives only
    // the command and the number of bytes, as with '5' and 24 for one of the defectoscopes.
    if (profile.searchReplyBytes)
        AddCommand(profile.searchCommand, 0,
                   [n = profile.searchReplyBytes](ByteMemoryModel&, std::span<const uint8_t>) {
                       return Reply{Filler(n), 0};
                   });
    if (profile.calibration) {
        AddCommand(kCalibration, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            return Reply{{m.calibrationTable.begin(), m.calibrationTable.end()}, 0};
        });
        AddCommand(kCalibrationWrite, 256, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
            // The same acknowledgement goes out whether or not the table was taken, so only
            // reading it back with command 17 reveals a tool that kept the old one.
            if (!m.keepOldTable) std::copy(a.begin(), a.end(), m.calibrationTable.begin());
            return Reply{{m.tableAck}, 0};
        });
    }
    if (profile.number)
        AddCommand(profile.fel ? kNumberFel : kNumber, 0,
                   [](ByteMemoryModel& m, std::span<const uint8_t>) {
                       return Reply{{m.number}, 0};
                   });
    if (profile.periods) {
        AddCommand(kPeriods, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            return Reply{{m.periods.begin(), m.periods.end()}, 0};
        });
        AddCommand(kPeriodsWrite, 8, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
            std::copy(a.begin(), a.end(), m.periods.begin());
            return Reply{{m.scheduleAck}, 0};
        });
    }
    // One number sets both the length of the reply and the argument count of the write. It is 24
    // for most gauges and 25 for others, and counts must hold at least that many.
    if (profile.countBytes) {
        AddCommand(kCounts, 0,
                   [n = profile.countBytes](ByteMemoryModel& m, std::span<const uint8_t>) {
                       return Reply{{m.counts.begin(), m.counts.begin() + ptrdiff_t(n)}, 0};
                   });
        AddCommand(kCountsWrite, profile.countBytes,
                   [](ByteMemoryModel& m, std::span<const uint8_t> a) {
                       std::copy(a.begin(), a.end(), m.counts.begin());
                       return Reply{{m.scheduleAck}, 0};
                   });
    }
    if (profile.scheduleImage) {
        AddCommand(kImage, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            return Reply{{m.scheduleImage.begin(), m.scheduleImage.end()}, 0};
        });
        AddCommand(kImageWrite, 56, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
            // A non-zero answer is a refusal, and the stored image then stays as it was. This
            // differs from the table write above, where the answer and the effect are set
            // separately.
            if (m.imageAnswer == 0) std::copy(a.begin(), a.end(), m.scheduleImage.begin());
            return Reply{{m.imageAnswer}, 0};
        });
    }
    if (profile.setup) {
        AddCommand(kSetup, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            return Reply{{m.setup.begin(), m.setup.end()}, 0};
        });
        AddCommand(kSetupWrite, 14, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
            std::copy(a.begin(), a.end(), m.setup.begin());
            return Reply{{m.setupAck}, 0};
        });
    }
    if (profile.fel) {
        AddCommand(kSetup, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            const auto program = m.ScenarioProgramNow();
            return Reply{{program.begin(), program.end()}, 0};
        });
        AddCommand(kSetupWrite, 296, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
            // Only the answer 0 stores the program. From then on reads return the stored copy
            // instead of the one in memory. The answer waits programAnswerMs in both cases.
            if (m.programAnswer == 0) {
                m.scenarioProgram.emplace();
                std::copy(a.begin(), a.end(), m.scenarioProgram->begin());
            }
            return Reply{{m.programAnswer}, m.programAnswerMs};
        });
    }
    if (profile.flowmeter) {
        AddCommand(kFlowMarker, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            return Reply{{uint8_t(m.flowmeterMarker), uint8_t(m.flowmeterMarker >> 8)}, 0};
        });
        AddCommand(kFlowTime, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            // Three bytes are sent, so only the low 24 bits of the time reach the program.
            const uint32_t t = m.flowmeterTime;
            return Reply{{uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16)}, 0};
        });
        // Both writes are silent and are only logged, the command byte first: marker 0x1234 leaves
        // 23, 0x34, 0x12 in received. The marker and time that the reads return do not change, so
        // a test checks received instead.
        for (auto [code, args] :
             {std::pair{kFlowMarkerWrite, size_t(2)}, {kFlowTimeWrite, size_t(3)}})
            AddCommand(code, args, [code](ByteMemoryModel& m, std::span<const uint8_t> a) {
                std::vector<uint8_t> taken{code};
                taken.insert(taken.end(), a.begin(), a.end());
                m.received.push_back(std::move(taken));
                return Reply{};
            });
    }
    // Adds a live channel that answers each request with its next value, low byte first. The
    // member pointer is applied to the model the handler is given, so nothing in the table keeps
    // this constructor's object pointer.
    auto channel = [this](uint8_t code, ByteChannel ByteMemoryModel::*c, size_t bytes) {
        AddCommand(code, 0, [c, bytes](ByteMemoryModel& m, std::span<const uint8_t>) {
            return Reply{LittleEndian((m.*c).Next(), bytes), 0};
        });
    };
    // The voltage is two bytes wide here, but one byte in the tevoLive block below, so the width
    // belongs to the instrument and not to the command.
    if (profile.flowLive) {
        channel(kVoltage, &ByteMemoryModel::voltage, 2);
        channel(kSpinner, &ByteMemoryModel::spinner, 2);
        channel(kLocator, &ByteMemoryModel::locatorCode, 2);
    }
    if (profile.tevoLive) {
        // Each channel is asked once a poll.
        temperature.perValue = 1;
        pressureTemperature.perValue = 1;
        // The values are in tenths: in the first record codes 1000 and 2000 stand for 0 and 100
        // °C. The model "tevo42-live" keeps this table, while "tevo42-memory" gets the survey's.
        calibrationTable = DeviceTable(
            {TablePoints(0x01, {{1000, 0}, {2000, 1000}}), TablePoints(6, {{500, 123}, {600, 150}}),
             TablePoints(5, {{0, 0}, {2, 100}}), TablePoints(4, {{0, 0}, {60000, 600}})});
        AddClockCommands();
        channel(kVoltage, &ByteMemoryModel::voltage, 1);
        channel(kTemperature, &ByteMemoryModel::temperature, 2);
        channel(kPressure, &ByteMemoryModel::pressureCode, 3);
        channel(kGamma, &ByteMemoryModel::gamma, 3);
        // One request draws from three channels and answers eight bytes: two of resistivity, then
        // three each of the reference and the measured count.
        AddCommand(kResistivity, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
            std::vector<uint8_t> r = LittleEndian(m.resistivity.Next(), 2);
            for (ByteChannel* c : {&m.referenceCount, &m.measuredCount})
                for (uint8_t b : LittleEndian(c->Next(), 3)) r.push_back(b);
            return Reply{r, 0};
        });
        channel(kLocator, &ByteMemoryModel::locatorCode, 2);
        channel(kPressureTemperature, &ByteMemoryModel::pressureTemperature, 2);
    }
    if (profile.liveTest) {
        AddCommand(kNumberWrite, 1, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
            // The acknowledgement is sent even when the number is ignored, so a test can imitate a
            // tool that confirms a write it did not make.
            if (!m.ignoreNumber) m.number = a[0];
            return Reply{{m.numberAck}, 0};
        });
        channel(kTemperature, &ByteMemoryModel::temperature, 2);
        if (profile.pressure) {
            channel(kPressure, &ByteMemoryModel::pressureCode, 3);
            channel(kPressureTemperature, &ByteMemoryModel::pressureTemperature, 2);
        }
        // With voltageBytes 0 the command is left out entirely and the instrument does not know
        // it, instead of answering with no bytes.
        if (profile.voltageBytes)
            channel(kVoltage, &ByteMemoryModel::voltage, profile.voltageBytes);
        if (profile.locator) channel(kLocator, &ByteMemoryModel::locatorCode, 2);
        if (profile.clock) AddClockCommands();
    }
    if (profile.liveTest || profile.memoryClear || profile.flowLive || profile.tevoLive ||
        profile.gammaLive) {
        // The erase empties the memory instead of filling it with 0xFF, so a stream read
        // afterwards announces length 0. The cleared flag lets a test tell an erase from a memory
        // that was empty to begin with.
        AddTwoStepClear(*this, profile.clearCommand, [](Model& model) {
            ByteMemoryModel& s = State(model);
            s.cleared = true;
            s.memory.clear();
        });
    }
    AddCommand(profile.streamCommand, 0,
               [fel = profile.fel](ByteMemoryModel& m, std::span<const uint8_t>) {
                   // The announced length and the bytes really sent are set separately, so a test
                   // can have the stream end early or announce a wrong size. By default both are
                   // the size of memory.
                   const uint32_t n = m.announcedLength.value_or(uint32_t(m.memory.size()));
                   const size_t sent =
                       std::min(m.memory.size(), m.streamStopsAfter.value_or(m.memory.size()));
                   // The delay comes before the whole reply, length included, because these
                   // instruments echo nothing first.
                   Reply r{{}, m.preparingMs};
                   r.bytes.reserve(4 + sent);
                   // The length is four bytes, high byte first, for a fel profile and three bytes,
                   // low byte first, for the rest. A memory of 0x1234 bytes is announced as 00 00
                   // 12 34 or as 34 12 00.
                   if (fel)
                       for (int shift : {24, 16, 8, 0}) r.bytes.push_back(uint8_t(n >> shift));
                   else
                       for (int shift : {0, 8, 16}) r.bytes.push_back(uint8_t(n >> shift));
                   r.bytes.insert(r.bytes.end(), m.memory.begin(),
                                  m.memory.begin() + ptrdiff_t(sent));
                   return r;
               });
    if (profile.reply16) {
        AddFixedReply(0x18, {0x31, 0x35});
        AddFixedReply(0x16, {0x4B, 0x45, 0x42, 0x33, 0x2D, 0x31, 0x35, 0x30, 0x20});
    }
    // Last: it makes every other command end a two-step write's wait.
    if (profile.gammaLive) AddGammaLiveCommands(*this);
}

void ByteMemoryModel::AddClockCommands() {
    // Both callers of this function rely on one pair of codes. If the constants ever differed, one
    // family's clock would be registered under the wrong command.
    static_assert(kClock == kTevoClock);
    AddCommand(kClock, 0, [](ByteMemoryModel& m, std::span<const uint8_t>) {
        const std::array<uint8_t, 7> now = m.ClockNow();
        return Reply{{now.begin(), now.end()}, 0};
    });
    AddCommand(kClockWrite, 7, [](ByteMemoryModel& m, std::span<const uint8_t> a) {
        // Any other acknowledgement is a refusal that leaves the clock alone. The moment of
        // setting is taken from Now(), so under a virtual line the clock runs on virtual time.
        if (m.clockAck == 0) {
            std::copy(a.begin(), a.end(), m.clockBcd.begin());
            m.clockSetAt = m.Now();
        }
        return Reply{{m.clockAck}, 0};
    });
}

// Gives the stored bytes unchanged until the clock is first set, and then the set time plus the
// whole seconds gone since. Set to 23:59:58 on 31 December 2024 and read five seconds later, it
// shows 00:00:03 on 1 January 2025. The fourth byte is returned as written and does not follow the
// date.
std::array<uint8_t, 7> ByteMemoryModel::ClockNow() const {
    if (!clockSetAt) return clockBcd;
    // Two decimal digits per byte: 0x47 becomes 7 + 10 × 4 = 47, and toBcd turns 47 back into 7 +
    // 16 × 4, which is 0x47.
    const auto bcd = [](uint8_t b) { return (b & 0x0F) + 10 * (b >> 4); };
    const auto toBcd = [](int v) { return uint8_t(v % 10 + 16 * (v / 10)); };
    std::tm t{};
    t.tm_sec = bcd(clockBcd[0]);
    t.tm_min = bcd(clockBcd[1]);
    // The masks here and at the month drop the upper bits, which are not part of the digits, so
    // flags set there do not distort the time. They are missing from the answer once the clock
    // runs.
    t.tm_hour = bcd(clockBcd[2] & 0x3F);
    t.tm_mday = bcd(clockBcd[4]);
    t.tm_mon = bcd(clockBcd[5] & 0x1F) - 1;
    // tm_year counts from 1900, so the two digits are taken as 20xx: 0x24 gives 124.
    t.tm_year = bcd(clockBcd[6]) + 100;
    const auto ran = std::chrono::duration_cast<std::chrono::seconds>(
        Now() - *clockSetAt);
    // timegm and gmtime_r work in UTC, so the host's time zone and its summer time cannot shift
    // the result. Going through a time_t also carries seconds into minutes, days, months and leap
    // years.
    const std::time_t at = timegm(&t) + std::time_t(ran.count());
    std::tm n{};
    gmtime_r(&at, &n);
    return {toBcd(n.tm_sec),  toBcd(n.tm_min),     toBcd(n.tm_hour),      clockBcd[3],
            toBcd(n.tm_mday), toBcd(n.tm_mon + 1), toBcd(n.tm_year % 100)};
}

// A program that was written wins over the one in memory. Otherwise the bytes from offset 9 are
// used, and a memory that ends early leaves zeros: 100 bytes supply 91 of the program and 205 stay
// zero. After an erase with nothing written, all of it is zero.
std::array<uint8_t, 296> ByteMemoryModel::ScenarioProgramNow() const {
    if (scenarioProgram) return *scenarioProgram;
    std::array<uint8_t, 296> program{};
    for (size_t i = 0; i < program.size() && kProgramOffset + i < memory.size(); ++i)
        program[i] = memory[kProgramOffset + i];
    return program;
}

void ByteMemoryModel::AddCommand(
    uint8_t code, size_t argumentBytes,
    std::function<Reply(ByteMemoryModel&, std::span<const uint8_t>)> handler) {
    // Assignment replaces any handler already under the code. The wrapper does the cast, so the
    // handlers can work with ByteMemoryModel directly.
    commands[code] = Command{
        argumentBytes, [h = std::move(handler)](Model& model, std::span<const uint8_t> arguments) {
            return h(State(model), arguments);
        }};
}

std::vector<ByteMemoryProfile> ByteMemoryProfiles() {
    // The base profiles are plain values, and the helpers below take them by copy, so one base can
    // serve several instruments without their differences leaking into each other.
    ByteMemoryProfile gauge{.periods = true, .countBytes = 24, .liveTest = true};
    auto with = [](ByteMemoryProfile p, const char* name, const char* instrument) {
        p.name = name;
        p.instrument = instrument;
        return p;
    };
    // The live test's differences by type.
    auto live = [](ByteMemoryProfile p, size_t voltageBytes, bool pressure, bool locator,
                   bool clock) {
        p.liveTest = true;
        p.voltageBytes = voltageBytes;
        p.pressure = pressure;
        p.locator = locator;
        p.clock = clock;
        return p;
    };
    ByteMemoryProfile donk = gauge;
    donk.countBytes = 25;
    // No periods are set here. Registration recognises these tools by 25 count bytes without
    // periods and gives them their own count block.
    const ByteMemoryProfile gamma{.countBytes = 25, .gammaLive = true};
    const ByteMemoryProfile image{.scheduleImage = true};
    // The defectoscopes have no live test, which would otherwise bring the two-step erase with it,
    // so memoryClear asks for it separately.
    ByteMemoryProfile felSetup{.calibration = false, .setup = true, .memoryClear = true};
    ByteMemoryProfile felOrp1{.calibration = false, .memoryClear = true};
    ByteMemoryProfile felNmAd{.calibration = false, .fel = true, .memoryClear = true};
    ByteMemoryProfile flowmeter = gauge;
    flowmeter.flowmeter = true;
    // Switching the live test off also leaves out the number write and the temperature command.
    // flowLive adds the flowmeter's own channels instead.
    flowmeter.liveTest = false;
    flowmeter.flowLive = true;
    auto identified = [](ByteMemoryProfile p, const char* text) {
        p.identification = text;
        return p;
    };
    ByteMemoryProfile felA = felSetup;
    felA.searchCommand = '5';
    felA.searchReplyBytes = 24;
    ByteMemoryProfile keb3150 = live(gauge, 2, true, false, false);
    keb3150.reply16 = true;
    // The instrument string is more than a label: BuildByteMemoryImage selects the memory layout
    // by it, and registration uses it to pick the ГОЗ periods. A new entry with an unknown string
    // would get a ФЕЛ-А image.
    return {
        with(identified(live(gauge, 1, false, false, false), "GOZV10"), "goz-memory", "ГОЗ"),
        with(identified(live(gauge, 0, true, false, false), "KEB-4V20"), "keb4-memory", "КЕБ4"),
        with(live(gauge, 2, true, false, false), "keb3-memory", "КЕБ3"),
        with(keb3150, "keb3-150-memory", "КЕБ3-150"),
        with(live(gauge, 1, true, false, false), "lof-i-memory", "ЛОФ-И"),
        with(live(gauge, 1, true, false, true), "lof-i2-memory", "ЛОФ-И2"),
        with(identified(live(donk, 1, true, true, false), "DONK-5V1"), "donk5-memory", "ДОНК-5"),
        with(identified(live(donk, 1, true, true, false), "DONK-3V1"), "donk3-memory", "ДОНК-3"),
        with(identified(live(image, 1, true, true, false), "DONK-5V2"), "donk52-memory",
             "ДОНК-5.2"),
        with(identified(gamma, "PEL32V10"), "pel32-memory", "ПЕЛ-32"),
        with(identified(gamma, "PEL32V20"), "pel32m-memory", "ПЕЛ-32М"),
        with(gamma, "gk-memory", "ГК"),
        with(
            ByteMemoryProfile{
                .identification = kTevoIdentification, .countBytes = 24, .tevoLive = true},
            "tevo42-memory", "ТЕВО-42"),
        with(identified(flowmeter, "HOX0001"), "flowmeter-memory", "РАСХОДОМЕР"),
        with(felA, "fel-a-memory", "ФЕЛ-А"),
        with(identified(felSetup, "FEL-NM-AS1"), "fel-nm-as-memory", "ФЕЛ-НМ-АС"),
        with(identified(felOrp1, "FELAV10"), "fel-orp1-memory", "ФЕЛ-ОРП1"),
        with(identified(felNmAd, "FEL-NM-AD-021"), "fel-nm-ad-memory", "ФЕЛ-НМ-АД"),
    };
}

// This one has neither a table nor a number to ask for. It is found by the seven-byte reply to
// 'U', erased with 'E' and read with 'r'.
ByteMemoryProfile ReaderMemoryProfile() {
    return {.name = "ir-reader-memory",
            .instrument = "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
            .searchCommand = 'U',
            .searchReplyBytes = 7,
            .calibration = false,
            .memoryClear = true,
            .clearCommand = kInfraredClear,
            .number = false,
            .streamCommand = 'r'};
}

namespace {

// The gauges' table records: temperature and pressure-sensor temperature
// codes 1000 to 2000 for 0 to 100 °C, pressure at 0 and 100 °C.
std::vector<std::vector<uint8_t>> GaugeTableRecords() {
    // The temperature values are stored in tenths of a degree, so 1000 is 100 °C and code 1500,
    // halfway between the points, is 50 °C.
    return {TablePoints(0x01, {{1000, 0}, {2000, 1000}}),
            TablePoints(0x03, {{1000, 0}, {2000, 1000}}),
            TablePressure(0, 0, 10, {10000, 20000, 30000}),
            TablePressure(1000, 0, 20, {10000, 20000, 30000})};
}

}  // namespace

std::array<uint8_t, 256> DefaultCalibrationTable() {
    return DeviceTable(GaugeTableRecords());
}

// Keeps the gauges' temperature and pressure records, which the survey's codes also use, and adds
// three of its own for gamma, resistivity and permittivity.
std::array<uint8_t, 256> TevoSurveyTable() {
    std::vector<std::vector<uint8_t>> records = GaugeTableRecords();
    // The code is taken from TevoGammaCode itself, so the table follows if that function changes.
    // It must fit in 16 bits, and the value 600 is 60 in tenths.
    records.push_back(TablePoints(4, {{0, 0}, {uint16_t(TevoGammaCode(60)), 600}}));
    records.push_back(
        TablePoints(6, {{TevoResistivityCode(0), 0}, {TevoResistivityCode(100), 1000}}));
    records.push_back(
        TablePoints(5, {{1, int(10 * TevoPermittivity(1))}, {3, int(10 * TevoPermittivity(3))}}));
    return DeviceTable(records);
}

namespace {

std::vector<uint8_t> BuildByteMemoryImage(const ByteMemoryProfile& p, uint8_t number);

}  // namespace

// An image is a function of the instrument, its signal and its number, and
// building one (a survey of hours, sample by sample) costs far more than the
// exchange a table row runs on it: each is built once and copied.
std::vector<uint8_t> DefaultByteMemoryImage(const ByteMemoryProfile& p, uint8_t number) {
    using Key = std::tuple<std::string, bool, uint8_t>;
    static std::mutex mutex;
    static std::map<Key, std::vector<uint8_t>> built;
    // The key must hold everything the image depends on. If a further profile field comes to
    // influence BuildByteMemoryImage it has to be added here, or two profiles would share the
    // first one's image.
    Key key{p.instrument, p.plainSignal, number};
    {
        std::lock_guard lock(mutex);
        if (const auto found = built.find(key); found != built.end()) return found->second;
    }
    // Built without the lock, so a long build does not hold up threads that want other images. Two
    // threads may then build the same one: emplace keeps whichever came first and both return
    // that. The copy for the caller is made while the lock is held.
    std::vector<uint8_t> image = BuildByteMemoryImage(p, number);
    std::lock_guard lock(mutex);
    return built.emplace(std::move(key), std::move(image)).first->second;
}

namespace {

// Picks the layout by the instrument string, each branch returning its own dump. The branches come
// from specific to general: whatever none of them matches ends as a defectoscope.
std::vector<uint8_t> BuildByteMemoryImage(const ByteMemoryProfile& p, uint8_t number) {
    const std::string model = p.instrument;
    // The gauges hold two well surveys; ГОЗ counts its periods in tenths.
    const GaugeSurvey& survey = GaugeSurveys(model == "ГОЗ");
    GaugeImage g;
    g.number = number;
    g.samples = survey.samples;
    if (model == "ГОЗ") {
        g.layout = GaugeLayout::Goz;
        g.head = GozHeader(number);
        return GaugeDump(g);
    }
    // These two use the GaugeImage defaults. The branches that follow change only the header, the
    // layout or the place of the number.
    if (model == "КЕБ4" || model == "КЕБ3") return GaugeDump(g);
    if (model == "КЕБ3-150") {
        g.headerExtra = 8;
        return GaugeDump(g);
    }
    if (model == "ЛОФ-И" || model == "ЛОФ-И2") {
        const bool i2 = model == "ЛОФ-И2";
        // The header carries the schedule, the table and the start time. They have to be the
        // values that registration gives the model, or the image would contradict the answers to
        // commands.
        g.head = LofHead(i2, number, survey.periods, survey.counts, DefaultCalibrationTable(),
                         kDefaultStart);
        return GaugeDump(g);
    }
    if (model == "ДОНК-5") {
        g.layout = GaugeLayout::Donk;
        g.numberOffset = 9;
        return GaugeDump(g);
    }
    if (model == "ДОНК-3") {
        g.layout = GaugeLayout::Donk;
        g.headerExtra = 10;
        return GaugeDump(g);
    }
    if (model == "ТЕВО-42") {
        TevoImage t;
        t.number = number;
        t.start = kDefaultStart;
        t.samples = TevoWellSurvey().samples;
        return TevoDump(t);
    }
    if (model == "РАСХОДОМЕР") {
        FlowImage f;
        f.number = number;
        f.titleNumber = number;
        f.samples = FlowmeterSurvey().samples;
        return FlowDump(f);
    }
    if (model == "ДОНК-5.2") {
        Donk52Recording r;
        r.number = number;
        // The surveys: the first two minutes every channel each second (the
        // voltage every ten), then at the gauges' 20 s (the voltage a minute).
        constexpr uint32_t kQuick = 120, kPeriod = 20;
        // The length is that of the gauges' survey, rounded from minutes to whole seconds. It must
        // be at least 120, because the subtraction below is unsigned.
        const uint32_t seconds = uint32_t(std::lround(survey.stated.back().minute * 60));
        r.schedule[0] = {kQuick, 1, 1, 1, 10};
        // Rounds the rest down to whole periods of 20 s. A survey of 3615 s leaves 3495 after the
        // quick part and gets an interval of 3480.
        r.schedule[1] = {(seconds - kQuick) / kPeriod * kPeriod, kPeriod, kPeriod, kPeriod,
                         3 * kPeriod};
        r.calibration = DefaultCalibrationTable();
        r.signal = [](uint32_t second) { return GaugeSurveySampleAt(float(second) / 60); };
        return Donk52Dump({r});
    }
    // The prefix test covers both ПЕЛ-32 and ПЕЛ-32М.
    if (model == "ГК" || model.starts_with("ПЕЛ-32")) {
        GammaImage g;
        g.gk = model == "ГК";
        g.number = number;
        g.titleNumber = number;
        // The first value climbs from 500 to 699, so every sample is different and a lost or
        // repeated one shows in what the program reads.
        for (uint32_t k = 0; k < 200; ++k) g.samples.push_back({500 + k, 123});
        return GammaDump(g);
    }
    // Three recordings lie in one 4096-byte memory. The third starts at 2148, not at a multiple of
    // 1024 like the others, so a program cannot rely on even spacing. The second carries the next
    // number, which wraps from 255 to 0.
    if (model == "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ")
        return ReaderMemory(
            4096, {{.position = 0, .tool = ReaderToolMemory(false, number, 700)},
                   {.position = 1024,
                    .lofI2 = true,
                    .tool = ReaderToolMemory(true, uint8_t(number + 1), 900, kDefaultStart)},
                   {.position = 2048 + 100, .tool = ReaderToolMemory(false, number, 400)}});
    // The defectoscopes: frames (or ФЕЛ-НМ-АД's program and stream) of a
    // run past a few defects, or of the plain signal.
    if (model == "ФЕЛ-НМ-АД")
        return FelNmAdDump(p.plainSignal ? FelNmAdSignalImage(number, 20)
                                         : FelNmAdDefectImage(number, kFelNmAdCycles));
    FelImage f;
    // ФЕЛ-А is the fallback and not a test of its own, so any instrument not named above also
    // arrives at this layout.
    f.layout = model == "ФЕЛ-ОРП1"    ? FelLayout::Orp
               : model == "ФЕЛ-НМ-АС" ? FelLayout::FelNmAs
                                      : FelLayout::FelA;
    f.number = number;
    f.setup = {0, 3600, 7, 0, 0, 0};
    const size_t frames = p.plainSignal ? 20 : kDefectoscopeFrames;
    for (size_t k = 0; k < frames; ++k)
        f.frames.push_back(p.plainSignal ? FelSignalFrame(k) : FelDefectFrame(k, frames));
    return FelDump(f);
}

}  // namespace

void RegisterByteMemoryModels() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<ByteMemoryProfile> profiles = ByteMemoryProfiles();
        profiles.push_back(ReaderMemoryProfile());
        // The same instrument as "tevo42-memory" and therefore the same cached image, but its name
        // keeps HoldTevoSurvey away: it stays with the constructor's table and channel values.
        profiles.push_back(
            {.name = "tevo42-live",
             .instrument = "ТЕВО-42",
             .identification = kTevoIdentification,
             .countBytes = 24,
             .tevoLive = true});
        // Each factory captures its own copy of the profile, because the list is gone once
        // registration ends while the factories stay in the registry.
        for (const ByteMemoryProfile& p : profiles)
            RegisterModel(p.name, [p] {
                auto m = std::make_unique<ByteMemoryModel>(p);
                // The gamma tools record their counts in the first interval.
                if (p.countBytes == 25 && !p.periods) m->counts = GammaCountBlock({100000}, 0x01);
                // The image is built for the number the model starts with, so the recording and
                // the answer to the number command agree. Changing the number later does not alter
                // the image.
                m->memory = DefaultByteMemoryImage(p, m->number);
                // ТЕВО-42's survey comes with its table, its schedule and its live codes.
                if (std::string(p.name) == "tevo42-memory") HoldTevoSurvey(*m);
                // The schedule that memory was recorded by.
                if (p.periods) {
                    const bool flow = p.flowmeter;
                    // Only the periods have a ГОЗ variant, counted in tenths. The counts below are
                    // the same for all the gauges.
                    const std::array<uint8_t, 8>& periods =
                        flow ? FlowmeterSurvey().periods
                             : GaugeSurveys(p.instrument == std::string("ГОЗ")).periods;
                    const std::array<uint8_t, 24>& counts =
                        flow ? FlowmeterSurvey().counts : GaugeSurveys().counts;
                    m->periods = periods;
                    // The survey supplies 24 bytes. For the instruments with 25 count bytes the
                    // last one keeps its initial value.
                    std::copy(counts.begin(), counts.end(), m->counts.begin());
                }
                return std::unique_ptr<Model>(std::move(m));
            });
    });
}

// Gives null for an unknown name or a model of another type. An image passed in replaces only the
// memory: the schedule and table stay those of the default recording, and an empty vector means an
// empty memory, unlike no image at all.
std::unique_ptr<ByteMemoryModel> MakeByteMemoryModel(const std::string& name,
                                                     std::optional<std::vector<uint8_t>> image) {
    RegisterByteMemoryModels();
    std::unique_ptr<Model> m = MakeModel(name);
    if (!dynamic_cast<ByteMemoryModel*>(m.get())) return nullptr;
    std::unique_ptr<ByteMemoryModel> mm(static_cast<ByteMemoryModel*>(m.release()));
    if (image) mm->memory = std::move(*image);
    return mm;
}

namespace {
// Runs during static initialisation. The once flag turns later explicit calls into no-ops, so
// models a test has replaced under the same names are not overwritten.
const bool kRegistered = (RegisterByteMemoryModels(), true);
}  // namespace

}  // namespace devsim
