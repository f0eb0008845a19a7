#pragma once
// The device-type list: the vocabulary of every device branch of the program.

#include <array>
#include <string_view>

// The 28 types of the type box, in order.
inline constexpr std::array<std::string_view, 28> kDeviceTypes = {
    "КЕБ",      "КЕБ3",      "КЕБ4",      "КЕБ6",       "КЕБ3-150",
    "ЛОФ",      "ЛОФ-И",     "ЛОФ-И2",    "ЛОФ3-С",     "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
    "ПРИВЯЗЧИК", "БИХ",      "РАСХОДОМЕР", "ТЕВО-42",   "ФЕЛ-А",
    "ФЕЛ-ОРП",  "ФЕЛ-ОРП1",  "ФЕЛ-НМ-АС", "ФЕЛ-НМ-АД", "ГК",
    "ПЕЛ-32",   "ПЕЛ-32М",   "ДОНК-3",    "ДОНК-5",     "ДОНК-5.2",
    "ГОЗ",      "ДИЭЛЬКОМЕТР", "ВЕРОН",
};

// The three types appended when the main window is created.
inline constexpr std::array<std::string_view, 3> kAppendedDeviceTypes = {"ЛОФ3-С", "ЛОФ3-Т",
                                                                         "КЕБ7"};
