/*
 * Keeps the parameter declarations as one constant table and turns its rows into value-list
 * entries. ParameterTable and FindParameter hand out a view of and pointers into that table, which
 * lives as long as the program and is never written, so callers own nothing. MakeDeclaredValue
 * turns one row into a value; DeclareVLFilterParameters does this for each row in order, then
 * looks the key up in the list to set the two things that value lacks, the flag word and the item
 * labels.
 */
#include "engines/portrait/VLParameterTable.h"

#include "foundation/CValueList.h"

namespace vl {

namespace {

using qv::FourCC;

// A label's position is the value it stands for, so reordering labels changes what an existing
// number means. vlPs runs from 0 to 3 and has four labels; its default 0 is Auto Detect.
constexpr const char16_t* kSizeItems[] = {u"Auto Detect", u"Small (4x6 - 8x10)",
                                          u"Medium (8x10 - 11x16)", u"Large (11x16 and larger)"};
// For vlMn, values 0 to 2; its default 1 picks Auto, the second label.
constexpr const char16_t* kMaskStatusItems[] = {u"Last Used", u"Auto", u"Custom"};
constexpr const char16_t* kMatteItems[] = {u"None", u"White", u"Black"};
// The output mode is declared up to 3 although only three modes have a label.
constexpr const char16_t* kOutputItems[] = {u"Current Layer", u"New Layer", u"New Document"};
constexpr const char16_t* kOutputTypeItems[] = {u"Current Preview", u"All Previews"};

// Flag words: bits 16 + n exclude a value from context n.
constexpr uint32_t kNotBracketed = 0x800000;  // context 7
// Bit 24, as 16 + 8 = 24. The members of the masking group and stnP carry it; the masking group's
// own entry does not.
constexpr uint32_t kNotContext8 = 0x1000000;  // context 8
// 0xd90000 shifted right by 16 is 0xd9 = 128 + 64 + 16 + 8 + 1, which sets bits 7, 6, 4, 3 and 0.
// Contexts 1, 2, 5 and 8 are thus not excluded. The group entry carries the same word as its four
// members, so heading and members go together.
constexpr uint32_t kOutputOption = 0xd90000;  // contexts 0, 3, 4, 6 and 7
// Shifted right by 16 this is 0x1ff, nine set bits, one for each context.
constexpr uint32_t kConsoleFlag = 0x1ff0000;  // contexts 0 to 8

// For rows without labels: the loop over a row's items then runs zero times, so it needs no null
// test.
constexpr std::span<const char16_t* const> kNone;

// clang-format off
constexpr std::array<ParameterDecl, kParameterCount> kTable = {{
    // key            label                          caption                              value name                    min  max  def step scale kind lvl grp  flags
    {FourCC("stvS"), u"Filter Settings",           u"Filter Settings",                  u"",                            0,  40,   0, 1,     0, 0, 0, -1, 0, kNone},
    {2,              u"Smoothing",                 u"Smoothing",                        u"DetailSmoothing",            -1,   1,   0, 1,   100, 0, 1, -1, 0, kNone},
    {FourCC("stvN"), u"Fine",                      u"Fine Detail Smoothing",            u"Fine",                      -20,  20,   0, 1,   100, 2, 2,  2, 0, kNone},
    {FourCC("stvO"), u"Medium",                    u"Medium Detail Smoothing",          u"Medium",                    -20,  20,   0, 1,   100, 2, 2,  2, 0, kNone},
    {FourCC("stvP"), u"Large",                     u"Large Detail Smoothing",           u"Large",                     -20,  20,   0, 1,   100, 2, 2,  2, 0, kNone},
    {FourCC("stvB"), u"Threshold",                 u"Threshold",                        u"Threshold",                   0,  40,  20, 1,   160, 0, 2,  2, 0, kNone},
    {FourCC("stnS"), u"Smoothing",                 u"Smoothing",                        u"Smoothing",                   0, 100, 100, 1,   128, 0, 2,  2, 0, kNone},
    {FourCC("stnP"), u"Portrait Size",             u"Portrait Size",                    u"Portrait Size",               0, 100,   0, 1,   192, 0, 2,  2, kNotContext8, kNone},
    {FourCC("vlPs"), u"Portrait Size",             u"Portrait Size",                    u"Portrait Size",               0,   3,   0, 1,   100, 4, 2,  2, kNotBracketed, kSizeItems},
    {3,              u"Masking",                   u"Masking",                          u"SkinTonesMask",              -1,   1,   0, 1,   100, 0, 1, -1, 0, kNone},
    {FourCC("vlMk"), u"Apply Skin Color Mask",     u"Apply Skin Color Mask",            u"",                            0,   1,   1, 1,   100, 0, 2,  3, kNotContext8, kNone},
    {FourCC("vlMn"), u"Auto Mask Status",          u"Auto Mask Status",                 u"NewMask",                     0,   2,   1, 1,   100, 4, 2,  3, kNotContext8, kMaskStatusItems},
    {FourCC("vlSx"), u"Feathering",                u"Feathering",                       u"SkinColorFeathering",         0, 100, 100, 1,   100, 0, 2,  3, kNotContext8, kNone},
    {FourCC("vlFc"), u"Use Face",                  u"Face Mask Opacity",                u"SkinFaceOpacity",             0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlFf"), u"Face Features",             u"Face Features Mask Opacity",       u"SkinFaceFeaturesOpacity",     0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlHr"), u"Hair Mask",                 u"Hair Mask Opacity",                u"SkinHairOpacity",             0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlSk"), u"Skin Mask",                 u"Skin Mask Opacity",                u"SkinSkinOpacity",             0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlCo"), u"Color Opacity",             u"Color Opacity",                    u"SkinColorColorOpacity",       0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlSo"), u"Color Mask",                u"Skin Color Mask Opacity",          u"SkinColorOpacity",            0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlSb"), u"People Mask",               u"People Mask",                      u"SkinSubjectOpacity",          0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlHw"), u"Hue Spread",                u"Hue Spread",                       u"SkinColorHueFuzziness",       0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlLw"), u"Tonal Spread",              u"Tonal Spread",                     u"SkinColorLumaFuzziness",      0, 100, 100, 1,   128, 1, 2,  3, kNotContext8, kNone},
    {FourCC("vlSh"), u"Hue",                       u"Skin Color Mask Hue",              u"SkinColorHue",                0, 200, 100, 1,  7680, 0, 2,  3, kNotContext8, kNone},
    {FourCC("vlSs"), u"Saturation",                u"Skin Color Mask Saturation",       u"SkinColorSaturation",         0, 100,  50, 1, 57344, 0, 2,  3, kNotContext8, kNone},
    {FourCC("vlSt"), u"Luminance",                 u"Skin Color Mask Luminance",        u"SkinColorTone",               0, 100,  70, 1, 57344, 0, 2,  3, kNotContext8, kNone},
    {FourCC("vlSr"), u"Latitude",                  u"Skin Color Mask Latitude",         u"SkinColorLatitude",           0, 100,  50, 1, 57344, 0, 2,  3, kNotContext8, kNone},
    {FourCC("vlSa"), u"Skin Color Mask Matte",     u"Skin Color Mask Matte",            u"SkinColorMaskMatte",          0,   2,   0, 1,   100, 4, 2,  3, kNotContext8, kMatteItems},
    {4,              u"Enhancements",              u"Enhancements",                     u"Enhancements",               -1,   1,   0, 1,   100, 0, 1, -1, 0, kNone},
    {FourCC("vlEe"), u"Enhancements",              u"Enhancements",                     u"Enhancements",                0,   1,   1, 1,   100, 0, 2,  4, kNotBracketed, kNone},
    {FourCC("stsS"), u"Reduce Shine",              u"Reduce Shine",                     u"Reduce Shine",                0,  40,   0, 1,   128, 0, 2,  4, 0, kNone},
    {FourCC("stvM"), u"Sharpness",                 u"Sharpness",                        u"Sharpness",                   0,  40,   0, 1,   200, 0, 2,  4, 0, kNone},
    {FourCC("kdBl"), u"Softness",                  u"Softness",                         u"Softness",                    0,  40,   0, 1,   100, 0, 2,  4, 0, kNone},
    {FourCC("stUM"), u"Use Mask",                  u"Use Mask",                         u"Use Mask",                    0, 100,   0, 1,   400, 1, 2,  4, 0, kNone},
    {FourCC("st4V"), u"Warmth",                    u"Skin Tone Warmth",                 u"SkinToneWarmth",            -20,  20,   0, 1,   200, 2, 2,  4, 0, kNone},
    {FourCC("vlHu"), u"Tint",                      u"Skin Color Tint",                  u"",                          -20,  20,   0, 1,   200, 2, 2,  4, 0, kNone},
    {FourCC("st4X"), u"Brightness",                u"Brightness",                       u"Brightness",                -20,  20,   0, 1,   400, 2, 2,  4, 0, kNone},
    {FourCC("st4W"), u"Contrast",                  u"Contrast",                         u"Contrast",                  -20,  20,   0, 1,  1200, 2, 2,  4, 0, kNone},
    {FourCC("stnU"), u"Uniformity",                u"Uniformity",                       u"Uniformity",                  0,  40,   0, 1,  4095, 0, 2,  4, 0, kNone},
    {FourCC("stnH"), u"Skin Healing",              u"Skin Healing",                     u"SkinHealing",                 0,  40,   0, 1,  4095, 0, 2,  4, 0, kNone},
    // Declared after the enhancements but a member of the smoothing group.
    {FourCC("stnF"), u"Face Centric",              u"Face Centric",                     u"UseFaceArea",                 0, 100,   0, 1,   128, 0, 2,  2, 0, kNone},
    {6,              u"Portrait Fill Light",       u"Portrait Fill Light",              u"FaceLighting",               -1,   1,   0, 1,   100, 0, 1, -1, 0, kNone},
    {FourCC("stlF"), u"Portrait Fill Light",       u"Portrait Fill Light",              u"FaceLighting",                0,   1,   1, 1,   100, 0, 2,  6, 0, kNone},
    {FourCC("stlI"), u"Intensity",                 u"Intensity",                        u"LightIntensity",              0, 100,   0, 1,   128, 0, 2,  6, 0, kNone},
    {FourCC("stlH"), u"Harshness",                 u"Harshness",                        u"LightHarshness",              0, 100,   0, 1,   128, 0, 2,  6, 0, kNone},
    {FourCC("stlR"), u"Spread",                    u"Spread",                           u"LightSpread",                 0, 100,   0, 1,   128, 0, 2,  6, 0, kNone},
    {5,              u"Output Options",            u"Output Options",                   u"",                           -1,   1,   0, 1,   100, 0, 1, -1, kOutputOption, kNone},
    {FourCC("vlMt"), u"Convert Skin Tones Mask To Transparency", u"Convert Skin Tones Mask To Transparency", u"SkinTonesMaskToTransparency", 0, 1, 0, 1, 100, 0, 2, 5, kOutputOption, kNone},
    {FourCC("pdOu"), u"Output On New Layer",       u"Output On New Layer",              u"",                            0,   3,   0, 1,   100, 4, 2,  5, kOutputOption, kOutputItems},
    {FourCC("pdNo"), u"Color Opacity",             u"New Layer Opacity",                u"",                            0, 100, 100, 1,   100, 0, 2,  5, kOutputOption, kNone},
    {FourCC("pdOt"), u"Output Type",               u"Output Type",                      u"",                            0,   1,   0, 1,   100, 4, 2,  5, kOutputOption, kOutputTypeItems},
    {FourCC("cnRn"), u"Run From Console",          u"Run From Console",                 u"RunFromConsole",              0,   1,   0, 1,   100, 0, 1, -1, kConsoleFlag, kNone},
}};
// clang-format on

}  // namespace

std::span<const ParameterDecl> ParameterTable() {
    // The array size is fixed by kParameterCount. A row too many does not compile, but a row too
    // few leaves a zeroed row with key 0 and null labels at the end, which would be declared like
    // the others.
    return kTable;
}

// Walks the rows from the top, at most 51 comparisons. No two rows share a key, though some share
// a label, so the order of the rows does not affect the result.
const ParameterDecl* FindParameter(int64_t key) {
    // Drops everything above bit 31, so a range copy finds its plain row: the hue key of range 2
    // is a 2 followed by the eight hex digits of vlSh, and only those digits are left. A group
    // value of -1 becomes 0xFFFFFFFF, which no row has, and gives null.
    const int64_t plain = key & 0xFFFFFFFF;
    for (const ParameterDecl& decl : kTable) {
        if (decl.key == plain) {
            return &decl;
        }
    }
    // Callers have to test for this before MakeDeclaredValue, which takes a reference.
    return nullptr;
}

// The key comes from the row, so a value made for a range copy found through FindParameter carries
// the plain key without the range number. For stvB the value gets the range 0 to 40, default 20,
// step 1 and scale 160.
CValue MakeDeclaredValue(const ParameterDecl& decl) {
    // The arguments go by position, and the seven from min to level have the same type, so two
    // swapped ones still compile. The caption is passed twice, as the short and as the long label.
    return CValue(decl.key, decl.label, decl.caption, decl.caption, decl.min, decl.max,
                  decl.defaultValue, decl.step, decl.scale, decl.kind, decl.level, decl.group, -1,
                  decl.valueName, false);
}

}  // namespace vl

// The table names each group before its members, so a parent entry is in the list by the time its
// members are appended.
void DeclareVLFilterParameters(CValueList& list) {
    for (const vl::ParameterDecl& decl : vl::ParameterTable()) {
        list.entries.push_back(vl::MakeDeclaredValue(decl));
        // Looked up after the append, so an entry with this key exists and the result is used
        // without a null test. The pointer serves this row only, as the next push_back may move
        // the entries.
        CValue* first = list.Find(decl.key);
        // A row with flag word 0 leaves the entry's word as it is; any other word replaces it
        // whole, without merging bits.
        if (decl.categoryFlags != 0) {
            first->categoryFlags = decl.categoryFlags;
        }
        // Labels go in from value 0 upwards, which fits because each labelled row has a minimum of
        // 0: vlMn gets Last Used, Auto and Custom for 0, 1 and 2.
        for (const char16_t* item : decl.items) {
            first->AddItem(item);
        }
    }
}
