#include "devsim/guide.h"

#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/models_live.h"
#include "devsim/models_memory.h"

namespace devsim {

namespace {

constexpr const char* kLive =
    "\"Прибор\": a live survey (orvik's option /klb adds \"ЗК\", \"ЧК\" and the calibration grid)";
constexpr const char* kLof3Live =
    "\"Прибор\", \"Продолжить\" in the clock window: a live survey (orvik's option /klb adds "
    "\"ЗК\", \"ЧК\" and the calibration grid)";
constexpr const char* kRuns =
    "\"Чтение из прибора\", a place, \"Продолжить\": two runs, a survey window each";
constexpr const char* kPasses =
    "\"Чтение из прибора\", a place, \"Продолжить\": two logging passes, a window each";

constexpr const char* kChosenRead =
    "none found: \"Закрыть\", the type in the list, \"Чтение из прибора\", a place, "
    "\"Продолжить\": the memory as curves in \"Данные\"";
constexpr const char* kFoundGauge =
    "\"Чтение из прибора\", a place, \"Продолжить\": two well surveys as curves in \"Данные\"; "
    "\"Прибор\": the live test";
constexpr const char* kFoundClockGauge =
    "\"Чтение из прибора\", a place, \"Продолжить\": two well surveys as curves in \"Данные\"; "
    "\"Прибор\": the clock, then the live test";
constexpr const char* kChosenGamma =
    "none found: \"Закрыть\", the type in the list, \"Чтение из прибора\", a place, "
    "\"Продолжить\": the count as curves in \"Данные\"; \"Прибор\": the gamma live test";
constexpr const char* kFoundGamma =
    "\"Чтение из прибора\", a place, \"Продолжить\": the count as curves in \"Данные\"; "
    "\"Прибор\": the gamma live test";
constexpr const char* kPel32m =
    "\"Прибор\": the gamma live test (orvik's option /pel32m-feu adds the photomultiplier "
    "buttons); \"Чтение из прибора\": the count in \"Данные\"";
constexpr const char* kFoundTevo =
    "\"Чтение из прибора\", a place, \"Продолжить\": a well survey as curves in \"Данные\" "
    "(down to 1500 m past shale beds, oil and then water, an hour at the bottom while the "
    "pressure builds up, back up); \"Прибор\": the clock, then the live test \"Проверка и "
    "калибровка ТЕВО-42А\"";
constexpr const char* kTevoLive =
    "\"Прибор\": the clock, then the live test \"Проверка и калибровка ТЕВО-42А\"";
constexpr const char* kFlowmeter =
    "\"Чтение из прибора\", a place, \"Продолжить\": \"Данные расходомера\", a log past five "
    "stations (\"Добавить глубину\" with the sample \"ЗЫВ\", then \"Интервалы\" and "
    "\"Осреднение\"); \"Прибор\": the live test";
constexpr const char* kDefectoscope =
    "\"Чтение из прибора\", a place, \"Продолжить\": \"Дефектоскоп ОРП\", a run past five "
    "defects (a double click: \"Спады\"); \"Прибор\": the memory clear (a read after it says "
    "the memory is empty)";
constexpr const char* kFelA =
    "\"Чтение из прибора\", a place, \"Продолжить\": \"Дефектоскоп ОРП\", a run past five "
    "defects (a double click: \"Спады\"); \"Прибор\": the memory clear (a read after it says "
    "the memory is empty), then the set-up window";
constexpr const char* kFelNmAd =
    "\"Чтение из прибора\", a place, \"Продолжить\": \"Дефектоскоп ОРП\", a run past five "
    "defects (a double click: \"Спады\"); \"Прибор\": the memory clear (a read after it says "
    "the memory is empty), then the scenario editor";
constexpr const char* kReader =
    "\"Чтение из прибора\", a place, \"Продолжить\": the ЛОФ-И and ЛОФ-И2 recordings it "
    "holds, each in a dialog of its own (a place, \"Продолжить\": \"Данные\"); \"Прибор\": the "
    "memory clear (a read after it says the memory is empty)";
constexpr const char* kDepthRecorder =
    "\"Прибор\": the set-up (its step and depth), which clears its memory (a read after it "
    "says the memory is empty); \"Чтение из прибора\": the depth in \"Глубина\"";

constexpr const char* kIdentification =
    "a piece for the tests: the search's answer only; \"Поиск прибора\" finds it";

constexpr GuideEntry kGuide[] = {
    // The Modbus-generation tools.
    {"lof3t-live", "ЛОФ3-Т", kLof3Live},
    {"lof3s-live", "ЛОФ3-С", kLof3Live},
    {"keb6-live", "КЕБ6", kLive},
    {"keb7-live", "КЕБ7", kLive},
    {"veron-live", "ВЕРОН", kLive},
    {"lof3t-memory", "ЛОФ3-Т", kRuns},
    {"lof3s-memory", "ЛОФ3-С", kRuns},
    {"keb6-memory", "КЕБ6", kRuns},
    {"keb7-memory", "КЕБ7", kRuns},
    {"veron-memory", "ВЕРОН", kPasses},
    // The gauges of the single-byte protocol.
    {"keb3-memory", "КЕБ3", kFoundGauge},
    {"keb3-150-memory", "КЕБ3-150", kFoundGauge},
    {"keb4-memory", "КЕБ4", kFoundGauge},
    {"lof-i-memory", "ЛОФ-И", kFoundGauge},
    {"lof-i2-memory", "ЛОФ-И2", kFoundClockGauge},
    {"donk5-memory", "ДОНК-5", kFoundGauge},
    {"donk3-memory", "ДОНК-3", kFoundGauge},
    {"donk52-memory", "ДОНК-5.2", kFoundGauge},
    {"goz-memory", "ГОЗ", kFoundGauge},
    {"tevo42-memory", "ТЕВО-42", kFoundTevo},
    {"tevo42-live", "ТЕВО-42", kTevoLive},
    // The gamma tools.
    {"gk-memory", "ГК", kChosenGamma, true},
    {"pel32-memory", "ПЕЛ-32", kFoundGamma},
    {"pel32m-memory", "ПЕЛ-32М", kPel32m},
    // The flowmeter, the defectoscopes, the infrared reader, the depth recorder.
    {"flowmeter-memory", "РАСХОДОМЕР", kFlowmeter},
    {"fel-a-memory", "ФЕЛ-А", kFelA},
    {"fel-nm-as-memory", "ФЕЛ-НМ-АС", kDefectoscope},
    {"fel-orp1-memory", "ФЕЛ-ОРП1", kDefectoscope},
    {"fel-nm-ad-memory", "ФЕЛ-НМ-АД", kFelNmAd},
    {"ir-reader-memory", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", kReader},
    {"depth-recorder", "БИХ", kDepthRecorder},

    // Pieces of instruments for the tests.
    {"modbus", "", "a piece for the tests: a bare Modbus slave, every register 0 until written",
     false, true},
    {"dielectric-actions", "ДИЭЛЬКОМЕТР",
     "a piece for the tests: its number (19, 20), memory clear (2) and memory stream (4)", false,
     true},
    {"infrared-clear", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
     "a piece for the tests: the memory clear ('E') and the length read ('r') that confirms "
     "it; a clear waiting for its second byte is dropped by any other byte",
     false, true},
    {"defectoscope-clear", "ФЕЛ-ОРП1",
     "a piece for the tests: the memory clear (2); a clear waiting for its second byte is "
     "dropped by any other byte, which is assumed of the instruments: the device search's last "
     "'V', after the Modbus probes, rests on it",
     false, true},
    {"gauge-clock", "ЛОФ-И2", "a piece for the tests: the clock ('t', 'T')", false, true},
    {"tool-clock", "ЛОФ3-Т", "a piece for the tests: the clock registers 0x1025..0x1028", false,
     true},
    {"id-vyr", "ДИЭЛЬКОМЕТР", kIdentification, false, true},
    {"id-fel-nm-as", "ФЕЛ-НМ-АС", kIdentification, false, true},
    {"id-donk-3", "ДОНК-3", kIdentification, false, true},
    {"id-fel-nm-ad", "ФЕЛ-НМ-АД", kIdentification, false, true},
    {"id-goz", "ГОЗ", kIdentification, false, true},
    {"id-donk-5", "ДОНК-5", kIdentification, false, true},
    {"id-donk-5.2", "ДОНК-5.2", kIdentification, false, true},
    {"id-pel-32", "ПЕЛ-32", kIdentification, false, true},
    {"id-pel-32m", "ПЕЛ-32М", kIdentification, false, true},
    {"id-fel-orp1", "ФЕЛ-ОРП1", kIdentification, false, true},
    {"id-keb4", "КЕБ4", kIdentification, false, true},
    {"id-tevo-42", "ТЕВО-42", kIdentification, false, true},
    {"id-hox", "РАСХОДОМЕР", kIdentification, false, true},
    {"id-lof-i2", "ЛОФ-И2", kIdentification, false, true},
    {"id-fel-a", "ФЕЛ-А", kIdentification, false, true},
    {"id-fel-orp1-5", "ФЕЛ-ОРП1", kIdentification, false, true},
    {"id-keb3-150", "КЕБ3-150", kIdentification, false, true},
    {"id-lof-i2-t", "ЛОФ-И2", kIdentification, false, true},
    {"id-keb3", "КЕБ3", kIdentification, false, true},
    {"id-lof-i", "ЛОФ-И", kIdentification, false, true},
    {"id-bih", "БИХ", kIdentification, false, true},
    {"id-privyazchik", "ПРИВЯЗЧИК", kIdentification, false, true},
    {"id-ir-reader", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", kIdentification, false, true},
    {"id-veron", "ВЕРОН", kIdentification, false, true},
    {"id-veron-stray", "ВЕРОН",
     "a piece for the tests: id-veron on a line that answers the first 'V' with a stray 0x00; "
     "\"Поиск прибора\" still finds it",
     false, true},
    {"id-lof3-s", "ЛОФ3-С", kIdentification, false, true},
    {"id-lof3-t", "ЛОФ3-Т", kIdentification, false, true},
    {"id-keb6", "КЕБ6", kIdentification, false, true},
    {"id-keb7", "КЕБ7", kIdentification, false, true},
};

}  // namespace

std::span<const GuideEntry> Guide() {
    return kGuide;
}

void RegisterEveryModel() {
    RegisterLiveModels();
    RegisterMemoryModels();
    RegisterByteMemoryModels();
    RegisterActionModels();
}

}  // namespace devsim
