#pragma once
// The controls of "Проверка и калибровка прибора" the main window hides and
// shows for a gauge type before it shows the window, by object name.

#include <string>
#include <vector>

struct GaugeControls {
    std::vector<std::string> hide;
    std::vector<std::string> show;
    bool operator==(const GaugeControls&) const = default;
};
