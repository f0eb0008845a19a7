// "ObjfloatdimTable": scripts create multi-channel series and set their
// channel axis; rows travel as float arrays the script owns.

#include <cstring>
#include <limits>
#include <new>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendfltdim.h"
#include "grafon/slang.h"
#include "grafon/slang_keys.h"
#include "grafon/slang_rows.h"

// The count is checked against SLindex_Type because the array dimension is of that signed type; a
// larger count would not survive the cast below. A null row is accepted only with count 0, which
// pushes an empty array.
bool PushFloatRow(const void* row, unsigned long count) {
    if (!SlangReady() || (!row && count) ||
        count > static_cast<unsigned long>(std::numeric_limits<SLindex_Type>::max()))
        return false;
    SLindex_Type dims = static_cast<SLindex_Type>(count);
    SLang_Array_Type* at = SLang_create_array(SLANG_FLOAT_TYPE, 0, nullptr, &dims, 1);
    if (!at) return false;
    // The script gets its own copy of the floats, so the caller may change or free row as soon as
    // this returns.
    if (count) std::memcpy(at->data, row, count * sizeof(float));
    // The stack takes the array over; the script frees it when done.
    return SLang_push_array(at, 1) == 0;
}

// Takes one array off the stack, letting the interpreter convert the elements to float, and copies
// it out only after the length has matched. A refused array is still consumed, so the caller must
// not pop it again.
bool PopFloatRow(std::vector<float>& out, unsigned long count) {
    if (!SlangReady()) return false;
    SLang_Array_Type* at = nullptr;
    if (SLang_pop_array_of_type(&at, SLANG_FLOAT_TYPE) != 0 || !at) return false;
    // Only the total number of elements is compared, not the shape: for a count of 6, a 2 by 3
    // array passes as well as a row of 6.
    const bool fits = at->num_elements == count;
    if (fits) {
        out.resize(count);
        if (count) std::memcpy(out.data(), at->data, count * sizeof(float));
    }
    // The pop handed over a reference to the array, so it is released whether or not the length
    // matched, and only after the copy above has read its data.
    SLang_free_array(at);
    return fits;
}

namespace {

// The setters and getters below reach their series through this lookup. A null name becomes a null
// series, so each of them needs just one test for both cases.
DATAFLOATDIM* Series(const char* name) {
    return name ? FindNamedAs<DATAFLOATDIM>(name) : nullptr;
}

// The interpreter passes numbers by pointer, so value is tested before it is read. A name that
// finds no series is passed over without an interpreter error.
void SlSetBegIndex(char* series, float* value) {
    if (DATAFLOATDIM* s = Series(series); s && value) s->BegIndex(*value);
}

void SlSetDeltaIndex(char* series, float* value) {
    if (DATAFLOATDIM* s = Series(series); s && value) s->DeltaIndex(*value);
}

// A parentless series of one pack with its begin-index companion; a
// negative channel count makes nothing.
void SlObjfloatdim(char* name, int* channels) {
    // The sign is tested before the cast to unsigned long, where -1 would turn into a huge channel
    // count. Zero channels pass this test and reach the constructor.
    if (!name || !channels || *channels < 0) return;
    try {
        // The pointer is not kept here; the other functions of this table look a series up again
        // by its name. Running out of memory becomes a script error, so that this exception does
        // not unwind through the interpreter's C frames.
        new DATAFLOATDIM(name, static_cast<unsigned long>(*channels), 0, nullptr, 1, true, false,
                         false, false);
    } catch (const std::bad_alloc&) {
        SLang_verror(SL_Malloc_Error, "out of memory");
    }
}

// A name that finds no series reads as 0.0, the same answer as for a series whose begin index is
// zero.
double SlGetBegIndex(char* series) {
    DATAFLOATDIM* s = Series(series);
    return s ? s->BegIndex() : 0.0;
}

double SlGetDeltaIndex(char* series) {
    DATAFLOATDIM* s = Series(series);
    return s ? s->DeltaIndex() : 0.0;
}

}  // namespace

void RegisterFloatDimTable() {
    const SLtype S = SLANG_STRING_TYPE, F = SLANG_FLOAT_TYPE, I = SLANG_INT_TYPE;
    // The draw keys and the legend keys join this table below.
    AddSlangTable("ObjfloatdimTable",
                  {
                      {".SetBegIndex", SlangFunction(SlSetBegIndex), kSlangVoid, {S, F}},
                      {".SetDeltaIndex", SlangFunction(SlSetDeltaIndex), kSlangVoid, {S, F}},
                      {".Objfloatdim", SlangFunction(SlObjfloatdim), kSlangVoid, {S, I}},
                      {".GetBegIndex", SlangFunction(SlGetBegIndex), kSlangFloat, {S}},
                      {".GetDeltaIndex", SlangFunction(SlGetDeltaIndex), kSlangFloat, {S}},
                  });
}

// The draw keys and the legend keys of the multi-channel series.
namespace {

using namespace slangkeys;

// Tells WithValue which C type the setter's untyped pointer must point to. With "CMAX" a script's
// 3.7 arrives as the int32_t 3, while with "VMAX" a 3 arrives as the float 3.0. The match is
// case-sensitive, and a key outside both lists gives Unknown, for which WithValue does not call
// the setter.
KeyValue DimDrawBlockKind(const char* key) {
    for (const char* k : {"CMAX", "CMIN", "COMPARECOLOR", "COMPARECOLORON", "TYPEDRAW"})
        if (std::strcmp(key, k) == 0) return KeyValue::Int;
    for (const char* k :
         {"SCALEO", "SCALEA", "BEGGRENO", "BEGGRENA", "SCALE", "VMAX", "VMIN", "CONTRAST",
          "LEVELCOMPARE", "LEVELCOMPARECOLOR", "BEGGRENRO", "ZEROPOL", "DIRECTPOL", "INDEXFORALL"})
        if (std::strcmp(key, k) == 0) return KeyValue::Float;
    return KeyValue::Unknown;
}

// The stack holds the series name, the key and the value, in that order. PopArgs takes the value
// first and fills names from the end, so names[0] is the series and names[1] the key.
void SlPencilDataDrawFltDim() {
    std::string names[2];
    Popped value;
    if (!PopArgs(2, names, value)) return;
    const char* key = names[1].c_str();
    WithValue(DimDrawBlockKind(key), value,
              [&](const void* v) { DataDrawFltDimPencil(names[0], key, v); });
}

// The two keys tested here are the ones this legend adds; all other keys are left to the lookup
// that the float curves' legend also uses.
KeyValue DimLegKind(const char* key) {
    if (std::strcmp(key, "BGCOLORA") == 0 || std::strcmp(key, "COLORLEG") == 0)
        return KeyValue::Int;
    return LegParamValueKind(key);
}

void SlDataFloatDimLegParam() {
    std::string names[2];
    Popped value;
    if (!PopArgs(2, names, value)) return;
    const char* key = names[1].c_str();
    WithValue(DimLegKind(key), value,
              [&](const void* v) { DataFloatDimLegParam(names[0], key, v); });
}

void SlDataFloatDimLegParamTypeFont() {
    std::string names[3];
    Popped value;
    if (!PopArgs(3, names, value)) return;
    const char* key = names[2].c_str();
    // The font is made for the title even when the key is unknown.
    DataFloatDimLegParamTypeFont(names[0], names[1].c_str(), key, nullptr);
    // This second call sets the key's value. It is skipped for an unknown key or a value of the
    // wrong form, such as a text for a numeric key, which is why the call above does not depend on
    // it.
    WithValue(FontKeyValueKind(key), value, [&](const void* v) {
        DataFloatDimLegParamTypeFont(names[0], names[1].c_str(), key, v);
    });
}

// The argument list is empty because the function pops its own arguments: the value's type depends
// on the key, so no fixed signature fits. The same holds for the two entries below.
SlangContribution pencilDataDrawFltDim("ObjfloatdimTable", {".PencilDataDrawFltDim",
                                                            SlangFunction(SlPencilDataDrawFltDim),
                                                            kSlangVoid,
                                                            {}});
SlangContribution dataFloatDimLegParam("ObjfloatdimTable", {".DataFloatDimLegParam",
                                                            SlangFunction(SlDataFloatDimLegParam),
                                                            kSlangVoid,
                                                            {}});
SlangContribution dataFloatDimLegParamTypeFont("ObjfloatdimTable",
                                               {".DataFloatDimLegParamTypeFont",
                                                SlangFunction(SlDataFloatDimLegParamTypeFont),
                                                kSlangVoid,
                                                {}});

}  // namespace
