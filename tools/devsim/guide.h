#pragma once
// The models that play a whole instrument, for trying the program without
// one: the type "Поиск прибора" reports for each, and what to press after
// the search.

#include <span>

namespace devsim {

struct GuideEntry {
    const char* model;
    const char* instrument;  // the type the search reports
    const char* press;       // the button after "Поиск прибора", and what it shows
};

std::span<const GuideEntry> Guide();

}  // namespace devsim
