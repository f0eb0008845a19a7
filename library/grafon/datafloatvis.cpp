/*
 * Builds a drawn float curve from one parameter record and gives callers access to series by
 * object name. Construction runs in a fixed path: create the curve, size its buffer, set its
 * types, then hand it to the settings step, which applies pen, surface and legend in turn.
 * Settings travel as pairs of a text key and an untyped pointer, so the key alone decides how the
 * bytes behind the pointer are read. The by-name functions keep no state here: each call looks its
 * objects up again and checks its pointers before acting.
 */
#include "grafon/datafloatvis.h"

#include <cstring>

#include "grafon/legendflt.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "grafon/slang.h"

namespace {

// Only the first argument may be null, and null matches nothing; the second goes straight to
// strcmp, so callers put the literal or table key there.
bool Is(const char* a, const char* b) {
    return a && std::strcmp(a, b) == 0;
}

// Copying the bytes avoids dereferencing a cast pointer, which would need a float object with
// float alignment behind an address that arrives untyped.
float ReadFloat(const void* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

int32_t ReadInt(const void* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The value must point to the type its key implies: a float for the scale and BEGGREN keys, a
// 32-bit integer for TYPEDRAW. Other keys fall through to the font setter. The block is obtained
// before the key is compared, so even an unrecognized key goes through MakeDrawBlock.
void SetDrawBlock(PENCIL& pen, const char* key, const void* value) {
    if (!key || !value) return;
    DrawBlockFlt* b = MakeDrawBlock(pen);
    if (Is(key, "SCALEO"))
        b->SCALEO = ReadFloat(value);
    else if (Is(key, "SCALEA"))
        b->SCALEA = ReadFloat(value);
    else if (Is(key, "BEGGRENO"))
        b->BEGGRENO = ReadFloat(value);
    else if (Is(key, "BEGGRENA"))
        b->BEGGRENA = ReadFloat(value);
    else if (Is(key, "TYPEDRAW"))
        b->TYPEDRAW = ReadInt(value);
    else
        SetFontKey(b->FONT, key, value);
}

void ApplyPen(DATAFLOAT& curve, const make_datafloat& r) {
    // A pen of the same name as the curve (an empty prefix) is told apart
    // by its class.
    auto* pen = new PENCIL(r.pencilPrefix + curve.Name(), nullptr);
    pen->WIDTH = r.penWIDTH;
    pen->COLOR = r.penCOLOR;
    pen->STYLE = r.penSTYLE;
    const std::pair<const char*, const void*> block[] = {
        {"TYPEDRAW", &r.TYPEDRAW},
        {"BEGGRENA", &r.BEGGRENA},
        {"BEGGRENO", &r.BEGGRENO},
        {"SCALEA", &r.SCALEA},
        {"SCALEO", &r.SCALEO},
        {"ESCAPEMENT", &r.valueFont.ESCAPEMENT},
        {"ORIENTATION", &r.valueFont.ORIENTATION},
        {"FACENAME", r.valueFont.FACENAME.c_str()},
        {"HEIGHT", &r.valueFont.HEIGHT},
        {"WIDTH", &r.valueFont.WIDTH},
    };
    // The pointers refer to fields of the record and are read inside this loop, while the record
    // is certainly alive. The five font entries match none of the block's own keys and so reach
    // SetFontKey.
    for (const auto& [key, value] : block) SetDrawBlock(*pen, key, value);
    // The setter's result is learned by reading the current pen back. Once accepted, the pen must
    // not be deleted here, because the curve is using it.
    curve.PencilCurrent(pen);
    if (curve.PencilCurrent() != pen) delete pen;  // refused: not left behind unowned
}

void ApplyLegend(DATAFLOAT& c, const make_datafloat& r) {
    // These two settings are passed on as the address of a char, so they are narrowed into locals
    // first. Only the low byte survives: 257 arrives as 1. The locals must outlive the loop that
    // passes their addresses.
    const char typeDrawA = char(r.TYPEDRAWA), typeDrawO = char(r.TYPEDRAWO);
    const std::pair<const char*, const void*> keys[] = {
        {"COLORA", &r.COLORA},        {"COLORO", &r.COLORO},         {"BGCOLORO", &r.BGCOLORO},
        {"COLORAS", &r.COLORAS},      {"COLOROS", &r.COLOROS},       {"COLORAB", &r.COLORAB},
        {"COLOROB", &r.COLOROB},      {"WIDTHA", &r.WIDTHA},         {"WIDTHO", &r.WIDTHO},
        {"WIDTHAS", &r.WIDTHAS},      {"WIDTHOS", &r.WIDTHOS},       {"WIDTHAB", &r.WIDTHAB},
        {"WIDTHOB", &r.WIDTHOB},      {"TYPEA", &r.TYPEA},           {"TYPEO", &r.TYPEO},
        {"TYPEAS", &r.TYPEAS},        {"TYPEOS", &r.TYPEOS},         {"TYPEAB", &r.TYPEAB},
        {"TYPEOB", &r.TYPEOB},        {"DELTAB", &r.DELTAB},         {"DELTAS", &r.DELTAS},
        {"DELTOB", &r.DELTOB},        {"DELTOS", &r.DELTOS},         {"COLORFRAME", &r.COLORFRAME},
        {"TYPEFRAME", &r.TYPEFRAME},  {"WIDTHFRAME", &r.WIDTHFRAME}, {"TITLEA", r.TITLEA.c_str()},
        {"TITLEO", r.TITLEO.c_str()}, {"TYPEDRAWA", &typeDrawA},     {"TYPEDRAWO", &typeDrawO},
    };
    for (const auto& [key, value] : keys) DataFloatLegParam(&c, key, value);

    // The two main titles get their angles here and their face and size in the loop below, so
    // between the two loops all six titles receive the same five font fields.
    for (const char* title : {"TITLEA", "TITLEO"}) {
        const make_font& f = Is(title, "TITLEA") ? r.fontTITLEA : r.fontTITLEO;
        DataFloatLegParamTypeFont(&c, title, "ESCAPEMENT", &f.ESCAPEMENT);
        DataFloatLegParamTypeFont(&c, title, "ORIENTATION", &f.ORIENTATION);
    }
    const std::pair<const char*, const make_font*> fonts[] = {
        {"TITLEO", &r.fontTITLEO},   {"TITLEA", &r.fontTITLEA},   {"TITLEAB", &r.fontTITLEAB},
        {"TITLEAS", &r.fontTITLEAS}, {"TITLEOB", &r.fontTITLEOB}, {"TITLEOS", &r.fontTITLEOS},
    };
    for (const auto& [title, f] : fonts) {
        DataFloatLegParamTypeFont(&c, title, "FACENAME", f->FACENAME.c_str());
        DataFloatLegParamTypeFont(&c, title, "HEIGHT", &f->HEIGHT);
        DataFloatLegParamTypeFont(&c, title, "WIDTH", &f->WIDTH);
        // The angles of these two were already set above; the other four titles still need theirs.
        if (Is(title, "TITLEO") || Is(title, "TITLEA")) continue;
        DataFloatLegParamTypeFont(&c, title, "ESCAPEMENT", &f->ESCAPEMENT);
        DataFloatLegParamTypeFont(&c, title, "ORIENTATION", &f->ORIENTATION);
    }
}

void Push(float v) {
    SLang_push_float(v);
}

bool IsIntervalLabel(const OBJ* label) {
    return label && (Is(label->TypeObj(), "LABELINTERV") || Is(label->TypeObj(), "LABELYINTERV"));
}

}  // namespace

// A name can be shared by objects of different classes, so the search goes through the matches and
// returns the first that really is a surface. Without a root object the result is null.
PLANSHET* FindSurface(const std::string& name) {
    OBJ* root = GetHeadObj();
    if (!root) return nullptr;
    for (OBJ* o : root->SearchAll(name.c_str(), nullptr, 0))
        if (auto* s = dynamic_cast<PLANSHET*>(o)) return s;
    return nullptr;
}

DATAFLOAT* Set_DataFloatVisParam(DATAFLOAT* curve, const make_datafloat* r) {
    if (!curve || !r) return curve;
    ApplyPen(*curve, *r);
    // An unknown surface name leaves the curve's present surface alone, and the legend settings
    // are still applied.
    if (PLANSHET* s = FindSurface(r->planshet)) curve->PlanshetCurrent(s);
    ApplyLegend(*curve, *r);
    return curve;
}

DATAFLOAT* Make_DataFloatVis(const make_datafloat* r) {
    if (!r) return nullptr;
    // Series "T" on surface "P" gives a curve named "T&P"; that full name is what the by-name
    // functions must be given later.
    auto* curve = new_DATAFLOAT(r->series + "&" + r->planshet, 0, nullptr);
    // Never below the records already held (record 0): a capacity of 0 or a
    // few bytes keeps the buffer as it is.
    const unsigned long held = curve->NumbElements() * curve->SizeOfElement();
    // With one 8-byte record held, a capacity of 8 changes nothing and 9 reallocates.
    if (r->capacity > held) curve->ReallocDataBuffer(r->capacity);
    curve->GrowthStep(r->growth);
    curve->TypeIndex(r->typeIndex.c_str());
    curve->TypeData(r->typeData.c_str());
    return Set_DataFloatVisParam(curve, r);
}

void Objfloat(const std::string& name) {
    new_DATAFLOAT(name, 0, nullptr);
}

void DataDrawFltPencil(const std::string& pen, const char* key, const void* value) {
    if (PENCIL* p = FindNamedAs<PENCIL>(pen)) SetDrawBlock(*p, key, value);
}

void DataFloatTypeFont(const std::string& series, const char* fontKey, const void* value) {
    DATAFLOAT* c = FindNamedAs<DATAFLOAT>(series);
    if (!c || !value) return;
    if (DrawBlockFlt* b = c->Block()) SetFontKey(b->FONT, fontKey, value);
}

unsigned long Set(const std::string& series, const void* value, const void* index) {
    DATA* s = FindSeries(series);
    if (!s || !value || !index) return 0;
    // The float argument selects the SetData overload that takes an index value. SetValueOfIndex
    // casts to unsigned long to select the one that takes a record number.
    return s->SetData(value, ReadFloat(index));
}

void Get(const std::string& series, const void* index) {
    DATA* s = FindSeries(series);
    if (s && index) s->GetSlang(ReadFloat(index));
}

void CurrentPencil(const std::string& series, const std::string& pen) {
    DATA* s = FindSeries(series);
    PENCIL* p = FindNamedAs<PENCIL>(pen);
    if (s && p) s->PencilCurrent(p);
}

void CurrentPlanshet(const std::string& series, const std::string& planshet) {
    DATA* s = FindSeries(series);
    PLANSHET* p = FindSurface(planshet);
    if (s && p) s->PlanshetCurrent(p);
}

void GetMaxValue(const std::string& series) {
    if (DATA* s = FindSeries(series)) s->GetMaxValueSlang();
}

void GetMinValue(const std::string& series) {
    if (DATA* s = FindSeries(series)) s->GetMinValueSlang();
}

void GetMaxIndex(const std::string& series) {
    if (DATA* s = FindSeries(series)) s->GetMaxIndexSlang();
}

void GetMinIndex(const std::string& series) {
    if (DATA* s = FindSeries(series)) s->GetMinIndexSlang();
}

void GetValueOfIndex(const std::string& series, const void* record) {
    DATA* s = FindSeries(series);
    if (!s || !record) return;
    const int32_t i = ReadInt(record);
    // The sign is tested before the cast, since -1 would otherwise turn into a huge record number.
    if (i >= 0) s->GetVISlang(static_cast<unsigned long>(i));
}

// Existing records or one appended: a record number far past the end would
// make the series allocate and fill that much memory.
unsigned long SetValueOfIndex(const std::string& series, const void* value, const void* record) {
    if (!record) return 0;
    const int32_t i = ReadInt(record);
    DATA* s = FindSeries(series);
    // Equality is allowed so that one record can be appended: with 5 records, numbers 0 to 4
    // overwrite, 5 appends and 6 writes nothing.
    if (s && value && i >= 0 && static_cast<unsigned long>(i) <= s->NumbElements())
        s->SetData(value, static_cast<unsigned long>(i));
    return static_cast<unsigned long>(i);
}

unsigned long GetNumbElemnents(const std::string& series) {
    DATA* s = FindSeries(series);
    return s ? s->NumbElements() : 0;
}

unsigned long GetNumbBorder(const std::string& series) {
    DATA* s = FindSeries(series);
    if (!s || !s->LinkCurrent()) return 0;
    LINK* list = s->LinkCurrent();
    unsigned long n = 0;
    // Entry 0 is not examined. GetBorder walks the same range with the same test, so its k runs
    // from 0 to this count minus one; change both together.
    for (unsigned long i = 1; i < list->NumbElements(); ++i)
        if (IsIntervalLabel(*list->GetLabel(i))) ++n;
    return n;
}

void GetBorder(const std::string& series, const void* k) {
    DATA* s = FindSeries(series);
    if (!s || !k || !s->LinkCurrent()) return;
    LINK* list = s->LinkCurrent();
    const int32_t wanted = ReadInt(k);
    // A quick rejection only: a k that passes may still exceed the number of interval labels, and
    // then the loop ends without pushing anything.
    if (wanted < 0 || static_cast<unsigned long>(wanted) >= list->NumbElements()) return;
    int32_t seen = 0;
    // The counter advances only on interval labels, because the && stops before it on others. If
    // entry 1 is plain and entries 2 and 3 are interval labels, k = 1 passes over entry 2 and
    // pushes the index of entry 3.
    for (unsigned long i = 1; i < list->NumbElements(); ++i)
        if (IsIntervalLabel(*list->GetLabel(i)) && seen++ == wanted) {
            Push(list->GetIndex(i));
            return;
        }
}

unsigned long GetIndexValue(const std::string& series, const void* index) {
    DATA* s = FindSeries(series);
    return s && index ? s->GetIndex(ReadFloat(index), 1) : 0;
}
