/*
 * Builds colour transforms and caches them in function-local statics: a map by monitor, and a
 * short list of image transforms ordered by last use. A control refreshes its monitor's entry
 * through UpdateMonitorProfiles, which prunes the map before it reads the profile; drawing code
 * then looks transforms up and runs rows through them. The caches and the scratch buffer have no
 * locks, and a later call can destroy what an earlier one returned.
 */
#include "ui/controls/ColorManagedDisplay.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>

#include "platform/colour/MonitorProfile.h"
#include "platform/ui/RowBands.h"
#include "ui/controls/CGenericControl.h"

namespace ui = qv::platform;

namespace {

std::map<ui::MonitorId, ColorTransform>& MonitorTransforms() {
    static std::map<ui::MonitorId, ColorTransform> transforms;
    return transforms;
}

// The image transforms asked for last, the newest at the back.
constexpr size_t kKeptImageTransforms = 4;

std::vector<ColorTransform>& ImageTransforms() {
    static std::vector<ColorTransform> transforms;
    return transforms;
}

std::vector<uint8_t>& Scratch() {
    static std::vector<uint8_t> buffer;
    return buffer;
}

// Takes null for a profile that failed to load, so callers can pass on a parse result unchecked.
std::unique_ptr<ui::ColourTransform> FromSrgbTo(const ui::ColourProfile* profile) {
    auto srgb = ui::ColourProfile::Srgb();
    if (profile == nullptr || srgb == nullptr)
        return nullptr;
    return ui::ColourTransform::Create(*srgb, *profile, ui::RenderingIntent::kPerceptual,
                                       ui::PixelOrder::kBgr);
}

}  // namespace

bool CreateColorTransform(ColorTransform& record, const std::u16string& path,
                          const uint8_t* profileBytes, uint32_t profileSize) {
    // Cleared first, so a reused record cannot keep its old transform when this attempt fails. The
    // record's profileBytes stay untouched; callers that compare bytes later must fill them in
    // themselves.
    record.transform.reset();
    record.profilePath.clear();
    if (profileBytes != nullptr && profileSize > 0) {
        auto image = ui::ColourProfile::FromMemory({profileBytes, profileSize});
        auto srgb = ui::ColourProfile::Srgb();
        if (image != nullptr && srgb != nullptr)
            record.transform = ui::ColourTransform::Create(
                *image, *srgb, ui::RenderingIntent::kPerceptual, ui::PixelOrder::kBgr);
        return record.transform != nullptr;
    }
    record.profilePath = path;
    auto monitor =
        path.empty() ? nullptr : ui::ColourProfile::FromFile(std::filesystem::path(path));
    record.transform = FromSrgbTo(monitor.get());
    return record.transform != nullptr;
}

void AddMonitorTransform(ui::MonitorId monitor, std::span<const uint8_t> profile) {
    auto& transforms = MonitorTransforms();
    auto found = transforms.find(monitor);
    const std::vector<uint8_t> bytes(profile.begin(), profile.end());
    // An entry without a transform fails this test even when its bytes are equal, so it is tried
    // again on each call.
    if (found != transforms.end() && found->second.transform != nullptr &&
        found->second.profileBytes == bytes)
        return;
    ColorTransform record;
    record.profileBytes = bytes;
    auto parsed = ui::ColourProfile::FromMemory(profile);
    record.transform = FromSrgbTo(parsed.get());
    // Replacing the record destroys the old transform, so a pointer to that transform must not be
    // kept across an update.
    transforms[monitor] = std::move(record);
}

const ui::ColourTransform* FindImageTransform(std::span<const uint8_t> profile) {
    if (profile.empty())
        return nullptr;
    auto& kept = ImageTransforms();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (std::equal(it->profileBytes.begin(), it->profileBytes.end(), profile.begin(),
                       profile.end())) {
            // With A, B, C, D kept, a hit on B leaves A, C, D, B. The front is therefore the entry
            // unused for longest, the one erased when a new profile needs room.
            std::rotate(it, it + 1, kept.end());  // the newest to the back
            return kept.back().transform.get();
        }
    }
    ColorTransform record;
    CreateColorTransform(record, u"", profile.data(), static_cast<uint32_t>(profile.size()));
    // Stored even when no transform was made, so the next request finds the null answer instead of
    // parsing the profile again.
    record.profileBytes.assign(profile.begin(), profile.end());
    if (kept.size() >= kKeptImageTransforms)
        kept.erase(kept.begin());
    kept.push_back(std::move(record));
    // The record may move inside the vector, but the transform stays where its unique_ptr put it.
    // The pointer holds until the entry is erased, which can happen at the fourth new profile
    // after this one.
    return kept.back().transform.get();
}

const ColorTransform* FindMonitorTransform(ui::MonitorId monitor) {
    auto& transforms = MonitorTransforms();
    auto found = transforms.find(monitor);
    return found != transforms.end() ? &found->second : nullptr;
}

void DropRemovedMonitors() {
    auto& transforms = MonitorTransforms();
    const int count = ui::MonitorCount();
    // Monitor ids are taken as indexes below the count: with two monitors, entries from 2 up go.
    // erase returns the next iterator, so the loop header must not advance.
    for (auto it = transforms.begin(); it != transforms.end();)
        it = it->first >= count || it->first < 0 ? transforms.erase(it) : std::next(it);
}

int64_t ColorRowBytes(int32_t width) {
    // Width 5 needs 15 bytes and gets 16; width 4 needs 12 and gets 12. Widening before the
    // multiplication keeps large widths from overflowing.
    return width <= 0 ? 0 : (int64_t{width} * 3 + 3) / 4 * 4;
}

uint8_t* GetColorScratchBuffer(int64_t rowBytes, int64_t rows) {
    // The division rejects sizes whose product would overflow below.
    if (rowBytes <= 0 || rows <= 0 || rowBytes > INT64_MAX / rows)
        return nullptr;
    const int64_t size = rowBytes * rows;
    std::vector<uint8_t>& buffer = Scratch();
    // Growing may move the buffer, which invalidates pointers from earlier calls. Without growth
    // the old bytes remain, so callers cannot count on zeros.
    if (static_cast<int64_t>(buffer.size()) < size) {
        try {
            buffer.assign(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            buffer.clear();
            return nullptr;
        }
    }
    return buffer.data();
}

ui::MonitorId CGenericControl::CurrentMonitor() {
    // A monitor already set wins; without one and without a window the answer is kNoMonitor.
    // Otherwise the window's top-left corner decides, even if most of the window lies on another
    // monitor.
    if (monitor != ui::kNoMonitor || !HasWindow())
        return monitor;
    const ui::WindowRect r = ui::GetWindowScreenRect(GetWindow());
    return ui::MonitorFromPoint({r.left, r.top});
}

void CGenericControl::UpdateMonitorProfiles() {
    DropRemovedMonitors();
    const ui::MonitorId current = CurrentMonitor();
    if (current == ui::kNoMonitor)
        return;
    AddMonitorTransform(current, ui::ReadMonitorProfile(current));
}

void TransformColorRows(const qv::platform::ColourTransform& transform, const uint8_t* source,
                        int64_t sourceStride, uint8_t* target, int64_t targetStride, int32_t width,
                        int32_t height) {
    qv::platform::ForRowBands(height, int64_t{width} * 3, [&](int32_t first, int32_t end) {
        // Each band starts at its own row offset: first 10 and end 20 begin ten strides in and
        // cover ten rows.
        transform.TransformRows(source + first * sourceStride, sourceStride,
                                target + first * targetStride, targetStride, width, end - first);
    });
}
