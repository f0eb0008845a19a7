#pragma once
// Arguments of the interpreter's key setters: names as strings, then a
// value that is a number or a text as the key asks; the setter functions
// take them from the stack themselves.

#include <slang.h>

#include <cstdint>
#include <string>
#include <variant>

#include "grafon/legendflt.h"

namespace slangkeys {

using Popped = std::variant<double, std::string>;

inline bool PopString(std::string& out) {
    char* s = nullptr;
    if (SLang_pop_slstring(&s) != 0) return false;
    out = s;
    SLang_free_slstring(s);
    return true;
}

inline bool PopValue(Popped& out) {
    if (SLang_peek_at_stack() == SLANG_STRING_TYPE) {
        std::string s;
        if (!PopString(s)) return false;
        out = s;
        return true;
    }
    double d = 0;
    if (SLang_pop_double(&d) != 0) return false;
    out = d;
    return true;
}

// Takes the string arguments and the value the script passed; false (with
// an interpreter error) when they are not what the function expects.
inline bool PopArgs(int strings, std::string* names, Popped& value) {
    if (SLang_Num_Function_Args != strings + 1) {
        if (SLang_Num_Function_Args > 0) SLdo_pop_n(unsigned(SLang_Num_Function_Args));
        SLang_verror(SL_NumArgs_Error, "expected %d arguments", strings + 1);
        return false;
    }
    if (!PopValue(value)) return false;
    for (int i = strings - 1; i >= 0; --i)
        if (!PopString(names[i])) return false;
    return true;
}

// Calls setter with the value in the form the key asks for.
template <class F>
void WithValue(KeyValue kind, const Popped& value, F setter) {
    const double* d = std::get_if<double>(&value);
    const std::string* s = std::get_if<std::string>(&value);
    switch (kind) {
        case KeyValue::Int:
            if (d) {
                const int32_t v = int32_t(*d);
                setter(&v);
            }
            break;
        case KeyValue::Float:
            if (d) {
                const float v = float(*d);
                setter(&v);
            }
            break;
        case KeyValue::Byte:
            if (d) {
                const char v = char(int(*d));
                setter(&v);
            }
            break;
        case KeyValue::Text:
            if (s) setter(s->c_str());
            break;
        case KeyValue::Unknown:
            break;
    }
}

}  // namespace slangkeys
