// "Objpenciltable": scripts create pens and set their colour, width and style.

#include "grafon/pencil.h"
#include "grafon/slang.h"
#include "grafon/slang_tables.h"

namespace {

// A null name becomes an empty one, and anything thrown while the pen is made is turned into a
// script error here, before it can reach the interpreter's C frames.
void SlObjpencil(char* name) {
    try {
        Objpencil(name ? name : "");
    } catch (...) {
        SLang_verror(SL_Malloc_Error, "out of memory");
    }
}

// The value is declared as an integer in the table, so the interpreter checks and converts the
// arguments and nothing has to be popped by hand.
void SlPencilParameters(char* pen, char* key, int* value) {
    if (pen && value) ParametersPencil(pen, key, value);
}

}  // namespace

void RegisterPencilTable() {
    AddSlangTable("Objpenciltable",
                  {
                      {".Objpencil", SlangFunction(SlObjpencil), kSlangVoid, {SLANG_STRING_TYPE}},
                      {".PencilParameters",
                       SlangFunction(SlPencilParameters),
                       kSlangVoid,
                       {SLANG_STRING_TYPE, SLANG_STRING_TYPE, SLANG_INT_TYPE}},
                  });
}
