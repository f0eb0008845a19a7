// "ObjTable": scripts find, delete and inspect objects of the tree by name.

#include <string>

#include "grafon/obj.h"
#include "grafon/slang.h"
#include "grafon/slang_tables.h"

namespace {

OBJ* Named(const char* name) {
    OBJ* root = GetHeadObj();
    return root && name ? root->SearchObj(name, nullptr, 0) : nullptr;
}

int SlFind(char* name) {
    return Named(name) ? 1 : 0;
}

// An object that another one owns (a series' pen, label list or legend, a
// list's labels) would be deleted a second time by its owner: refused.
int SlDelete(char* name) {
    OBJ* o = Named(name);
    if (!o || o->Owner()) return 0;
    delete o;
    return 1;
}

char* SlType(char* name) {
    OBJ* o = Named(name);
    return const_cast<char*>(o ? o->TypeObj() : "");
}

}  // namespace

void RegisterObjTable() {
    if (!StartSlang(false)) return;
    AddSlangTable("ObjTable",
                  {
                      {".Find", SlangFunction(SlFind), kSlangInt, {SLANG_STRING_TYPE}},
                      {".Delete", SlangFunction(SlDelete), kSlangInt, {SLANG_STRING_TYPE}},
                      {".Type", SlangFunction(SlType), kSlangString, {SLANG_STRING_TYPE}},
                  });
}
