#pragma once
// The twelve process-wide dialog fonts: face "Trebuchet MS" at character heights 12, 11 and
// 14 logical units in normal (400) and bold (700) weight, once unscaled and once with the
// height multiplied by the vertical display scale (truncated). A control's font kind picks
// one: 3 is 12 bold, 4 14 normal, 6 14 bold, 7 11 normal, 9 11 bold, any other 12 normal.
// Surfaces draw with the unscaled fonts (their world transform scales them); native child
// windows, which draw unscaled, get the scaled ones.
//
// The fonts are shared by every dialog that needs them: each acquires them while it lives
// and releases them when it goes, and the fonts last until the last release. The scaled
// set is made with the display scale of the first acquisition. UI thread only.

#include <cstdint>

namespace qv::platform {
class UiFont;
}

void AcquireDialogFonts();
void ReleaseDialogFonts();
bool HaveDialogFonts();
// Null while no dialog holds the fonts.
const qv::platform::UiFont* GetDialogFont(int32_t fontKind, bool scaled);
// Character height of a font kind in logical units (12, 11 or 14).
int32_t DialogFontHeight(int32_t fontKind);
