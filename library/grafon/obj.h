#pragma once
// The named-object tree. Every library object is an OBJ with a name, a class
// name and an intrusive list of children; objects created without a parent
// are registered under the process-wide root and found again by name.

#include <string>
#include <vector>

class OBJ {
public:
    // A null parent registers the object under the root (creating the root on
    // first use). A non-null parent only keeps the object out of the root's
    // list; the object is not added to that parent.
    explicit OBJ(const std::string& name, OBJ* parent = nullptr);
    virtual ~OBJ();

    OBJ(const OBJ&) = delete;
    OBJ& operator=(const OBJ&) = delete;

    void* Device() const { return device_; }
    // Stores the handle; with a name, stores it too and returns the stored
    // name, otherwise returns the handle.
    void* Device(void* handle, const char* name);
    const char* DeviceName() const { return deviceName_.c_str(); }

    long NumbObject() const { return count_; }

    // The i-th child in insertion order (0 is the oldest); null out of range.
    virtual OBJ* SearchObj(long i);
    // First match, newest first (see the mode table in obj.cpp); null when none.
    virtual OBJ* SearchObj(const char* name, const char* type, short mode);
    // Every match appended to list (holding *count entries) as a new array,
    // newest first; returns list unchanged when nothing matches (or count is
    // null: the single-result search is the three-argument form). The caller
    // frees the result with mem_delete.
    virtual OBJ** SearchObj(const char* name, const char* type, short mode, unsigned long* count,
                            OBJ** list);
    // Every match, newest first.
    std::vector<OBJ*> SearchAll(const char* name, const char* type, short mode);

    virtual OBJ* UnLinkObj(long i);
    // Detaches the oldest child whose name equals name and whose class equals
    // type (a null or empty type matches any class).
    virtual OBJ* UnLinkObj(const char* name, const char* type);
    virtual OBJ* UnLinkObj(OBJ* child);
    virtual void ClearQueue();

    // Adds child at the head of the list; a child that is in some list is
    // detached from it first.
    OBJ& operator+(OBJ* child);
    // Detaches and deletes child when it is in this list; otherwise nothing.
    OBJ& operator-(OBJ* child);
    OBJ& Add(OBJ* child) { return *this + child; }
    OBJ& Sub(OBJ* child) { return *this - child; }

    virtual void Sorting(const char*) {}

    const char* TypeObj(const char* text);
    const char* TypeObj() const { return type_.c_str(); }

    // Hit test; surfaces, curves and legends answer it with the object hit.
    virtual OBJ* FindObj(const char* type, void* query);

    const char* Name(const std::string& name);
    const char* Name() const { return name_.c_str(); }
    const std::string& NameStr() const { return name_; }

    // Splits text at separator into the object's split buffer: the non-empty
    // pieces one after another, each ended by a NUL; count is their number.
    const char* SplitName(const char* text, unsigned short& count, char separator);

    // The object that owns and deletes this one (a series' pen, label list or
    // legend, a list's labels), or null. Scripts never delete owned objects.
    OBJ* Owner() const { return owner_; }
    void Owner(OBJ* owner) { owner_ = owner; }

    OBJ* Parent() const { return parent_; }
    OBJ* FirstChild() const { return first_; }
    OBJ* NextSibling() const { return next_; }

    static OBJ* HeadObj;
    static bool isAddFunc;
    static void (*ErrorGrafon)(int);

private:
    bool Matches(const char* name, const char* type, short mode) const;
    void Detach(OBJ* child);

    std::string name_;
    std::string type_;
    OBJ* first_ = nullptr;
    OBJ* prev_ = nullptr;
    OBJ* next_ = nullptr;
    OBJ* parent_ = nullptr;
    long count_ = 0;
    void* device_ = nullptr;
    std::string deviceName_;
    std::vector<char> split_;
    OBJ* owner_ = nullptr;
};

OBJ* new_OBJ(const std::string& name, OBJ* parent);
void delete_OBJ(OBJ* object);
OBJ* GetHeadObj();
OBJ* SetHeadObj(OBJ* root);
int DllEntryPoint();

// Finds an object under the root by exact name and, when type is given, class.
OBJ* FindNamed(const std::string& name, const char* type = nullptr);

// The object named name under the root when it is of class T (by class name),
// else null. By-name functions use it so they never act on an object of
// another class that happens to bear the name.
template <class T>
T* FindNamedAs(const std::string& name) {
    return static_cast<T*>(FindNamed(name, T::kClassName));
}
