#pragma once
// Virtual-key numbers of the keys the controls compare, and the table that turns Qt's key
// codes into them. Letters and digits are their upper-case character codes.

#include <cstdint>

namespace qv::platform {

inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeyShift = 16;
inline constexpr int32_t kKeyControl = 17;
inline constexpr int32_t kKeyAlt = 18;
inline constexpr int32_t kKeyPause = 19;
inline constexpr int32_t kKeyCapsLock = 20;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeySpace = 32;
inline constexpr int32_t kKeyPageUp = 33;
inline constexpr int32_t kKeyPageDown = 34;
inline constexpr int32_t kKeyEnd = 35;
inline constexpr int32_t kKeyHome = 36;
inline constexpr int32_t kKeyLeft = 37;
inline constexpr int32_t kKeyUp = 38;
inline constexpr int32_t kKeyRight = 39;
inline constexpr int32_t kKeyDown = 40;
inline constexpr int32_t kKeyInsert = 45;
inline constexpr int32_t kKeyDelete = 46;
inline constexpr int32_t kKeyNumpad0 = 96;  // to 105 for 9
inline constexpr int32_t kKeyMultiply = 106;
inline constexpr int32_t kKeyAdd = 107;
inline constexpr int32_t kKeySubtract = 109;
inline constexpr int32_t kKeyDecimal = 110;
inline constexpr int32_t kKeyDivide = 111;
inline constexpr int32_t kKeyF1 = 112;  // to 123 for F12
inline constexpr int32_t kKeySemicolon = 186;
inline constexpr int32_t kKeyPlus = 187;  // the "=" / "+" key
inline constexpr int32_t kKeyComma = 188;
inline constexpr int32_t kKeyMinus = 189;
inline constexpr int32_t kKeyPeriod = 190;
inline constexpr int32_t kKeySlash = 191;
inline constexpr int32_t kKeyBacktick = 192;
inline constexpr int32_t kKeyOpenBracket = 219;
inline constexpr int32_t kKeyBackslash = 220;
inline constexpr int32_t kKeyCloseBracket = 221;
inline constexpr int32_t kKeyQuote = 222;

// The virtual-key number of a Qt key code (Qt::Key), keypad keys told apart by keypad;
// 0 for keys without one.
int32_t VirtualKeyFromQtKey(int qtKey, bool keypad);
// The Qt key code of a virtual-key number (the main-keyboard key where both exist); 0 when
// there is none. keypad is set for keys of the numeric keypad.
int QtKeyFromVirtualKey(int32_t key, bool& keypad);

}  // namespace qv::platform
