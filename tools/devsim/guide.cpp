#include "devsim/guide.h"

namespace devsim {

namespace {

constexpr const char* kLive = "\"Прибор\": a live survey";
constexpr const char* kLof3Live = "\"Прибор\", \"Продолжить\" in the clock window: a live survey";
constexpr const char* kRuns =
    "\"Чтение из прибора\", a place, \"Продолжить\": two runs, a survey window each";
constexpr const char* kPasses =
    "\"Чтение из прибора\", a place, \"Продолжить\": two logging passes, a window each";

constexpr const char* kChosenRead =
    "none found: \"Закрыть\", the type in the list, \"Чтение из прибора\", a place, "
    "\"Продолжить\": the memory as curves";

constexpr const char* kRead =
    "\"Чтение из прибора\", a place, \"Продолжить\": the memory as curves";
constexpr const char* kClockLiveTest =
    "\"Прибор\", the clock window (\"Установить\" or \"Пропустить\"): the live test";

constexpr const char* kChosenLiveTest =
    "none found: \"Закрыть\", the type in the list, \"Прибор\": the live test (orvik's "
    "option /pel32m-feu adds the photomultiplier buttons)";

constexpr GuideEntry kGuide[] = {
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
    {"keb4-memory", "КЕБ4", kChosenRead, true},
    {"goz-memory", "ГОЗ", kChosenRead, true},
    {"tevo42-memory", "ТЕВО-42", kRead},
    {"tevo42-live", "ТЕВО-42", kClockLiveTest},
    {"pel32m-memory", "ПЕЛ-32М", kChosenLiveTest, true},
};

}  // namespace

std::span<const GuideEntry> Guide() {
    return kGuide;
}

}  // namespace devsim
