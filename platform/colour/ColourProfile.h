#pragma once
// ICC colour profiles and the transforms between them, on lcms2. A profile comes from
// memory (an image's embedded profile, a monitor's profile), from a file, or is the built-in
// sRGB profile. Transforms translate rows of 8-bit three-channel pixels in the byte order
// the caller names, into another buffer or in place. Profiles and transforms may be used on
// any thread, one thread at a time each; a transform may also convert different rows on
// several threads at once (lcms2 keeps each call's cache apart).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace qv::platform {

class ColourProfile {
public:
    // Null when the bytes or the file are no readable profile.
    static std::unique_ptr<ColourProfile> FromMemory(std::span<const uint8_t> bytes);
    static std::unique_ptr<ColourProfile> FromFile(const std::filesystem::path& path);
    static std::unique_ptr<ColourProfile> Srgb();
    ~ColourProfile();
    ColourProfile(const ColourProfile&) = delete;
    ColourProfile& operator=(const ColourProfile&) = delete;

    struct Impl;
    explicit ColourProfile(std::unique_ptr<Impl> impl);
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

enum class RenderingIntent { kPerceptual, kRelativeColorimetric };
enum class PixelOrder { kRgb, kBgr };

class ColourTransform {
public:
    // Null when lcms2 cannot join the two profiles (a grey or CMYK image profile for these
    // three-channel rows, for instance).
    static std::unique_ptr<ColourTransform> Create(const ColourProfile& from,
                                                   const ColourProfile& to, RenderingIntent intent,
                                                   PixelOrder order);
    ~ColourTransform();
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;

    // Rows of width pixels, sourceStride and targetStride bytes apart (64-bit: rows of large
    // images); source and target may be the same rows.
    void TransformRows(const uint8_t* source, int64_t sourceStride, uint8_t* target,
                       int64_t targetStride, int width, int height) const;

private:
    explicit ColourTransform(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace qv::platform
