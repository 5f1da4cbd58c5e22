#pragma once
// Fonts by face name, character height in pixels and weight, as the skins ask for them.
// The face names are those of the system the skins were drawn for; one table maps each to
// an installed family (DejaVu, from fonts-dejavu-core and, for its condensed faces,
// fonts-dejavu-extra), and a face the table does not know gets the table's default family.
// Where the stand-in is wider than the face, the table gives it narrower letters and a
// smaller em height, so that texts laid out for the face fit. Needs the widget application
// (WidgetApplication.h).

#include <memory>
#include <string>
#include <string_view>

namespace qv::platform {

// The installed family that stands in for a face name (compared without regard to ASCII
// case).
std::string_view MapFontFace(std::u16string_view face);

class UiFont {
public:
    // characterHeight is the height of the characters without internal leading, in pixels
    // (the em size); weight runs 100..900 with 400 normal and 700 bold. Heights below 1
    // are taken as 1.
    UiFont(std::u16string_view face, int characterHeight, int weight);
    ~UiFont();
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    int CharacterHeight() const { return height_; }
    int Weight() const { return weight_; }
    // The family actually used.
    std::string Family() const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    int height_;
    int weight_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
