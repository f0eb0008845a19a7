#pragma once
// Every model the simulator serves, in one table: the whole instruments to
// try the program with (the type "Поиск прибора" reports for each, or, for
// the instruments it does not find, the type to choose in the list the
// failed search shows, and what to press after that), then the pieces of
// instruments the tests talk to, with what each answers. "devsim --guide"
// prints it; a model registered without a row here fails the simulator's
// tests.

#include <span>

namespace devsim {

struct GuideEntry {
    const char* model;
    const char* instrument;  // the type the search reports, or the one to choose
    const char* press;       // the button after "Поиск прибора", and what it shows
    bool chosen = false;     // the search finds nothing: the type is chosen in the list
    // A piece of an instrument for the tests (one exchange or a few), not
    // one to try the program with; instrument is then what it plays.
    bool piece = false;
};

std::span<const GuideEntry> Guide();

// Registers every model of the simulator (idempotent): those a program or
// test links by file are registered as it starts, this reaches the rest.
void RegisterEveryModel();

}  // namespace devsim
