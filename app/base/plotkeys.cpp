#include "base/plotkeys.h"

#include <QKeyEvent>

namespace {

// The Russian (ЙЦУКЕН) letter on each Latin letter key, 'A' to 'Z'.
constexpr char16_t kCyrillicOnLatin[26] = {
    u'Ф', u'И', u'С', u'В', u'У', u'А', u'П', u'Р', u'Ш', u'О', u'Л', u'Д', u'Ь',
    u'Т', u'Щ', u'З', u'Й', u'К', u'Ы', u'Е', u'Г', u'М', u'Ц', u'Ч', u'Н', u'Я',
};

// X11 key codes of the letter keys, 'A' to 'Z'.
constexpr uint8_t kScanCodeOfLatin[26] = {
    38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
    57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52,
};

constexpr int16_t kOtherKey = 0xFF;

}  // namespace

int16_t LatinKeyOfCyrillic(char32_t letter) {
    const char32_t upper = QChar::toUpper(letter);
    for (int i = 0; i < 26; ++i)
        if (kCyrillicOnLatin[i] == upper) return static_cast<int16_t>('A' + i);
    return 0;
}

int16_t LatinKeyOfScanCode(uint32_t code) {
    for (int i = 0; i < 26; ++i)
        if (kScanCodeOfLatin[i] == code) return static_cast<int16_t>('A' + i);
    return 0;
}

int16_t VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>(key);
    if (const int16_t latin = LatinKeyOfCyrillic(static_cast<char32_t>(key))) return latin;
    switch (key) {
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
            return 0x12;
        default:
            break;
    }
    // A letter of a third layout: the key's position tells which key it is.
    if (key < 0x10000 && QChar(char16_t(key)).isLetter())
        if (const int16_t latin = LatinKeyOfScanCode(event.nativeScanCode())) return latin;
    if (key > 0 && key < 0x80) return static_cast<int16_t>(key);
    return kOtherKey;
}
