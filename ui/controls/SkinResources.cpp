#include "ui/controls/SkinResources.h"

#include <array>

#include "platform/resources/ResourceModule.h"
#include "platform/ui/Cursors.h"

namespace {

constexpr std::string_view kPngType = "PNG";

struct CursorEntry {
    int32_t id;
    CursorHotSpot hotSpot;
};

// Where each cursor of the module points, in its 32 x 32 image.
constexpr std::array<CursorEntry, 14> kCursorHotSpots{{
    {128, {11, 3}},   // pointing hand: the finger tip
    {129, {15, 15}},  // open hand
    {130, {15, 15}},  // closed hand
    {131, {15, 15}},  // second open hand
    {132, {15, 15}},  // thin cross
    {133, {12, 12}},  // magnifiers: the lens centre
    {134, {12, 12}},
    {135, {15, 15}},  // open hand with a no-entry mark
    {136, {12, 12}},
    {137, {15, 15}},  // double arrows
    {138, {15, 15}},
    {139, {2, 29}},  // pipettes: the tip
    {140, {2, 29}},
    {141, {2, 29}},
}};

}  // namespace

std::unique_ptr<qv::platform::CanvasImage> LoadSkinImage(int32_t id, bool& isPng) {
    const qv::platform::ResourceModule* module = qv::platform::CurrentResourceModule();
    const auto png = qv::platform::FindResource(module, kPngType, id);
    if (!png.empty()) {
        if (auto image = qv::platform::CanvasImage::DecodePng(png)) {
            isPng = true;
            return image;
        }
    }
    isPng = false;
    const auto bitmap = qv::platform::FindResource(module, qv::platform::kResourceTypeBitmap, id);
    return bitmap.empty() ? nullptr : qv::platform::CanvasImage::DecodeBitmap(bitmap);
}

CursorHotSpot ResourceCursorHotSpot(int32_t id) {
    for (const CursorEntry& entry : kCursorHotSpots) {
        if (entry.id == id)
            return entry.hotSpot;
    }
    return {};
}

bool ShowResourceCursor(int32_t id) {
    const auto bytes = qv::platform::FindResource(qv::platform::CurrentResourceModule(),
                                                  qv::platform::kResourceTypeCursor, id);
    auto image = bytes.empty() ? nullptr : qv::platform::CanvasImage::DecodePng(bytes);
    if (image == nullptr) {
        qv::platform::SetCursor(qv::platform::SystemCursor::kArrow);
        return false;
    }
    const CursorHotSpot spot = ResourceCursorHotSpot(id);
    qv::platform::SetCursor(*image, spot.x, spot.y);
    return true;
}
