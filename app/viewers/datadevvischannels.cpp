#include "viewers/datadevvischannels.h"

#include <algorithm>
#include <array>

#include "base/instruments.h"

namespace {

using C = DeviceDataChannel;

ViewerCurves CurvesOf(std::string_view m) {
    const Instrument* row = FindInstrument(m);
    return row ? row->curves : ViewerCurves::None;
}

bool Gauge(ViewerCurves c) {
    return c == ViewerCurves::Gauge || c == ViewerCurves::GaugeLocator || c == ViewerCurves::Tevo42;
}

// Capacities are filled in by the caller of the tables.
constexpr std::array kGaugeAll = {
    C{"TАЦП", 0x630063, 7, " Температура, ед.ацп", "~ ", 0},
    C{"PАЦП", 0x787800, 7, " Давление, ед.ацп", "~", 0},
    C{"TPАЦП", 0x007F00, 7, " Температура датчика давление, ед.ацп", "~", 0},
    C{"U", 0x000000, 7, " Напряжение батареи, В", "~", 0},
    C{"TP", 0xFF00FF, 7, " Температура датчика давления, град.С", "~", 0},
};
constexpr std::array kGauge = {
    C{"P", 0xFF0000, 7, " Давление, МПа", "~", 0},
    C{"T", 0x0000FF, 1, "~Температура, град.С", "~", 0},
};
constexpr C kLocator{"ЛМ", 0x5F0000, 7, " Локатор", "~", 0};
constexpr std::array kTevo = {
    kLocator,
    C{"ГК", 0x5F0000, 7, " ГК", "~", 0},
    C{"РЕЗ", 0x5F0060, 7, " Резистивиметр", "~", 0},
    C{"Д", 0x5F4600, 7, " Диэлькометр", "~", 0},
};
constexpr std::array kTevoAll = {
    C{"Д1", 0x5F0000, 7, " Диэлькометр опорный, ед.ацп", "~", 0},
    C{"ГКАЦП", 0x5F0000, 7, " ГК, ед.ацп", "~", 0},
    C{"РЕЗАЦП", 0x5F0060, 7, " Резистивиметр, ед.ацп", "~", 0},
    C{"Д2", 0x5F4600, 7, " Диэлькометр измерительный, ед.ацп", "~", 0},
};
constexpr C kGamma{"ГК", 0x5F0000, 7, " ГК", "~", 0};
constexpr C kGammaAll{"ГКАЦП", 0x5F0000, 7, " ГК, ед.ацп", "~", 0};
constexpr C kBattery{"U", 0x000000, 7, " Напряжение батареи, В", "~", 0};
constexpr C kGozT{"T", 0x0000FF, 7, " Температура, град.С", "~", 0};
constexpr C kGozTAll{"TАЦП", 0x5F0000, 7, " Температура, ед.ацп", "~", 0};

}  // namespace

std::vector<DeviceDataChannel> DeviceDataChannels(std::string_view m, bool all) {
    std::vector<C> out{{"Время", 0x0000FF, 2, "~", "Время", kViewerCapacity}};
    // Once a window's gauge "/all" curves begin, every later curve reserves
    // the larger capacity; the first of them still the smaller.
    uint32_t capacity = kViewerCapacity;
    const ViewerCurves curves = CurvesOf(m);
    auto add = [&](C c) {
        c.capacity = capacity;
        out.push_back(c);
    };
    if (Gauge(curves)) {
        if (all)
            for (const C& c : kGaugeAll) {
                add(c);
                capacity = kViewerCapacityAll;
            }
        for (const C& c : kGauge) add(c);
    }
    if (curves == ViewerCurves::GaugeLocator) add(kLocator);
    if (curves == ViewerCurves::Tevo42) {
        for (const C& c : kTevo) add(c);
        if (all)
            for (const C& c : kTevoAll) add(c);
    }
    if (curves == ViewerCurves::Gamma) {
        add(kGamma);
        if (all) add(kGammaAll);
        add(kBattery);
    }
    if (curves == ViewerCurves::Goz) {
        add(kGozT);
        if (all) {
            add(kGozTAll);
            add(kBattery);
        }
    }
    return out;
}

bool HidesTemperatureSwitch(std::string_view m) {
    const ViewerCurves curves = CurvesOf(m);
    return curves == ViewerCurves::Gamma || curves == ViewerCurves::Goz;
}

bool DatesOnTimeAxis(std::string_view m) {
    return CurvesOf(m) == ViewerCurves::Tevo42;
}
