#pragma once
// The memory-keeping instruments of the single-byte protocol, as the record
// dialog reads them: one model whose profiles differ in the commands they
// answer and the reply of each.
//
// Every profile answers
//   19  (or 110, ФЕЛ-НМ-АД only)  one number byte
//   4   the memory length (3 bytes little-endian; ФЕЛ-НМ-АД 4 bytes
//       big-endian) after the preparing delay, then the whole memory as one
//       stream
// and, by profile,
//   17  its 256-byte calibration table (silent on the ФЕЛ profiles)
//   16 + 256 bytes → one acknowledgement byte, the table stored (where 17 is answered)
//   11  8 period bytes
//   9   24 count bytes, 25 on ДОНК-5, ДОНК-3, ПЕЛ-32, ПЕЛ-32М and ГК
//   't' 14 setup bytes (ФЕЛ-А, ФЕЛ-НМ-АС); 'T' + 14 bytes → one
//       acknowledgement byte, the setup stored
//   't' the 296-byte scenario program (ФЕЛ-НМ-АД: the one its memory holds
//       at offset 9 until a program is written); 'T' + 296 bytes → one byte
//       after a while, 0 when the program was stored
//   2   the two-step memory clear (the ФЕЛ profiles, as below)
//   'V' (or '5') the answer that names the instrument to the device search,
//       on the types the search knows by it: all but ГК and the gauges the
//       search knows by their other answers (ФЕЛ-А answers 24 bytes to '5')
//   10 + 8 period bytes → one acknowledgement byte, the periods kept (where 11 is answered)
//   8 + the count bytes → one acknowledgement byte, the counts kept (where 9 is answered)
//   's' the 56-byte schedule image, 'S' + 56 bytes → one byte, 0 when the
//       image was taken (ДОНК-5.2)
//   24  2 bytes, 22  3 bytes, and 23 + 2 bytes, 21 + 3 bytes taken without an
//       answer (the flowmeter)
// and, on the gauges a live test polls (КЕБ3-150, КЕБ3, КЕБ4, ЛОФ-И, ЛОФ-И2,
// ДОНК-5, ДОНК-3, ДОНК-5.2, ГОЗ):
//   20 + n  one acknowledgement byte, the number becomes n
//   6   the temperature code (2 bytes), 5 the pressure code (3 bytes) and 7
//       the pressure-sensor temperature code (2 bytes; 5 and 7 not on ГОЗ)
//   1   the voltage: 1 byte, 2 bytes on КЕБ3 and КЕБ3-150, silent on КЕБ4
//   12  the locator code (2 bytes, ДОНК-5, ДОНК-3, ДОНК-5.2)
//   't' the clock, 7 BCD bytes, and 'T' + 7 BCD bytes → one acknowledgement
//       byte, the clock set (ЛОФ-И2)
//   2   the two-step memory clear: 2 echoed, then a 2 as the very next byte
//       answered after the erase time with 0 (or the failure byte given);
//       any other next byte drops the clear
// and, on the flowmeter ("flowmeter-memory") in its live test:
//   1   the voltage (2 bytes), 25 the spinner count (2 bytes, signed: the
//       default signal crosses zero), 12 the locator (2 bytes), and the
//       memory clear
// and, on ТЕВО-42 ("tevo42-memory", "tevo42-live"):
//   'V' its identification, 10 bytes beginning with "TEVO42V1", which the
//       device search asks before the 't' that ЛОФ-И2 answers as well
// and, on ТЕВО-42 in its live test ("tevo42-live", and "tevo42-memory" as
// well), each asked once a poll:
//   116 the clock (7 BCD bytes; 'T' + 7 bytes sets it, as on ЛОФ-И2), 1 the
//   voltage (1 byte), 6 the temperature (2 bytes), 5 the pressure (3
//   bytes), 26 the gamma count (3 bytes), 27 resistivity (2 bytes), dielectric
//   reference and measured counts (3 bytes each), 12 the locator (2 bytes,
//   signed), 7 the pressure-sensor temperature (2 bytes), the memory clear;
//   its table holds temperature, gamma, dielectric and resistivity records
//   ("tevo42-memory": TevoSurveyTable, with the pressure records as well,
//   and its live codes those of the surface its well survey began at).
// The live codes lie inside the calibration table the instrument holds, so
// that the calibrated values a live test shows are those of the table.
// and, where the answers above would make the device search take the
// instrument for another type (the ДОНК models for ЛОФ-И, КЕБ3-150 for
// КЕБ3), what the instrument answers the search: 'V' with its
// identification text, or 0x18 (2 bytes) and 0x16 (9 bytes).
// ГК, which the search does not know, is the one to choose in the list.
// Numbers little-endian. Each code follows its list over the polls (6 and 7
// come twice a poll, so their lists step every second request), the last
// value held.
//
// The infrared reader ("ir-reader-memory") answers 'r', as 4 above, with the
// copies of tool memories it holds (reader_images.h), 'U' with the 7 bytes
// the search knows it by, and 'E' as its two-step memory clear.
//
// The gamma profiles' live test and board: models_gamma.h.
//
// Registered names: "goz-memory", "keb4-memory", "keb3-memory",
// "keb3-150-memory", "lof-i-memory", "lof-i2-memory", "donk5-memory",
// "donk3-memory", "donk52-memory", "pel32-memory", "pel32m-memory",
// "gk-memory", "tevo42-memory", "tevo42-live", "flowmeter-memory", "fel-a-memory",
// "fel-nm-as-memory", "fel-orp1-memory", "fel-nm-ad-memory",
// "ir-reader-memory".
//
// Each holds a memory image built from a known signal (DefaultByteMemoryImage);
// a test puts in any other image through WithModel or MakeByteMemoryModel.
// Further commands of these instruments (the schedule writes) go into the
// same table: AddCommand below takes a command with its arguments.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/memoryclear.h"
#include "devsim/model.h"
#include "devsim/models_gamma.h"

namespace devsim {

// What distinguishes one instrument of the family.
struct ByteMemoryProfile {
    const char* name = "";
    const char* instrument = "";  // the model name the program knows it by
    // The reply to 'V' (none: silent), on the types the device search knows
    // by it.
    const char* identification = nullptr;
    // An answer that names the instrument to the search by its length alone:
    // ФЕЛ-А's 24 bytes to '5', the infrared reader's 7 to 'U' (0: none).
    uint8_t searchCommand = 0;
    size_t searchReplyBytes = 0;
    bool calibration = true;      // answers 17
    bool fel = false;             // ФЕЛ-НМ-АД: 110 for its number, 4-byte big-endian length
    bool periods = false;         // answers 11
    size_t countBytes = 0;        // answers 9 with this many bytes (0: silent)
    bool setup = false;           // answers 't' and 'T' with the 14-byte setup
    bool memoryClear = false;     // answers its clear without the live test
    uint8_t clearCommand = 2;     // the infrared reader's is 'E'
    bool flowmeter = false;       // 24, 22, 23, 21
    bool scheduleImage = false;   // 's', 'S'
    bool number = true;           // answers 19 (or 110)
    uint8_t streamCommand = 4;    // the command of the length and the stream
    // The live test of the gauges (see above).
    bool liveTest = false;
    size_t voltageBytes = 1;  // 1's answer; 0 silent
    bool pressure = true;     // 5 and 7
    bool locator = false;     // 12
    bool clock = false;       // 't' with the BCD clock
    bool flowLive = false;    // the flowmeter's live test (see above)
    bool tevoLive = false;    // ТЕВО-42's live test (see above)
    bool gammaLive = false;   // the gamma tools' live test and board (models_gamma.h)
    // КЕБ3-150's answers to the device search, 0x18 with 2 bytes and 0x16
    // with 9, without which it would pass for КЕБ3.
    bool reply16 = false;
    // The defectoscopes' memory: a plain signal (FelSignalFrame,
    // FelNmAdSignalImage) in place of a run past a few defects.
    bool plainSignal = false;
};

// A code that follows a list over the requests: value k of the list for
// request k / perValue, the last value held.
struct ByteChannel {
    std::vector<uint32_t> codes;
    size_t perValue = 1;
    size_t served = 0;
    uint32_t Next() {
        const size_t k = served++ / perValue;
        return codes.empty() ? 0 : codes[std::min(k, codes.size() - 1)];
    }
};

// The memory clear is the two-step one (memoryclear.h), with no erase time
// unless a test gives one; an erase empties the memory.
class ByteMemoryModel : public Model, public TwoStepClear {
  public:
    ByteMemoryModel(const ByteMemoryProfile& profile);

    const ByteMemoryProfile& Profile() const { return profile_; }

    // What the instrument keeps beside its memory.
    std::array<uint8_t, 256> calibrationTable{};
    // The answer to 16; with keepOldTable the instrument acknowledges but
    // keeps the table it had.
    uint8_t tableAck = 0x10;
    bool keepOldTable = false;
    uint8_t number = 42;
    std::array<uint8_t, 8> periods{10, 20, 1, 1, 1, 1, 1, 1};
    std::array<uint8_t, 25> counts{3, 0, 0, 2};
    std::array<uint8_t, 14> setup{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    uint8_t setupAck = 0;
    // ФЕЛ-НМ-АД: the program written by 'T' (unset: the memory's), the
    // answer to 'T' (anything but 0 refuses the program, which is then not
    // kept) and how long the instrument takes before it.
    std::optional<std::array<uint8_t, 296>> scenarioProgram;
    uint8_t programAnswer = 0;
    int programAnswerMs = 0;
    // The program 't' answers with now.
    std::array<uint8_t, 296> ScenarioProgramNow() const;
    // The schedule writes: the acknowledgement of 10 and 8, the ДОНК-5.2
    // image and the answer to 'S' (anything but 0 refuses the image, which
    // is then not kept).
    uint8_t scheduleAck = 0;
    std::array<uint8_t, 56> scheduleImage{0, 0x0E, 0x10, 1, 0, 0, 0};
    uint8_t imageAnswer = 0;
    uint16_t flowmeterMarker = 0x0102;           // 24
    uint32_t flowmeterTime = 0x030405;           // 22
    std::vector<std::vector<uint8_t>> received;  // 23 and 21 as taken, command byte first

    // The live test: the acknowledgement of 20 and whether the number is
    // kept (ignoreNumber: the instrument acknowledges and keeps its old one).
    uint8_t numberAck = 20;
    bool ignoreNumber = false;
    ByteChannel temperature{{1500}, 2};
    ByteChannel pressureCode{{20000}, 1};
    ByteChannel pressureTemperature{{1600}, 2};
    ByteChannel voltage{{120}, 1};
    ByteChannel locatorCode{{300}, 1};
    // The clock: second, minute, hour, weekday, day, month, year − 2000 in
    // BCD. It stands at clockBcd until a 'T' sets it; from then on it runs
    // from the value set.
    std::array<uint8_t, 7> clockBcd{0x30, 0x15, 0x12, 0x00, 0x05, 0x03, 0x21};
    uint8_t clockAck = 0;  // the answer to 'T'
    std::optional<std::chrono::steady_clock::time_point> clockSetAt;
    std::array<uint8_t, 7> ClockNow() const;
    // The flowmeter's spinner (16-bit patterns: 65535 is -1) and ТЕВО-42's
    // channels.
    ByteChannel spinner{{3, 2, 1, 0, 65535, 65534}, 1};
    ByteChannel gamma{{40000, 50000, 60000}, 1};
    ByteChannel resistivity{{500}, 1};
    ByteChannel referenceCount{{5000}, 1};
    ByteChannel measuredCount{{4000}, 1};
    // Whether a clear has erased the memory.
    bool cleared = false;
    // The photomultiplier board of the gamma profiles.
    FeuBoard board;

    // The stream of command 4: how long the instrument prepares before the
    // length, the length it announces (the memory's size when unset), and
    // after how many memory bytes it stops (the whole memory when unset).
    int preparingMs = 0;
    std::optional<uint32_t> announcedLength;
    std::optional<size_t> streamStopsAfter;

    // Adds or replaces a command taking argumentBytes after its code.
    void AddCommand(uint8_t code, size_t argumentBytes,
                    std::function<Reply(ByteMemoryModel&, std::span<const uint8_t>)> handler);

  private:
    // 't' and 'T' of the gauges that keep a clock.
    void AddClockCommands();

    ByteMemoryProfile profile_;
};

// The profiles above, in the order of the names, but the reader's and
// "tevo42-live".
std::vector<ByteMemoryProfile> ByteMemoryProfiles();
// The infrared reader's.
ByteMemoryProfile ReaderMemoryProfile();

// A memory image of the instrument built from a known signal with the record
// images' builders (record_images.h): one recording, the instrument number
// where its header keeps it. The gamma profiles' counts put every record in
// the first interval, with gamma recorded there. ТЕВО-42 holds its well
// survey (TevoWellSurvey, record_images.h). The defectoscopes hold a
// run past a few defects (kDefectoscopeFrames frames, or kFelNmAdCycles
// cycles), or with plainSignal 20 frames of the plain signal.
inline constexpr size_t kDefectoscopeFrames = 400;
inline constexpr uint32_t kFelNmAdCycles = 300;
std::vector<uint8_t> DefaultByteMemoryImage(const ByteMemoryProfile& profile, uint8_t number);

// The 256-byte calibration table every profile keeps unless told otherwise:
// a valid gauge table whose byte 0 is not 0.
std::array<uint8_t, 256> DefaultCalibrationTable();
// ТЕВО-42's table in "tevo42-memory": the gauges' records and those of
// gamma, resistivity and the dielectric ratio that its well survey's codes
// lie within (TevoWellSurvey, record_images.h).
std::array<uint8_t, 256> TevoSurveyTable();

// Registers the profiles (idempotent).
void RegisterByteMemoryModels();
// A model of one of the names above; when image is given, it is the memory.
std::unique_ptr<ByteMemoryModel> MakeByteMemoryModel(
    const std::string& name, std::optional<std::vector<uint8_t>> image = {});

}  // namespace devsim
