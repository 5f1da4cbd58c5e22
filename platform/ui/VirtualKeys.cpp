/*
 * Translates key codes between Qt and the program's virtual-key numbers, in both directions.
 * Letters, digits and F1 to F12 are computed from their codes; the other keys are looked up in one
 * table that both functions scan from the top. Several Qt keys may share a virtual key, so going
 * there and back can end at a different Qt key. The order of the table decides which one, and a
 * new row for a shared number belongs below its main key.
 */
#include "platform/ui/VirtualKeys.h"

#include <Qt>

#include <array>

namespace qv::platform {

namespace {

// One row of the table. The keypad flag is part of the match, because the same Qt key can mean two
// things: Key_Plus is kKeyAdd on the keypad and kKeyPlus elsewhere.
struct KeyEntry {
    int qtKey;
    bool keypad;
    int32_t key;
};

// Named keys, the keypad and the punctuation keys of a US keyboard with their shifted
// characters; letters and digits are mapped by their codes. The first entry of a virtual-key
// number is its main key.
constexpr std::array<KeyEntry, 69> kKeyTable{{
    {Qt::Key_Backspace, false, kKeyBackspace},
    {Qt::Key_Tab, false, kKeyTab},
    {Qt::Key_Backtab, false, kKeyTab},
    {Qt::Key_Return, false, kKeyEnter},
    {Qt::Key_Enter, true, kKeyEnter},
    {Qt::Key_Shift, false, kKeyShift},
    {Qt::Key_Control, false, kKeyControl},
    {Qt::Key_Alt, false, kKeyAlt},
    {Qt::Key_AltGr, false, kKeyAlt},
    {Qt::Key_Pause, false, kKeyPause},
    {Qt::Key_CapsLock, false, kKeyCapsLock},
    {Qt::Key_Escape, false, kKeyEscape},
    {Qt::Key_Space, false, kKeySpace},
    {Qt::Key_PageUp, false, kKeyPageUp},
    {Qt::Key_PageDown, false, kKeyPageDown},
    {Qt::Key_End, false, kKeyEnd},
    {Qt::Key_Home, false, kKeyHome},
    {Qt::Key_Left, false, kKeyLeft},
    {Qt::Key_Up, false, kKeyUp},
    {Qt::Key_Right, false, kKeyRight},
    {Qt::Key_Down, false, kKeyDown},
    {Qt::Key_Insert, false, kKeyInsert},
    {Qt::Key_Delete, false, kKeyDelete},
    {Qt::Key_Asterisk, true, kKeyMultiply},
    {Qt::Key_Plus, true, kKeyAdd},
    {Qt::Key_Minus, true, kKeySubtract},
    {Qt::Key_Period, true, kKeyDecimal},
    {Qt::Key_Comma, true, kKeyDecimal},
    {Qt::Key_Slash, true, kKeyDivide},
    {Qt::Key_Semicolon, false, kKeySemicolon},
    {Qt::Key_Colon, false, kKeySemicolon},
    {Qt::Key_Equal, false, kKeyPlus},
    {Qt::Key_Plus, false, kKeyPlus},
    {Qt::Key_Comma, false, kKeyComma},
    {Qt::Key_Less, false, kKeyComma},
    {Qt::Key_Minus, false, kKeyMinus},
    {Qt::Key_Underscore, false, kKeyMinus},
    {Qt::Key_Period, false, kKeyPeriod},
    {Qt::Key_Greater, false, kKeyPeriod},
    {Qt::Key_Slash, false, kKeySlash},
    {Qt::Key_Question, false, kKeySlash},
    {Qt::Key_QuoteLeft, false, kKeyBacktick},
    {Qt::Key_AsciiTilde, false, kKeyBacktick},
    {Qt::Key_BracketLeft, false, kKeyOpenBracket},
    {Qt::Key_BraceLeft, false, kKeyOpenBracket},
    {Qt::Key_Backslash, false, kKeyBackslash},
    {Qt::Key_Bar, false, kKeyBackslash},
    {Qt::Key_BracketRight, false, kKeyCloseBracket},
    {Qt::Key_BraceRight, false, kKeyCloseBracket},
    {Qt::Key_Apostrophe, false, kKeyQuote},
    {Qt::Key_QuoteDbl, false, kKeyQuote},
    {Qt::Key_Exclam, false, '1'},
    {Qt::Key_At, false, '2'},
    {Qt::Key_NumberSign, false, '3'},
    {Qt::Key_Dollar, false, '4'},
    {Qt::Key_Percent, false, '5'},
    {Qt::Key_AsciiCircum, false, '6'},
    {Qt::Key_Ampersand, false, '7'},
    {Qt::Key_Asterisk, false, '8'},
    {Qt::Key_ParenLeft, false, '9'},
    {Qt::Key_ParenRight, false, '0'},
    {Qt::Key_Home, true, kKeyNumpad0 + 7},
    {Qt::Key_Up, true, kKeyNumpad0 + 8},
    {Qt::Key_PageUp, true, kKeyNumpad0 + 9},
    {Qt::Key_Left, true, kKeyNumpad0 + 4},
    {Qt::Key_Clear, true, kKeyNumpad0 + 5},
    {Qt::Key_Right, true, kKeyNumpad0 + 6},
    {Qt::Key_End, true, kKeyNumpad0 + 1},
    {Qt::Key_Down, true, kKeyNumpad0 + 2},
}};

}  // namespace

// Answers 0 for a key that has no counterpart.
int32_t VirtualKeyFromQtKey(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;  // same codes
    // The keypad's 7 gives kKeyNumpad0 + 7, the 7 of the main row its own code.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? kKeyNumpad0 + (qtKey - Qt::Key_0) : qtKey;
    // Relies on consecutive numbers on both sides: F5 gives kKeyF1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return kKeyF1 + (qtKey - Qt::Key_F1);
    for (const KeyEntry& entry : kKeyTable) {
        // Shifted characters lead back to their key: Key_Colon gives kKeySemicolon, and
        // Key_Asterisk off the keypad gives '8'.
        if (entry.qtKey == qtKey && entry.keypad == keypad)
            return entry.key;
    }
    // Keypad keys that have no keypad meaning of their own count as their main key.
    if (keypad)
        return VirtualKeyFromQtKey(qtKey, false);
    return 0;
}

// The result is the pair of the returned key and the flag; 0 with the flag off means there is no
// counterpart.
int QtKeyFromVirtualKey(int32_t key, bool& keypad) {
    keypad = false;
    // Settled before the table is read, so the rows that map '!' to '1' and the like serve the
    // other direction only.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    // Gives the digit, not the navigation key in the same place: kKeyNumpad0 + 7 becomes Key_7
    // with the flag set, although Key_Home on the keypad maps to that number too.
    if (key >= kKeyNumpad0 && key <= kKeyNumpad0 + 9) {
        keypad = true;
        return Qt::Key_0 + (key - kKeyNumpad0);
    }
    if (key >= kKeyF1 && key < kKeyF1 + 12)
        return Qt::Key_F1 + (key - kKeyF1);
    for (const KeyEntry& entry : kKeyTable) {
        // The first match wins: kKeyTab gives Key_Tab rather than Key_Backtab, and kKeyPlus gives
        // the unshifted Key_Equal.
        if (entry.key == key) {
            keypad = entry.keypad;
            return entry.qtKey;
        }
    }
    return 0;
}

}  // namespace qv::platform
