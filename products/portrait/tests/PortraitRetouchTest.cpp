// The function object's final run on the test portrait, enlarged to 1024 x 1024: the face is
// found, the skin inside it comes out measurably smoother, and the pixels far from every face
// and outside the skin mask stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "foundation/FourCC.h"
#include "products/portrait/tests/PortraitApplication.h"

namespace {

using qv::filter::xImage;

// Mean absolute Laplacian of the green samples over the rectangle: how much fine texture
// (pores, wrinkles, blotches) it holds.
double Texture(const xImage& image, const FaceRect& r) {
    // Every 4th neighbour: the enlarged photo repeats each of its pixels twice.
    constexpr int32_t s = 4;
    double sum = 0;
    uint64_t count = 0;
    for (int32_t y = r.top + s; y < r.bottom - s; ++y) {
        const uint8_t* above = image.GetBuffer()->RowPointer(y - s);
        const uint8_t* row = image.GetBuffer()->RowPointer(y);
        const uint8_t* below = image.GetBuffer()->RowPointer(y + s);
        for (int32_t x = r.left + s; x < r.right - s; ++x) {
            const int32_t g = 4 * row[x * 3 + 1] - row[(x - s) * 3 + 1] - row[(x + s) * 3 + 1] -
                              above[x * 3 + 1] - below[x * 3 + 1];
            sum += std::abs(g);
            ++count;
        }
    }
    return count ? sum / static_cast<double>(count) : 0;
}

class PortraitRetouch : public vlproduct::PortraitApplicationTest {};

TEST_F(PortraitRetouch, SkinInTheFaceIsSmootherAndFarPixelsAreKept) {
    std::unique_ptr<xImage> photo = LoadPortrait(2);
    std::unique_ptr<xImage> original = LoadPortrait(2);
    ASSERT_NE(photo, nullptr);
    application.source = photo.get();
    ASSERT_TRUE(application.GetSession()->ApplyPreset(qv::FourCC("setA")));
    function->SetFinal(true);
    ASSERT_TRUE(function->API_RunFilter(true));

    std::vector<FaceRect> faces;
    for (const auto& [key, face] : function->GetFaces()) {
        if (key != -1) {
            faces.push_back(face.box);
        }
    }
    ASSERT_EQ(faces.size(), 1u) << "the portrait has one face";
    const FaceRect box = faces.front();
    ASSERT_GT(box.right - box.left, 200);
    // The cheeks and forehead: the middle of the face box.
    const int32_t w = box.right - box.left;
    const int32_t h = box.bottom - box.top;
    const FaceRect skin = {box.left + w / 4, box.top + h / 4, box.right - w / 4,
                           box.bottom - h / 4};
    const double before = Texture(*original, skin);
    const double after = Texture(*photo, skin);
    EXPECT_LT(after, before * 0.9) << "texture " << before << " -> " << after;

    // Far from the face: more than half a face width beside it, outside the skin mask (the
    // run's half-size mask, zero 8 half-pixels around).
    const std::u16string maskName(u"maskhalf\0", 9);
    const xImage* mask = FindNamedBuffer(&GetObjectRegistry(), maskName);
    ASSERT_NE(mask, nullptr);
    const auto maskClear = [&](int32_t x, int32_t y) {
        const int32_t mx = x / 2, my = y / 2;
        for (int32_t yy = std::max(0, my - 8);
             yy <= std::min<int32_t>(my + 8, mask->GetHeight() - 1); ++yy) {
            const auto* row = reinterpret_cast<const uint16_t*>(mask->GetBuffer()->RowPointer(yy));
            for (int32_t xx = std::max(0, mx - 8);
                 xx <= std::min<int32_t>(mx + 8, mask->GetWidth() - 1); ++xx) {
                if (row[xx] != 0) {
                    return false;
                }
            }
        }
        return true;
    };
    uint64_t far = 0;
    uint64_t changed = 0;
    int32_t largest = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(photo->GetHeight()); y += 3) {
        const uint8_t* a = original->GetBuffer()->RowPointer(y);
        const uint8_t* b = photo->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < static_cast<int32_t>(photo->GetWidth()); x += 3) {
            const bool nearFace = x > box.left - w / 2 && x < box.right + w / 2 &&
                                  y > box.top - h / 2 && y < box.bottom + h / 2;
            if (nearFace || !maskClear(x, y)) {
                continue;
            }
            ++far;
            for (int c = 0; c < 3; ++c) {
                const int32_t d = std::abs(a[x * 3 + c] - b[x * 3 + c]);
                largest = std::max(largest, d);
                changed += d != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(far, 2000u) << "too few far pixels to judge";
    EXPECT_EQ(changed, 0u) << "largest change " << largest << " over " << far << " pixels";
}

}  // namespace
