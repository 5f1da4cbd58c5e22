#include "platform/ui/UiFont.h"

#include <algorithm>
#include <array>

#include "platform/ui/UiFontImpl.h"

#include <QFontInfo>

namespace qv::platform {

namespace {

struct FaceMapping {
    std::u16string_view face;
    std::string_view family;
    // Width of the stand-in's letters in percent of its normal ones, and its em height in
    // twelfths of the one asked for.
    int stretch = 100;
    int heightTwelfths = 12;
};

// Trebuchet MS is narrower than DejaVu Sans and its small letters are lower: DejaVu Sans
// condensed (87 %) at eleven twelfths of the height takes about its room, so that texts laid
// out for it (every skin's) fit their boxes.
constexpr int kNarrowStretch = 87;
constexpr int kNarrowHeightTwelfths = 11;

constexpr std::string_view kDefaultFamily = "DejaVu Sans";

// Sans faces become DejaVu Sans, fixed-pitch faces DejaVu Sans Mono, serif faces DejaVu
// Serif. The skins use "Trebuchet MS" throughout; the others come from message and rich
// text.
constexpr std::array<FaceMapping, 12> kFaceTable{{
    {u"Trebuchet MS", "DejaVu Sans", kNarrowStretch, kNarrowHeightTwelfths},
    {u"Tahoma", "DejaVu Sans"},
    {u"Segoe UI", "DejaVu Sans"},
    {u"Arial", "DejaVu Sans"},
    {u"Verdana", "DejaVu Sans"},
    {u"MS Shell Dlg", "DejaVu Sans"},
    {u"MS Shell Dlg 2", "DejaVu Sans"},
    {u"Calibri", "DejaVu Sans"},
    {u"Courier New", "DejaVu Sans Mono"},
    {u"Consolas", "DejaVu Sans Mono"},
    {u"Times New Roman", "DejaVu Serif"},
    {u"Georgia", "DejaVu Serif"},
}};

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameFace(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

FaceMapping FindFaceMapping(std::u16string_view face) {
    for (const FaceMapping& mapping : kFaceTable) {
        if (SameFace(mapping.face, face))
            return mapping;
    }
    return {face, kDefaultFamily};
}

}  // namespace

std::string_view MapFontFace(std::u16string_view face) {
    return FindFaceMapping(face).family;
}

UiFont::UiFont(std::u16string_view face, int characterHeight, int weight)
    : height_(std::max(characterHeight, 1)),
      weight_(std::clamp(weight, 100, 900)),
      impl_(std::make_unique<Impl>()) {
    const FaceMapping mapping = FindFaceMapping(face);
    QFont& font = impl_->font;
    font.setFamily(
        QString::fromUtf8(mapping.family.data(), static_cast<qsizetype>(mapping.family.size())));
    // Rounded to the nearest pixel.
    font.setPixelSize(std::max((height_ * mapping.heightTwelfths + 6) / 12, 1));
    font.setStretch(mapping.stretch);
    font.setWeight(static_cast<QFont::Weight>(weight_));
    font.setStyleStrategy(QFont::PreferAntialias);
}

UiFont::~UiFont() = default;

std::string UiFont::Family() const {
    return QFontInfo(impl_->font).family().toStdString();
}

}  // namespace qv::platform
