/*
 * Checks conversion between CP1251 and UTF-8 in both directions, the question mark that stands in
 * for what cannot be converted, and the helpers that count and cut UTF-8 by characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "grafon/cp1251.h"

using grafon::FromCp1251;
using grafon::ToCp1251;

TEST(Cp1251, EveryByteRoundTrips) {
    std::string all;
    // Byte 0 and 0x98, which the code page leaves unassigned, are included, so each of them needs
    // a character of its own to come back.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = FromCp1251(all);
    EXPECT_EQ(ToCp1251(utf8), all);
}

TEST(Cp1251, KnownTexts) {
    struct Case {
        std::string utf8;
        std::string cp1251;
    };
    // The digit 3 is written \x33 because a plain 3 would be read as part of the \xD4 escape.
    const Case cases[] = {
        {"Данные", "\xC4\xE0\xED\xED\xFB\xE5"},
        {"ЛОФ3-С", "\xCB\xCE\xD4\x33-\xD1"},
        {"Ёё№", "\xA8\xB8\xB9"},
        {"plain ascii", "plain ascii"},
        {"€", "\x88"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToCp1251(c.utf8), c.cp1251) << c.utf8;
        EXPECT_EQ(FromCp1251(c.cp1251), c.utf8) << c.utf8;
    }
}

TEST(Cp1251, MissingCharactersAndBrokenUtf8BecomeQuestionMarks) {
    EXPECT_EQ(ToCp1251("a漢b"), "a?b");
    EXPECT_EQ(ToCp1251("😀"), "?");
    EXPECT_EQ(ToCp1251(std::string("x\xD0")), "x?");     // cut sequence
    EXPECT_EQ(ToCp1251(std::string("\xFF\x41")), "?A");  // invalid lead byte
    EXPECT_EQ(ToCp1251(std::string("\xD0\x41")), "?A");  // missing continuation
}

TEST(Cp1251, CharacterCounts) {
    // Five two-byte letters, a space and a digit: 12 bytes but 7 characters.
    EXPECT_EQ(grafon::Utf8Length("ВЕРОН 1"), 7u);
    EXPECT_EQ(grafon::Utf8Left("ВЕРОН", 3), "ВЕР");
    EXPECT_EQ(grafon::Utf8Left("ab", 5), "ab");
}
