// "ObjfloatTable": scripts create float curves and set their pens' draw
// blocks and their legends by key; and "DataTable" gains ".PlanshetCurrent",
// which attaches a series to a drawing surface.
//
// A key setter's value is a float, an integer or a text depending on the
// key, so these functions take all their arguments from the stack
// themselves.

#include <cstring>
#include <string>
#include <variant>

#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/slang.h"
#include "grafon/slang_keys.h"
#include "grafon/slang_tables.h"

namespace {

using namespace slangkeys;

// The keys of the draw block itself are tested first; any other key is treated as a font key, so
// one setter serves both groups.
KeyValue DrawBlockKind(const char* key) {
    for (const char* k : {"SCALEO", "SCALEA", "BEGGRENO", "BEGGRENA"})
        if (std::strcmp(key, k) == 0) return KeyValue::Float;
    if (std::strcmp(key, "TYPEDRAW") == 0) return KeyValue::Int;
    return FontKeyValueKind(key);
}

// A null name is passed on as an empty one. Whatever is thrown stops here and reaches the script
// as an out-of-memory error, so no C++ exception crosses the interpreter's C code.
void SlObjfloat(char* name) {
    try {
        Objfloat(name ? name : "");
    } catch (...) {
        SLang_verror(SL_Malloc_Error, "out of memory");
    }
}

// The key picks the type and WithValue makes the matching temporary. The pointer v is valid only
// during the call for numbers, since it points to a local variable of WithValue.
void SlPencilDataDrawFlt() {
    std::string names[2];
    Popped value;
    if (!PopArgs(2, names, value)) return;
    const char* key = names[1].c_str();
    WithValue(DrawBlockKind(key), value,
              [&](const void* v) { DataDrawFltPencil(names[0], key, v); });
}

// Pushes the result itself, as a float or an integer depending on the key, which is why the table
// lists it as returning nothing. The key is compared with distinct names, so at most one push
// happens; without a draw block or with another key nothing is pushed.
void SlGetPencilDataDrawFlt(char* pen, char* key) {
    PENCIL* p = pen ? FindNamedAs<PENCIL>(pen) : nullptr;
    const DrawBlockFlt* b = DrawBlockOf(p);
    if (!b || !key) return;
    const std::string k = key;
    if (k == "SCALEO") SLang_push_float(b->SCALEO);
    if (k == "SCALEA") SLang_push_float(b->SCALEA);
    if (k == "BEGGRENO") SLang_push_float(b->BEGGRENO);
    if (k == "BEGGRENA") SLang_push_float(b->BEGGRENA);
    if (k == "TYPEDRAW") SLang_push_int(b->TYPEDRAW);
}

void SlDataFloatLegParam() {
    std::string names[2];
    Popped value;
    if (!PopArgs(2, names, value)) return;
    const char* key = names[1].c_str();
    WithValue(LegParamValueKind(key), value,
              [&](const void* v) { DataFloatLegParam(names[0], key, v); });
}

// Takes three names before the value: the last is the font key, and the first two go to the setter
// as they are. Unlike the multi-channel version, it makes no call at all when the key is unknown.
void SlDataFloatLegParamTypeFont() {
    std::string names[3];
    Popped value;
    if (!PopArgs(3, names, value)) return;
    const char* key = names[2].c_str();
    WithValue(FontKeyValueKind(key), value, [&](const void* v) {
        DataFloatLegParamTypeFont(names[0], names[1].c_str(), key, v);
    });
}

// Both names are needed; if either is null the call does nothing and raises no error.
void SlPlanshetCurrent(char* series, char* planshet) {
    if (series && planshet) CurrentPlanshet(series, planshet);
}

// Used by the contribution just below and by RegisterFloatTable, so it has to stay above both.
const SLtype S = SLANG_STRING_TYPE;
SlangContribution planshetCurrent(
    "DataTable", {".PlanshetCurrent", SlangFunction(SlPlanshetCurrent), kSlangVoid, {S, S}});

}  // namespace

void RegisterFloatTable() {
    AddSlangTable(
        "ObjfloatTable",
        {
            {".Objfloat", SlangFunction(SlObjfloat), kSlangVoid, {S}},
            {".PencilDataDrawFlt", SlangFunction(SlPencilDataDrawFlt), kSlangVoid, {}},
            {".GetPencilDataDrawFlt", SlangFunction(SlGetPencilDataDrawFlt), kSlangVoid, {S, S}},
            {".DataFloatLegParam", SlangFunction(SlDataFloatLegParam), kSlangVoid, {}},
            {".DataFloatLegParamTypeFont",
             SlangFunction(SlDataFloatLegParamTypeFont),
             kSlangVoid,
             {}},
        });
}
