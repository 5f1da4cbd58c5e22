#pragma once
// Test rows in every source layout, written from the layout table itself (channel order
// as a string) so that the kernels' readers are checked against an independent encoder.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv::filter::generic::test {

struct LayoutCase {
    int32_t format;
    int bytesPerSample;  // 1 or 2
    bool planar;
    std::string order;  // channels in memory (interleaved) or plane order (planar); "Y" = grey
};

inline const std::vector<LayoutCase>& AllRgbLayouts() {
    static const std::vector<LayoutCase> cases = {
        {0x501, 1, false, "BGR"},   {0x502, 1, false, "RGB"},   {0x603, 1, true, "RGB"},
        {0x909, 2, false, "BGR"},   {0x90a, 2, false, "RGB"},   {0xa0b, 2, true, "RGB"},
        {0x1504, 1, false, "ARGB"}, {0x1505, 1, false, "RGBA"}, {0x1506, 1, false, "ABGR"},
        {0x1507, 1, false, "BGRA"}, {0x1608, 1, true, "RGBA"},  {0x190c, 2, false, "ARGB"},
        {0x190d, 2, false, "RGBA"}, {0x190e, 2, false, "ABGR"}, {0x190f, 2, false, "BGRA"},
        {0x1a10, 2, true, "RGBA"},
    };
    return cases;
}

inline const std::vector<LayoutCase>& GreyLayouts() {
    static const std::vector<LayoutCase> cases = {
        {0x413, 1, false, "Y"}, {0x814, 2, false, "Y"}, {0x818, 2, false, "Y"}};
    return cases;
}

struct Sample4 {
    int32_t r, g, b, a;
};

// Writes pixels in one layout to `row`; planes of planar layouts lie planeBytes apart.
inline void EncodePixels(const LayoutCase& layout, const std::vector<Sample4>& pixels, uint8_t* row,
                         int64_t planeBytes) {
    const int64_t channels = static_cast<int64_t>(layout.order.size());
    for (size_t x = 0; x < pixels.size(); ++x) {
        for (int64_t c = 0; c < channels; ++c) {
            const Sample4& p = pixels[x];
            const char name = layout.order[static_cast<size_t>(c)];
            const int32_t v = name == 'R'   ? p.r
                              : name == 'G' ? p.g
                              : name == 'B' ? p.b
                              : name == 'A' ? p.a
                                            : p.r;  // grey: the R value
            const int64_t xi = static_cast<int64_t>(x);
            const int64_t offset = layout.planar ? c * planeBytes + xi * layout.bytesPerSample
                                                 : (xi * channels + c) * layout.bytesPerSample;
            const uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(row + offset, &w, static_cast<size_t>(layout.bytesPerSample));
        }
    }
}

// A row of pixels in one layout in memory of its own, with a gap after each plane of a
// planar layout so that a reader that ignores planeBytes reads the wrong bytes.
class LayoutRow {
public:
    LayoutRow(const LayoutCase& layout, const std::vector<Sample4>& pixels)
        : width_(static_cast<int64_t>(pixels.size())) {
        const int64_t channels = static_cast<int64_t>(layout.order.size());
        planeBytes_ = layout.planar ? width_ * layout.bytesPerSample + 24 : 0;
        const int64_t bytes =
            layout.planar ? planeBytes_ * channels : width_ * channels * layout.bytesPerSample;
        bytes_.assign(static_cast<size_t>(bytes) + 16, 0xEE);
        EncodePixels(layout, pixels, bytes_.data(), planeBytes_);
    }
    const uint8_t* data() const { return bytes_.data(); }
    int64_t planeBytes() const { return planeBytes_; }
    int32_t width() const { return static_cast<int32_t>(width_); }

private:
    int64_t width_;
    int64_t planeBytes_ = 0;
    std::vector<uint8_t> bytes_;
};

inline bool HasAlpha(const LayoutCase& layout) {
    return layout.order.find('A') != std::string::npos;
}

// A working pixel as four words.
struct Ycc {
    uint16_t w[4];
    bool operator==(const Ycc&) const = default;
};

}  // namespace qv::filter::generic::test
