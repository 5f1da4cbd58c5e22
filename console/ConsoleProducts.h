#pragma once
// The filter products the console dialog offers, in drop-down order: the text shown, the
// product constants that name its settings folder (where its programs and plug-ins keep their
// preferences and presets), the event string id that plays its filter, and the product's
// function object, whose parameter table its presets are read and written against.

#include <array>
#include <functional>
#include <string_view>

#include "app/shell/ProductInfo.h"

class CPhotoApplication;
class CVLApplicationMeta;

namespace qv::console {

struct ConsoleProduct {
    std::u16string_view text;
    ProductInfo product;
    const char* eventId;
    std::function<CVLApplicationMeta*(CPhotoApplication*)> makeFunction;
};

const std::array<ConsoleProduct, 4>& ConsoleProductTable();
// "Velisse 5", the product selected when the dialog opens.
inline constexpr int32_t kInitialProduct = 1;

}  // namespace qv::console
