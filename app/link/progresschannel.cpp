#include "link/progresschannel.h"

#include <algorithm>
#include <utility>

void ProgressChannel::SetPosition(int percent) {
    position_.store(std::clamp(percent, 0, 100));
    version_.fetch_add(1);
}

void ProgressChannel::SetText(std::string text) {
    {
        std::lock_guard lock(textMutex_);
        text_ = std::move(text);
    }
    version_.fetch_add(1);
}

std::string ProgressChannel::Text() const {
    std::lock_guard lock(textMutex_);
    return text_;
}
