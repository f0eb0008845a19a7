#pragma once
// Virtual-key codes of the keys the windows react to, read from Qt's
// key events so that a letter key works whatever keyboard layout is active:
// under the Russian layout the key 'A' types 'Ф', yet it is the same key and
// is the same command.

#include <cstdint>

class QKeyEvent;

// Letters are their upper-case Latin codes ('A' 0x41 … 'Z' 0x5A), as the
// key's position on a Latin keyboard gives them; Shift, Ctrl and Alt are
// 0x10, 0x11, 0x12; digits and other plain characters their ASCII code; any
// other key a non-zero code that is not a letter (0xFF).
int16_t VirtualKeyOf(const QKeyEvent& event);

// The letter on the same key of the Latin layout for a letter of the
// Russian layout (upper or lower case), 0 for anything else.
int16_t LatinKeyOfCyrillic(char32_t letter);
// The letter of an X11 key code (evdev code + 8, as X11 and Wayland hand
// them to Qt), 0 when the code is not a letter key.
int16_t LatinKeyOfScanCode(uint32_t code);
