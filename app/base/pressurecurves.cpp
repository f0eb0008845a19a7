#include "base/pressurecurves.h"

#include <cstdio>
#include <cstring>

#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

std::string PressureCurveSetName(const std::string& prefix) {
    return prefix + "&PRESSESKOLIBR";
}

std::string PressureCurveName(const std::string& prefix, float key) {
    char number[64];
    std::snprintf(number, sizeof number, "%f", double(key));
    return prefix + "&PKOLIBRNEXT&" + number;
}

DATA* FindPressureCurveSet(const std::string& prefix) {
    return FindNamedAs<DATA>(PressureCurveSetName(prefix));
}

DATAFLOAT* AddPressureCurve(const std::string& prefix, float key) {
    DATA* set = FindPressureCurveSet(prefix);
    if (!set) {
        set = new_DATA(PressureCurveSetName(prefix), 0, nullptr);
        set->SizeOfElement(kPressureCurveRecordSize);
        DATAFLOAT* none = nullptr;
        set->NullValue(&none);
    }
    DATAFLOAT* curve = new_DATAFLOAT(PressureCurveName(prefix, key), 0, nullptr);
    set->SetData(&curve, key);
    set->Sorting(nullptr);
    return curve;
}

DATAFLOAT* PressureCurveAt(DATA& set, unsigned long i) {
    if (i == 0 || i >= set.NumbElements() ||
        set.SizeOfElement() != static_cast<unsigned long>(kPressureCurveRecordSize))
        return nullptr;
    const void* cell = set.GetData(i, 0);
    if (!cell) return nullptr;
    DATAFLOAT* curve = nullptr;
    std::memcpy(&curve, cell, sizeof curve);
    return curve;
}
