#pragma once
// The models that play a whole instrument, for trying the program without
// one: the type "Поиск прибора" reports for each, or, for the instruments
// that answer no identification, the type to choose in the list the failed
// search shows, and what to press after that.

#include <span>

namespace devsim {

struct GuideEntry {
    const char* model;
    const char* instrument;  // the type the search reports, or the one to choose
    const char* press;       // the button after "Поиск прибора", and what it shows
    bool chosen = false;     // the search finds nothing: the type is chosen in the list
};

std::span<const GuideEntry> Guide();

}  // namespace devsim
