#pragma once
// Colour-managed rows for the controls that track their monitor: rows of 8-bit pixels (B, G,
// R, as device-independent bitmaps hold them) go from an image's own profile to sRGB when
// the caller passes one, then from sRGB to the profile of the monitor the control is on.
// Image transforms are kept by profile bytes (FindImageTransform), so they are made once per
// image, not once per drawing call.
// Monitor transforms are kept in one process-wide map: a monitor gets its entry the first
// time a tracking control is found on it; an entry without transform (no or a broken
// profile) and an entry whose monitor's profile changed are made again on the next update,
// and monitors that went away leave the map. UI thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/colour/ColourProfile.h"
#include "platform/ui/Monitors.h"

// One transform with what it was made from.
struct ColorTransform {
    std::unique_ptr<qv::platform::ColourTransform> transform;
    std::u16string profilePath;         // a profile file's path (empty for profile bytes)
    std::vector<uint8_t> profileBytes;  // a monitor's profile as it was read
};

// With profile bytes: a transform from that image profile to sRGB (perceptual); without:
// from sRGB to the profile file at the path. True when a transform was made.
bool CreateColorTransform(ColorTransform& record, const std::u16string& path,
                          const uint8_t* profileBytes, uint32_t profileSize);

// The transform from an image profile (its bytes) to sRGB, made the first time the profile is
// asked for and kept with the few profiles asked for last, so drawing an image's tiles makes
// it once. Null for a profile no transform can be made from (a broken, grey or CMYK one);
// that answer is kept too.
const qv::platform::ColourTransform* FindImageTransform(std::span<const uint8_t> profile);

// Gives the monitor an entry for the profile bytes (sRGB to the monitor), unless it has one
// with a transform for the same bytes.
void AddMonitorTransform(qv::platform::MonitorId monitor, std::span<const uint8_t> profile);
// The monitor's entry, or null.
const ColorTransform* FindMonitorTransform(qv::platform::MonitorId monitor);
// Leaves out the entries of monitors that are no longer there.
void DropRemovedMonitors();

// Bytes of a row of width 24-bit pixels, padded to a multiple of 4.
int64_t ColorRowBytes(int32_t width);
// The process-wide scratch buffer of at least rowBytes x rows bytes; it only grows. Null
// when the size is not positive or memory runs out.
uint8_t* GetColorScratchBuffer(int64_t rowBytes, int64_t rows);
// The transform's TransformRows over the rows, cut into bands for several threads when they
// are many (a preview's tiles through a profile cost tens of milliseconds on one core); in
// place when source and target are the same rows with the same stride.
void TransformColorRows(const qv::platform::ColourTransform& transform, const uint8_t* source,
                        int64_t sourceStride, uint8_t* target, int64_t targetStride, int32_t width,
                        int32_t height);
