// labels: memory
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grafon/memory.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"

namespace {

// A class with its own class name, standing for the library's series.
class Typed : public OBJ {
  public:
    Typed(const std::string& name, const char* type, OBJ* parent) : OBJ(name, parent) {
        TypeObj(type);
    }
};

// A container outside the root's list, so tests do not see each other's objects.
struct Box {
    // A null parent would put the object in the root's list. The 1 is only a non-null marker; no
    // object lives there, so it must not be dereferenced.
    OBJ outside{"outside", reinterpret_cast<OBJ*>(1)};
    OBJ box{"box", &outside};
    OBJ* add(const std::string& name, const char* type = "OBJ") {
        auto* o = new Typed(name, type, &outside);
        // The constructor's parent only keeps the object away from the root; this call is what
        // makes it a child of box.
        box + o;
        return o;
    }
    // Deletes the children still linked. Destroying box alone would merely detach them, and
    // whatever a test has unlinked it must delete itself.
    ~Box() { box.ClearQueue(); }
};

std::vector<std::string> Names(OBJ** list, unsigned long count) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < count; ++i) out.push_back(list[i]->Name());
    return out;
}

}  // namespace

// Must run first in this program: the root does not exist until the first
// parentless object is made.
TEST(ObjTree, FirstParentlessObjectCreatesTheRoot) {
    ASSERT_EQ(GetHeadObj(), nullptr);
    auto* first = new OBJ("PARENT", nullptr);
    OBJ* root = GetHeadObj();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "HeadObj");
    EXPECT_EQ(root->NumbObject(), 1);
    EXPECT_EQ(root->SearchObj(0L), first);
    EXPECT_STREQ(first->TypeObj(), "OBJ");
    delete_OBJ(first);
    EXPECT_EQ(root->NumbObject(), 0);
}

TEST(ObjTree, IndexSearchCountsInInsertionOrder) {
    Box b;
    OBJ* a = b.add("A");
    b.add("B");
    OBJ* c = b.add("C");
    EXPECT_EQ(b.box.SearchObj(0L), a);
    EXPECT_EQ(b.box.SearchObj(2L), c);
    EXPECT_EQ(b.box.SearchObj(3L), nullptr);
    EXPECT_EQ(b.box.SearchObj(-1L), nullptr);
    // An empty name matches nothing, even in mode 1, where a part of a name is enough.
    EXPECT_EQ(b.box.SearchObj("", nullptr, 1), nullptr);
    // A substring that matches all three finds the newest.
    b.add("xAx");
    EXPECT_STREQ(b.box.SearchObj("A", nullptr, 1)->Name(), "xAx");
}

TEST(ObjTree, SearchModes) {
    Box b;
    // Two objects share the name "x", so only the type or the age can tell them apart.
    b.add("x", "DATA");
    OBJ* pen = b.add("x", "PENCIL");
    b.add("curve&plan", "DATAFLOAT");
    b.add("coil&plan", "DATAFLOATDIM");
    b.add("raw&plan", "DATA");
    b.add("pen&plan", "PENCIL");

    struct Case {
        const char* name;
        const char* type;
        short mode;
        const char* expect;  // null: nothing found
    };
    // Mode 0 wants the whole name, and the exact type if one is given. Mode 1 takes a part of the
    // name, but finds nothing here once a type is passed. Mode 2 takes a part of the name with the
    // exact type, so DATAFLOAT skips DATAFLOATDIM. Mode 3 accepts an object whose type occurs
    // inside the given text: "DATA" is part of "DATAFLOAT DATAFLOATDIM", so raw&plan matches and,
    // being newer, beats coil&plan and curve&plan. Mode 5 finds nothing.
    const Case cases[] = {
        {"x", "PENCIL", 0, "x"},
        {"x", "PENCIL", 1, nullptr},
        {"x", nullptr, 0, "x"},
        {"plan", nullptr, 0, nullptr},
        {"plan", nullptr, 1, "pen&plan"},
        {"plan", "DATAFLOAT", 2, "curve&plan"},
        {"plan", "DATAFLOAT", 0, nullptr},
        {"plan", "PENCIL", 5, nullptr},
        {"plan", "DATAFLOAT DATAFLOATDIM", 3, "raw&plan"},
        {"", nullptr, 0, nullptr},
        {"", "DATA", 3, nullptr},
    };
    for (const Case& c : cases) {
        OBJ* found = b.box.SearchObj(c.name, c.type, c.mode);
        SCOPED_TRACE(std::string(c.name) + " / " + (c.type ? c.type : "null") + " / " +
                     std::to_string(c.mode));
        if (!c.expect) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->Name(), c.expect);
        }
    }
    EXPECT_EQ(b.box.SearchObj("x", "PENCIL", 0), pen);
    // With no type, the newer of the two "x" wins.
    EXPECT_EQ(b.box.SearchObj("x", nullptr, 1), pen);
}

TEST(ObjTree, ResultArraysCollectNewestFirstAndAppend) {
    Box b;
    b.add("a&plan", "DATAFLOAT");
    b.add("b&plan", "PENCIL");
    b.add("c&plan", "DATA");
    b.add("d&plan", "DATAFLOATDIM");
    b.add("e&other", "DATAFLOAT");

    unsigned long count = 0;
    // c&plan is collected because its type DATA occurs within the type text; b&plan is a PENCIL
    // and is passed over.
    OBJ** list = b.box.SearchObj("&plan", "DATAFLOAT DATAFLOATDIM", 3, &count, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(Names(list, count), (std::vector<std::string>{"d&plan", "c&plan", "a&plan"}));

    // A second search appends to the first array.
    list = b.box.SearchObj("&other", "DATAFLOAT", 2, &count, list);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(Names(list, count).back(), "e&other");
    // Frees only the array, which belongs to the caller; the objects stay in the box.
    mem_delete(list);

    unsigned long none = 0;
    EXPECT_EQ(b.box.SearchObj("zzz", "DATA", 3, &none, nullptr), nullptr);
    EXPECT_EQ(none, 0u);
}

TEST(ObjTree, UnLinkTakesTheOldestMatch) {
    Box b;
    OBJ* older = b.add("x", "DATA");
    OBJ* newer = b.add("x", "PENCIL");
    OBJ* other = b.add("y");
    // By name, unlinking takes the oldest match, whereas SearchObj returns the newest.
    EXPECT_EQ(b.box.UnLinkObj("x", nullptr), older);
    EXPECT_EQ(older->Parent(), nullptr);
    EXPECT_EQ(b.box.NumbObject(), 2);
    EXPECT_EQ(b.box.SearchObj("x", nullptr, 0), newer);
    // An "x" is still linked, but it is a PENCIL, so name and type must both match.
    EXPECT_EQ(b.box.UnLinkObj("x", "DATA"), nullptr);
    EXPECT_EQ(b.box.UnLinkObj(0L), newer);
    EXPECT_EQ(b.box.UnLinkObj(other), other);
    EXPECT_EQ(b.box.UnLinkObj(other), nullptr);
    EXPECT_EQ(b.box.NumbObject(), 0);
    // Unlinked objects belong to the test; the box's ClearQueue no longer reaches them.
    delete older;
    delete newer;
    delete other;
}

TEST(ObjTree, RemoveDeletesOnlyChildren) {
    Box b;
    b.add("a");
    // Lives on the stack and was never added to box, so the minus operator must leave it alone;
    // deleting it would corrupt memory.
    OBJ stranger("stranger", &b.outside);
    b.box - &stranger;
    EXPECT_EQ(b.box.NumbObject(), 1);
    b.add("b");
    b.add("c");
    b.box.ClearQueue();
    EXPECT_EQ(b.box.NumbObject(), 0);
    EXPECT_EQ(b.box.FirstChild(), nullptr);
}

TEST(ObjTree, DeletingKeepsBothListsSound) {
    // A parentless object leaves the root's list when deleted.
    OBJ* root = GetHeadObj() ? GetHeadObj() : (delete_OBJ(new OBJ("seed", nullptr)), GetHeadObj());
    // Counts are compared with this value because other tests may have left objects in the root.
    const long before = root->NumbObject();
    OBJ* registered = new_OBJ("registered", nullptr);
    EXPECT_EQ(root->NumbObject(), before + 1);
    delete_OBJ(registered);
    EXPECT_EQ(root->NumbObject(), before);
    delete_OBJ(nullptr);

    // Deleting a parent leaves its children detached, not dangling.
    Box b;
    auto* parent = b.add("parent");
    auto* child = new OBJ("child", &b.outside);
    *parent + child;
    delete_OBJ(b.box.UnLinkObj(parent));
    EXPECT_EQ(child->Parent(), nullptr);
    delete child;

    // Re-adding a child that sits in another list moves it.
    OBJ other("other", &b.outside);
    OBJ* moved = b.add("moved");
    b.add("stays");
    // The child leaves box as it joins other, so box drops from 2 children to 1.
    other + moved;
    EXPECT_EQ(moved->Parent(), &other);
    EXPECT_EQ(b.box.NumbObject(), 1);
    EXPECT_EQ(b.box.SearchObj("moved", nullptr, 0), nullptr);
    EXPECT_STREQ(b.box.SearchObj(0L)->Name(), "stays");
    // The moved object now belongs to other, and letting other go out of scope would detach it
    // without deleting it.
    other.ClearQueue();
}

TEST(ObjTree, SplitName) {
    OBJ o("o", reinterpret_cast<OBJ*>(1));
    // Starts at a wrong value so that the check proves SplitName sets it.
    unsigned short count = 99;
    const char* buf = o.SplitName("Время&DATADEVVIS1", count, '&');
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(buf, "Время");
    // The parts lie one after another, each ended by a zero byte, so the second starts one byte
    // past the first one's terminator. The offset is in bytes, not letters.
    EXPECT_STREQ(buf + std::strlen("Время") + 1, "DATADEVVIS1");

    buf = o.SplitName("single", count, '&');
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(buf, "single");
    o.SplitName("", count, '&');
    EXPECT_EQ(count, 0);
    // Names are not limited in length.
    const std::string longName(5000, 'n');
    EXPECT_EQ(std::string(o.SplitName((longName + "&x").c_str(), count, '&')), longName);
    EXPECT_EQ(count, 2);
    OBJ big(longName, reinterpret_cast<OBJ*>(1));
    EXPECT_EQ(big.NameStr(), longName);
}

TEST(ObjTree, DeviceAndMemory) {
    OBJ o("o", reinterpret_cast<OBJ*>(1));
    int handle = 0;
    EXPECT_EQ(o.Device(&handle, nullptr), &handle);
    // With a text, Device returns that text but keeps the stored handle, as the call without
    // arguments shows.
    EXPECT_STREQ(static_cast<const char*>(o.Device(&handle, "окно")), "окно");
    EXPECT_EQ(o.Device(), &handle);

    auto* block = static_cast<unsigned char*>(mem_alloc(64));
    // Fresh blocks come zeroed.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
    mem_free(block);
    mem_free(nullptr);
    mem_delete(nullptr);
}
