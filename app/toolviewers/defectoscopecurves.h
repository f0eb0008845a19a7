#pragma once
// What "Дефектоскоп ОРП" shows of each defectoscope model: the channels of
// the big-coil series "БД" and the small-coil series "МД", and the model's
// own curves beside the channel curves. Any other model shows only the time
// curve.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instrumentcolumns.h"

// DefectoscopeKind: the models by what their window shows, a column of the
// instrument table.

struct DefectoscopeModelCurves {
    DefectoscopeKind kind = DefectoscopeKind::None;
    int bigChannels = 0;    // of "БД"; 0: the model has no defectoscope series
    int smallChannels = 0;  // of "МД"
    // "I1", "H1", "I2", "H2": channels 23..26 of "МД", with "/all" only.
    bool fixedChannelCurves = false;
    // "H" (FelNmAs) or "H", "IB", "IS" (FelNmAd), never drawn.
    std::vector<std::pair<const char*, const char*>> fieldCurves;  // name, ordinate title
    bool hidesSave = false;  // "Сохранить" hidden (FelNmAd)
};

// The curves of a model name (its own or its Latin spelling, exactly);
// all: "/all" was given.
DefectoscopeModelCurves DefectoscopeCurvesOf(std::string_view model, bool all);

// The channel a box's text names: a decimal integer at its start (after
// blanks), 0 when there is none; values past int's range are clamped.
int ParseChannelText(const std::string& text);
