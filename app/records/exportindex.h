#pragma once
// The curve a view's exports are indexed by. The text, LAS and DAT exports
// and the callers that hand them element numbers or ranges all take it from
// here, so a range and the rows written for it refer to the same curve.
//
// A view indexed by depth (a linked view, or one loaded from a depth file)
// holds "Глубина&" + prefix with the index type "глубина". A depth table
// loaded into a time view but not yet linked is "Глубина&" + prefix indexed
// by time: it is a data source there, not an axis, and the view exports by
// its time curve "Время&" + prefix.

#include <string>

class DATAFLOAT;

struct ExportIndex {
    DATAFLOAT* curve = nullptr;  // null: the view has no index curve
    bool depth = false;          // metres; otherwise minutes
};

ExportIndex PickExportIndex(const std::string& prefix);
