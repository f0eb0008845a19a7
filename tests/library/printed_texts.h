#pragma once
// Checks on the texts a window surface printed (PLANSHETWINDOWS98HND's
// record of its PrintText calls): what a reader sees of each text must lie
// inside its area and stay clear of every other text.

#include <gtest/gtest.h>

#include <QRect>
#include <string>
#include <vector>

#include "grafon/planshetwindows98hnd.h"

using PrintedTexts = std::vector<PLANSHETWINDOWS98HND::PrintedText>;

// Every text with ink lies inside area; no two inks touch, and no opaque box
// printed later covers an earlier ink (a text printed again at its own place
// is a redraw, not a collision).
inline void ExpectTextsClear(const PrintedTexts& texts, QRect area) {
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& a = texts[i];
        if (a.ink.isEmpty()) continue;
        EXPECT_TRUE(area.contains(a.ink))
            << '"' << a.text << "\" at " << a.ink.x() << ',' << a.ink.y() << ' ' << a.ink.width()
            << 'x' << a.ink.height() << " outside its area";
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const auto& b = texts[j];
            if (b.box == a.box && b.text == a.text) continue;
            const bool inks = !b.ink.isEmpty() && a.ink.intersects(b.ink);
            const bool covered = b.opaque && a.ink.intersects(b.box);
            EXPECT_FALSE(inks || covered) << '"' << a.text << "\" and \"" << b.text << "\" collide";
        }
    }
}
