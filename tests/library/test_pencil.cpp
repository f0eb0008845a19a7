// labels: memory
#include <gtest/gtest.h>

#include "grafon/obj.h"
#include "grafon/pencil.h"

TEST(Pencil, DefaultsAndKeys) {
    auto* pen = new_PENCIL("pen&test", nullptr);
    EXPECT_STREQ(pen->TypeObj(), "PENCIL");
    EXPECT_EQ(pen->COLOR, 0);
    EXPECT_EQ(pen->STYLE, 0);
    EXPECT_EQ(pen->WIDTH, 1);
    EXPECT_EQ(pen->Block(), nullptr);

    struct Case {
        const char* key;
        int32_t value;
        int32_t color, style, width;
    };
    // The rows build on each other, since one pen goes through them all: STYLE 2 from the first
    // row is still expected in the last. Keys must match exactly, so "style", "WIDTHX" and ""
    // change nothing.
    const Case cases[] = {
        {"STYLE", 2, 0, 2, 1},      {"style", 5, 0, 2, 1},       {"COLOR", 0x00FF00, 0xFF00, 2, 1},
        {"WIDTH", 3, 0xFF00, 2, 3}, {"WIDTHX", 9, 0xFF00, 2, 3}, {"", 7, 0xFF00, 2, 3},
    };
    for (const Case& c : cases) {
        ParametersPencil("pen&test", c.key, &c.value);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(pen->COLOR, c.color);
        EXPECT_EQ(pen->STYLE, c.style);
        EXPECT_EQ(pen->WIDTH, c.width);
    }
    delete_PENCIL(pen);
    delete_PENCIL(nullptr);
}

TEST(Pencil, ByNameActsOnlyOnPens) {
    // An object of another class bearing the pen's name is never written.
    OBJ* impostor = new_OBJ("shared", nullptr);
    int32_t v = 4;
    // Only the plain object bears this name so far, so there is no pen to write to; an unknown
    // name is ignored as well.
    ParametersPencil("shared", "WIDTH", &v);
    ParametersPencil("nobody", "WIDTH", &v);
    auto* pen = new_PENCIL("shared", nullptr);
    delete_OBJ(impostor);
    auto* newer = new_PENCIL("shared", nullptr);
    // Of two pens with one name the newer is changed: it gets 4 while the older keeps the default
    // 1.
    ParametersPencil("shared", "WIDTH", &v);
    EXPECT_EQ(newer->WIDTH, 4);
    EXPECT_EQ(pen->WIDTH, 1);
    delete_OBJ(newer);
    delete_OBJ(pen);
}

TEST(Pencil, ObjpencilTwiceFindsTheNewerAndBlocksAreOwned) {
    Objpencil("twice");
    // Must be looked up before the second Objpencil call, after which the name finds the newer
    // pen.
    PENCIL* first = FindNamedAs<PENCIL>("twice");
    Objpencil("twice");
    PENCIL* second = FindNamedAs<PENCIL>("twice");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(GetHeadObj()->SearchObj("twice", nullptr, 0), second);

    auto* block = static_cast<unsigned char*>(second->Block(24));
    block[0] = 7;
    EXPECT_EQ(second->Block(24), block);
    // Growing keeps the bytes already written and zeroes the added ones up to 1051; asking for 24
    // again had returned the same block.
    auto* grown = static_cast<unsigned char*>(second->Block(1052));
    EXPECT_EQ(grown[0], 7);
    EXPECT_EQ(grown[1051], 0);
    delete_OBJ(second);  // frees the block (checked under ASan)
    delete_OBJ(first);
}
