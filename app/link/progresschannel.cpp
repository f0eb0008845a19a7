/*
 * Publishes a worker's position and texts to other threads. The position is atomic, the texts
 * share one mutex, and each setter raises the version only after its value is in place.
 */
#include "link/progresschannel.h"

#include <algorithm>
#include <utility>

void ProgressChannel::SetPosition(int percent) {
    position_.store(std::clamp(percent, 0, 100));
    version_.fetch_add(1);
}

void ProgressChannel::SetText(std::string text) {
    Store(text_, std::move(text));
}

std::string ProgressChannel::Text() const {
    // Held until the returned copy is made.
    std::lock_guard lock(textMutex_);
    return text_;
}

void ProgressChannel::SetNote(std::string note) {
    Store(note_, std::move(note));
}

std::string ProgressChannel::Note() const {
    std::lock_guard lock(textMutex_);
    return note_;
}

void ProgressChannel::Store(std::string& field, std::string value) {
    {
        std::lock_guard lock(textMutex_);
        field = std::move(value);
    }
    version_.fetch_add(1);
}
