/*
 * Counts the holders of one process-wide font table, building its fonts when the count leaves zero
 * and freeing them when it returns there. Lookups turn a font kind into a height index and a
 * boldness through one switch, so a font and its reported height come from the same slot. The
 * count has no lock, so calls must stay on one thread.
 */
#include "ui/controls/DialogFonts.h"

#include <array>
#include <memory>

#include "platform/ui/UiFont.h"
#include "ui/controls/DisplayScale.h"

namespace {

constexpr char16_t kDialogFace[] = u"Trebuchet MS";
constexpr std::array<int32_t, 3> kHeights{12, 11, 14};

struct FontSet {
    int references = 0;
    // [scaled][height index][bold]
    std::unique_ptr<qv::platform::UiFont> fonts[2][3][2];
};

FontSet& Fonts() {
    static FontSet set;
    return set;
}

// Index into kHeights and boldness of a font kind.
void KindToSlot(int32_t fontKind, int& height, int& bold) {
    switch (fontKind) {
        case 3:
            height = 0, bold = 1;
            return;
        case 4:
            height = 2, bold = 0;
            return;
        case 6:
            height = 2, bold = 1;
            return;
        case 7:
            height = 1, bold = 0;
            return;
        case 9:
            height = 1, bold = 1;
            return;
        default:
            height = 0, bold = 0;
            return;
    }
}

}  // namespace

void AcquireDialogFonts() {
    FontSet& set = Fonts();
    // Only a call that finds the count at 0 goes on to build the fonts.
    if (set.references++ > 0)
        return;
    const float sy = GetDisplayScale().y;
    for (int scaled = 0; scaled < 2; ++scaled) {
        for (size_t h = 0; h < kHeights.size(); ++h) {
            // The scaled height is truncated: 11 at a scale of 1.5 is 16.5 and becomes 16.
            const int32_t height = scaled == 0
                                       ? kHeights[h]
                                       : static_cast<int32_t>(static_cast<float>(kHeights[h]) * sy);
            for (int bold = 0; bold < 2; ++bold)
                set.fonts[scaled][h][bold] = std::make_unique<qv::platform::UiFont>(
                    kDialogFace, height, bold != 0 ? 700 : 400);
        }
    }
}

void ReleaseDialogFonts() {
    FontSet& set = Fonts();
    // An extra release at zero returns before the decrement, so the count can't turn negative.
    if (set.references == 0 || --set.references > 0)
        return;
    for (auto& byScale : set.fonts)
        for (auto& byHeight : byScale)
            for (auto& font : byHeight)
                font.reset();
}

bool HaveDialogFonts() {
    return Fonts().references > 0;
}

// The table keeps ownership, so the pointer must not be used after the last release.
const qv::platform::UiFont* GetDialogFont(int32_t fontKind, bool scaled) {
    int height = 0, bold = 0;
    KindToSlot(fontKind, height, bold);
    return Fonts().fonts[scaled ? 1 : 0][height][bold].get();
}

int32_t DialogFontHeight(int32_t fontKind) {
    int height = 0, bold = 0;
    KindToSlot(fontKind, height, bold);
    return kHeights[static_cast<size_t>(height)];
}
