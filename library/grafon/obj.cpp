/*
 * Keeps the tree of named objects as doubly linked child lists, newest child first, under one
 * process-wide root. The constructor puts a parentless object under HeadObj, making that root when
 * there is none, and the first construction also registers the interpreter functions. Adding and
 * removing both go through the links and count_, which must stay in step because lookup by number
 * counts from the newest end. Lookup by name walks the same list with Matches, and FindNamed
 * starts such a walk at the root.
 */
#include "grafon/obj.h"

#include <cstring>

#include "grafon/memory.h"
#include "grafon/slang_tables.h"

OBJ* OBJ::HeadObj = nullptr;
bool OBJ::isAddFunc = true;
void (*OBJ::ErrorGrafon)(int) = nullptr;

namespace {
// Set while the root itself is being constructed, so that it neither creates
// another root nor registers itself.
bool rootUnderConstruction = false;
}  // namespace

OBJ::OBJ(const std::string& name, OBJ* parent) : name_(name) {
    TypeObj("OBJ");
    if (!parent && !rootUnderConstruction) {
        // The root is itself an OBJ built with a null parent, so its constructor comes through
        // here again. The flag makes that inner call skip this block; otherwise creating the root
        // would recurse without end.
        if (!HeadObj) {
            rootUnderConstruction = true;
            try {
                HeadObj = new OBJ("HeadObj", nullptr);
            } catch (...) {
                // Without this reset, later parentless objects would take themselves for the root
                // and never be registered.
                rootUnderConstruction = false;
                throw;
            }
            rootUnderConstruction = false;
            ErrorGrafon = nullptr;
        }
        *HeadObj + this;
    }
    // The interpreter starts with the first object of the process.
    if (isAddFunc) {
        // Cleared before the call, so an object constructed during registration does not start it
        // a second time.
        isAddFunc = false;
        RegisterObjTable();
    }
}

OBJ::~OBJ() {
    // Children are not deleted with their parent, but they must not keep
    // pointing at it.
    while (first_) Detach(first_);
    if (parent_) parent_->UnLinkObj(this);
    // With the pointer cleared, the next parentless object builds a fresh root instead of linking
    // itself to a deleted one.
    if (HeadObj == this) HeadObj = nullptr;
}

void* OBJ::Device(void* handle, const char* name) {
    device_ = handle;
    if (name) {
        deviceName_ = name;
        return const_cast<char*>(deviceName_.c_str());
    }
    return handle;
}

const char* OBJ::TypeObj(const char* text) {
    type_ = text ? text : "";
    return type_.c_str();
}

const char* OBJ::Name(const std::string& name) {
    name_ = name;
    return name_.c_str();
}

OBJ* OBJ::FindObj(const char*, void*) { return nullptr; }

OBJ* OBJ::SearchObj(long i) {
    if (i < 0 || i >= count_) return nullptr;
    OBJ* p = first_;
    // The list runs newest to oldest while i counts from the oldest, so the walk takes count_ - i
    // - 1 steps. With five children, i = 0 takes four steps to the tail and i = 4 takes none.
    for (long steps = count_ - i - 1; p && steps > 0; --steps) p = p->next_;
    return p;
}

// A child matches (name empty never matches):
//   type null:  mode 0 exact name, any other mode substring of the name;
//   type given: mode 0 exact name and class, mode 2 substring and class,
//               mode 3 substring and the class name occurring in the type list,
//               any other mode nothing.
bool OBJ::Matches(const char* name, const char* type, short mode) const {
    if (!name || !*name) return false;
    if (!type) {
        if (mode == 0) return name_ == name;
        return name_.find(name) != std::string::npos;
    }
    switch (mode) {
        case 0:
            return name_ == name && type_ == type;
        case 2:
            return name_.find(name) != std::string::npos && type_ == type;
        case 3:
            return name_.find(name) != std::string::npos && !type_.empty() &&
                   std::strstr(type, type_.c_str()) != nullptr;
        default:
            return false;
    }
}

OBJ* OBJ::SearchObj(const char* name, const char* type, short mode) {
    for (OBJ* p = first_; p; p = p->next_)
        if (p->Matches(name, type, mode)) return p;
    return nullptr;
}

OBJ** OBJ::SearchObj(const char* name, const char* type, short mode, unsigned long* count,
                     OBJ** list) {
    if (!count) return list;
    std::vector<OBJ*> matches = SearchAll(name, type, mode);
    if (matches.empty()) return list;
    const unsigned long total = *count + matches.size();
    auto** result = static_cast<OBJ**>(mem_alloc(sizeof(OBJ*) * total));
    for (unsigned long k = 0; k < *count; ++k) result[k] = list[k];
    for (size_t k = 0; k < matches.size(); ++k) result[*count + k] = matches[k];
    // The old array is released after its entries are copied, so it must be a heap block from the
    // library or null, and the caller must go on with the returned pointer. Starting with *count 0
    // and a null list is fine.
    mem_delete(list);
    *count = total;
    return result;
}

std::vector<OBJ*> OBJ::SearchAll(const char* name, const char* type, short mode) {
    std::vector<OBJ*> out;
    for (OBJ* p = first_; p; p = p->next_)
        if (p->Matches(name, type, mode)) out.push_back(p);
    return out;
}

void OBJ::Detach(OBJ* child) {
    if (child->prev_)
        child->prev_->next_ = child->next_;
    else
        first_ = child->next_;
    if (child->next_) child->next_->prev_ = child->prev_;
    --count_;
    child->prev_ = child->next_ = child->parent_ = nullptr;
}

OBJ* OBJ::UnLinkObj(long i) {
    OBJ* child = SearchObj(i);
    if (child) Detach(child);
    return child;
}

OBJ* OBJ::UnLinkObj(const char* name, const char* type) {
    if (!name) return nullptr;
    OBJ* found = nullptr;
    // The loop runs on after a match: the list is newest first, so the last match kept is the
    // oldest.
    for (OBJ* p = first_; p; p = p->next_)
        if (p->name_ == name && (!type || !*type || p->type_ == type)) found = p;
    if (found) Detach(found);
    return found;
}

OBJ* OBJ::UnLinkObj(OBJ* child) {
    if (!child || child->parent_ != this) return nullptr;
    Detach(child);
    return child;
}

// Deletes children oldest first. Each deletion lowers count_, and the loop ends when SearchObj
// finds nothing at number 0.
void OBJ::ClearQueue() {
    while (OBJ* oldest = SearchObj(0L)) *this - oldest;
}

OBJ& OBJ::operator+(OBJ* child) {
    if (!child || child == this) return *this;
    // Detaching first also covers a child already in this list: it moves to the head and is not
    // counted twice.
    if (child->parent_) child->parent_->Detach(child);
    child->next_ = first_;
    child->prev_ = nullptr;
    if (first_) first_->prev_ = child;
    first_ = child;
    child->parent_ = this;
    ++count_;
    return *this;
}

OBJ& OBJ::operator-(OBJ* child) {
    if (child && child->parent_ == this) {
        // Detach clears the child's parent_, so its destructor does not try to unlink it again.
        Detach(child);
        delete child;
    }
    return *this;
}

const char* OBJ::SplitName(const char* text, unsigned short& count, char separator) {
    count = 0;
    const size_t n = text ? std::strlen(text) : 0;
    split_.assign(n + 2, '\0');
    size_t pieceStart = 0;
    for (size_t i = 0; i <= n; ++i) {
        // The end of the text acts as one more separator and closes the last piece: "ab;c" split
        // at ';' gives count 2, with c at offset 3.
        if (i == n || text[i] == separator) {
            if (i > pieceStart) ++count;
            split_[i] = '\0';
            pieceStart = i + 1;
        } else {
            split_[i] = text[i];
        }
    }
    return split_.data();
}

OBJ* new_OBJ(const std::string& name, OBJ* parent) { return new OBJ(name, parent); }

void delete_OBJ(OBJ* object) { delete object; }

OBJ* GetHeadObj() { return OBJ::HeadObj; }

OBJ* SetHeadObj(OBJ* root) {
    OBJ::HeadObj = root;
    return root;
}

// Forgets the root without deleting it or its children.
int DllEntryPoint() {
    OBJ::HeadObj = nullptr;
    return 1;
}

OBJ* FindNamed(const std::string& name, const char* type) {
    OBJ* root = GetHeadObj();
    if (!root) return nullptr;
    return root->SearchObj(name.c_str(), type, 0);
}
