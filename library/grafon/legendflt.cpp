/*
 * Stores legend settings that arrive as a text key and an untyped pointer. The kind functions map
 * a key to the type of its value, and the setters use that answer to decide how to read the
 * pointer before they look for the field. Settings and fonts go into the curve's
 * DataFloatLegParams, frame values into its legend object. Keys match exactly, case included. The
 * overloads taking a series name look the curve up and pass it on to those taking a pointer.
 */
#include "grafon/legendflt.h"

#include <cstring>

#include "grafon/datafloat.h"
#include "grafon/legendparts.h"

namespace {

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Copying the bytes lets the value lie at any alignment; four bytes must be readable there.
int32_t Int(const void* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float Float(const void* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Returns the address of the owning pointer, not the font, so that a caller can create a missing
// font in place. A null result means an unknown key; a font not yet set is a non-null result
// holding null.
std::unique_ptr<LF>* DataFloatLegParams::Font(const char* title) {
    if (!title) return nullptr;
    if (Is(title, "TITLEA")) return &FONTA;
    if (Is(title, "TITLEO")) return &FONTO;
    if (Is(title, "TITLEAB")) return &FONTAB;
    if (Is(title, "TITLEAS")) return &FONTAS;
    if (Is(title, "TITLEOB")) return &FONTOB;
    if (Is(title, "TITLEOS")) return &FONTOS;
    return nullptr;
}

LEGEND::LEGEND(const std::string& name, OBJ* parent) : OBJ(name, parent) {
    TypeObj(kClassName);
}

// The curve is kept as a plain pointer that this class does not own, and the base gets no parent.
LEGENDFLT::LEGENDFLT(const std::string& name, DATAFLOAT* curve)
    : LEGEND(name, nullptr), Curve(curve) {
    TypeObj(kClassName);
}

int LEGENDFLT::Tune(void*) {
    LayoutSurface = nullptr;
    return 0;
}

// Each key named here needs its field in SetFontKey too, which otherwise returns true without
// storing anything.
KeyValue FontKeyValueKind(const char* key) {
    if (!key) return KeyValue::Unknown;
    for (const char* k : {"HEIGHT", "WIDTH", "ESCAPEMENT", "ORIENTATION", "WEIGHT"})
        if (Is(key, k)) return KeyValue::Int;
    for (const char* k : {"ITALIC", "UNDERLINE", "STRIKEOUT", "CHARSET", "OUTPRECISION",
                          "CLIPPRECISION", "QUALITY", "PITCHANDFAMILY"})
        if (Is(key, k)) return KeyValue::Byte;
    if (Is(key, "FACENAME")) return KeyValue::Text;
    return KeyValue::Unknown;
}

bool SetFontKey(LF& f, const char* key, const void* value) {
    if (!value) return false;
    switch (FontKeyValueKind(key)) {
        case KeyValue::Int: {
            const int32_t v = Int(value);
            if (Is(key, "HEIGHT")) f.HEIGHT = v;
            if (Is(key, "WIDTH")) f.WIDTH = v;
            if (Is(key, "ESCAPEMENT")) f.ESCAPEMENT = v;
            if (Is(key, "ORIENTATION")) f.ORIENTATION = v;
            if (Is(key, "WEIGHT")) f.WEIGHT = v;
            return true;
        }
        case KeyValue::Byte: {
            const uint8_t v = *static_cast<const uint8_t*>(value);
            // The fields and names run in parallel: entry i of one belongs to entry i of the
            // other, so both change together, along with the loop's count of 8.
            uint8_t* fields[] = {&f.ITALIC,  &f.UNDERLINE,     &f.STRIKEOUT,
                                 &f.CHARSET, &f.OUTPRECISION,  &f.CLIPPRECISION,
                                 &f.QUALITY, &f.PITCHANDFAMILY};
            const char* names[] = {"ITALIC",       "UNDERLINE",     "STRIKEOUT", "CHARSET",
                                   "OUTPRECISION", "CLIPPRECISION", "QUALITY",   "PITCHANDFAMILY"};
            for (int i = 0; i < 8; ++i)
                if (Is(key, names[i])) *fields[i] = v;
            return true;
        }
        case KeyValue::Text: {
            const char* text = static_cast<const char*>(value);
            // One byte is kept back for the terminator. Longer text is cut, and no more than that
            // many bytes of it are read.
            const size_t n = strnlen(text, sizeof f.FACENAME - 1);
            std::memcpy(f.FACENAME, text, n);
            f.FACENAME[n] = '\0';
            return true;
        }
        case KeyValue::Float:
        case KeyValue::Unknown:
            break;
    }
    return false;
}

// The frame keys count as known here although DataFloatLegParams has no field for them;
// SetFrameKey stores those.
KeyValue LegParamValueKind(const char* key) {
    if (!key) return KeyValue::Unknown;
    for (const char* k : {"BGCOLORO", "COLORA",     "COLORAB",    "COLORAS",  "COLORO", "COLOROS",
                          "COLOROB",  "WIDTHA",     "WIDTHAB",    "WIDTHAS",  "WIDTHO", "WIDTHOS",
                          "WIDTHOB",  "TYPEA",      "TYPEAB",     "TYPEAS",   "TYPEO",  "TYPEOS",
                          "TYPEOB",   "COLORFRAME", "WIDTHFRAME", "TYPEFRAME"})
        if (Is(key, k)) return KeyValue::Int;
    for (const char* k : {"DELTAB", "DELTAS", "DELTOB", "DELTOS"})
        if (Is(key, k)) return KeyValue::Float;
    if (Is(key, "TYPEDRAWA") || Is(key, "TYPEDRAWO")) return KeyValue::Byte;
    if (Is(key, "TITLEA") || Is(key, "TITLEO")) return KeyValue::Text;
    return KeyValue::Unknown;
}

bool legendparts::SetLegParamKey(DataFloatLegParams& p, const char* key, const void* value) {
    if (!value) return false;
    switch (LegParamValueKind(key)) {
        case KeyValue::Int: {
            const int32_t v = Int(value);
            struct {
                const char* key;
                int32_t* field;
            } ints[] = {
                {"BGCOLORO", &p.BGCOLORO}, {"COLORA", &p.COLORA}, {"COLORAB", &p.COLORAB},
                {"COLORAS", &p.COLORAS},   {"COLORO", &p.COLORO}, {"COLOROS", &p.COLOROS},
                {"COLOROB", &p.COLOROB},   {"WIDTHA", &p.WIDTHA}, {"WIDTHAB", &p.WIDTHAB},
                {"WIDTHAS", &p.WIDTHAS},   {"WIDTHO", &p.WIDTHO}, {"WIDTHOS", &p.WIDTHOS},
                {"WIDTHOB", &p.WIDTHOB},   {"TYPEA", &p.TYPEA},   {"TYPEAB", &p.TYPEAB},
                {"TYPEAS", &p.TYPEAS},     {"TYPEO", &p.TYPEO},   {"TYPEOS", &p.TYPEOS},
                {"TYPEOB", &p.TYPEOB},
            };
            // A frame key matches no entry, so it leaves p unchanged and still returns true.
            for (auto& e : ints)
                if (Is(key, e.key)) *e.field = v;
            return true;
        }
        case KeyValue::Float: {
            const float v = Float(value);
            if (Is(key, "DELTAB")) p.DELTAB = v;
            if (Is(key, "DELTAS")) p.DELTAS = v;
            if (Is(key, "DELTOB")) p.DELTOB = v;
            if (Is(key, "DELTOS")) p.DELTOS = v;
            return true;
        }
        // Just two keys have this kind, so whatever is not TYPEDRAWA must be TYPEDRAWO. A new byte
        // key would need its own test.
        case KeyValue::Byte:
            (Is(key, "TYPEDRAWA") ? p.TYPEDRAWA : p.TYPEDRAWO) = *static_cast<const char*>(value);
            return true;
        // The text is copied, so the caller may reuse its buffer. An empty text still leaves the
        // title set, unlike one never given.
        case KeyValue::Text:
            // A title set again replaces the old one.
            (Is(key, "TITLEA") ? p.TITLEA : p.TITLEO) =
                std::string(static_cast<const char*>(value));
            return true;
        case KeyValue::Unknown:
            break;
    }
    return false;
}

// Works on references so that both kinds of legend can share it. False tells the caller that the
// key is not a frame key and may belong elsewhere.
bool legendparts::SetFrameKey(const char* key, const void* value, int32_t& colour, int32_t& type,
                              int32_t& width) {
    if (!key || !value) return false;
    if (Is(key, "COLORFRAME"))
        colour = Int(value);
    else if (Is(key, "WIDTHFRAME"))
        width = Int(value);
    else if (Is(key, "TYPEFRAME"))
        type = Int(value);
    else
        return false;
    return true;
}

void DataFloatLegParam(DATAFLOAT* curve, const char* key, const void* value) {
    if (!curve || !value) return;
    // Both setters see every key, and each leaves alone what is not its own. While the curve has
    // no legend object, a frame key is not stored anywhere.
    legendparts::SetLegParamKey(curve->LegParam(), key, value);
    // The frame settings live in the legend object.
    if (auto* l = curve->LegendFlt())
        legendparts::SetFrameKey(key, value, l->COLORFRAME, l->TYPEFRAME, l->WIDTHFRAME);
}

void DataFloatLegParam(const std::string& series, const char* key, const void* value) {
    DataFloatLegParam(FindNamedAs<DATAFLOAT>(series), key, value);
}

void DataFloatLegParamTypeFont(DATAFLOAT* curve, const char* title, const char* fontKey,
                               const void* value) {
    // The font key is checked before a font is created: an unknown key must not leave behind a
    // zero-filled font, which would then stand in for the surface's default one.
    if (!curve || !value || FontKeyValueKind(fontKey) == KeyValue::Unknown) return;
    std::unique_ptr<LF>* font = curve->LegParam().Font(title);
    if (!font) return;
    if (!*font) *font = std::make_unique<LF>();
    SetFontKey(**font, fontKey, value);
}

void DataFloatLegParamTypeFont(const std::string& series, const char* title, const char* fontKey,
                               const void* value) {
    DataFloatLegParamTypeFont(FindNamedAs<DATAFLOAT>(series), title, fontKey, value);
}
