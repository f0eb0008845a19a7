#pragma once
// The curves of the device-data viewer for each model, in the order the
// viewer makes them: the instrument table's curve column of the model.

#include <cstdint>
#include <string_view>
#include <vector>

struct DeviceDataChannel {
    const char* name;
    int32_t colour;  // COLORREF 0x00BBGGRR
    int32_t typeDraw;
    const char* titleO;
    const char* titleA;
    uint32_t capacity;  // elements reserved; growth past them is geometric
};

inline constexpr uint32_t kViewerCapacity = 3000000;
inline constexpr uint32_t kViewerCapacityAll = 5242880;

// The time curve "Время" first, then the model's curves; all: "/all" given.
std::vector<DeviceDataChannel> DeviceDataChannels(std::string_view model, bool all);
// ГК, ПЕЛ-32, ПЕЛ-32М and ГОЗ have no temperature switch.
bool HidesTemperatureSwitch(std::string_view model);
// ТЕВО-42 labels its time axis with calendar dates.
bool DatesOnTimeAxis(std::string_view model);
