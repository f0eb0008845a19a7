/*
 * Forwards status text to one shared, replaceable callback.
 */
#include "base/statusline.h"

namespace {

// Built on first call, whatever the static initialisation order.
StatusWriter& Writer() {
    static StatusWriter writer;
    return writer;
}

}  // namespace

void ShowStatusLine(const std::string& text) {
    if (Writer()) Writer()(text);
}

void SetStatusWriter(StatusWriter writer) {
    Writer() = std::move(writer);
}
