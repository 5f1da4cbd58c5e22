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
};

constexpr std::string_view kDefaultFamily = "DejaVu Sans";

// Sans faces become DejaVu Sans, fixed-pitch faces DejaVu Sans Mono, serif faces DejaVu
// Serif. The skins use "Trebuchet MS" throughout; the others come from message and rich
// text.
constexpr std::array<FaceMapping, 12> kFaceTable{{
    {u"Trebuchet MS", "DejaVu Sans"},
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

}  // namespace

std::string_view MapFontFace(std::u16string_view face) {
    for (const FaceMapping& mapping : kFaceTable) {
        if (SameFace(mapping.face, face))
            return mapping.family;
    }
    return kDefaultFamily;
}

UiFont::UiFont(std::u16string_view face, int characterHeight, int weight)
    : height_(std::max(characterHeight, 1)),
      weight_(std::clamp(weight, 100, 900)),
      impl_(std::make_unique<Impl>()) {
    const std::string_view family = MapFontFace(face);
    QFont& font = impl_->font;
    font.setFamily(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
    font.setPixelSize(height_);
    font.setWeight(static_cast<QFont::Weight>(weight_));
    font.setStyleStrategy(QFont::PreferAntialias);
}

UiFont::~UiFont() = default;

std::string UiFont::Family() const {
    return QFontInfo(impl_->font).family().toStdString();
}

}  // namespace qv::platform
