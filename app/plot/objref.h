#pragma once
// A reference to a library object that the window keeps between events (the
// curve under the pointer, the object picked by the last press). The object
// tree may delete that object at any time (a window closing, a depth table
// loaded again), so the reference never reads through its pointer before it
// has found the very pointer among the live objects under the root, and it
// also checks the name and class, so that a new object built at the address
// of a deleted one is not taken for it.

#include <string>

#include "grafon/obj.h"

class ObjRef {
  public:
    ObjRef() = default;
    ObjRef(OBJ* o) { *this = o; }  // NOLINT: assigned like the raw pointer it replaces
    ObjRef& operator=(OBJ* o) {
        object_ = o;
        name_ = o ? o->NameStr() : std::string();
        type_ = o ? o->TypeObj() : std::string();
        return *this;
    }

    // The object while it is alive; null once it was deleted (or never set).
    OBJ* get() const {
        if (!object_) return nullptr;
        OBJ* root = GetHeadObj();
        if (!root) return nullptr;
        for (OBJ* o = root->FirstChild(); o; o = o->NextSibling())
            if (o == object_) return o->NameStr() == name_ && type_ == o->TypeObj() ? o : nullptr;
        return nullptr;
    }
    OBJ* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = nullptr; }

  private:
    OBJ* object_ = nullptr;
    std::string name_;
    std::string type_;
};
