/*
 * Prepares a filter engine that works on a smaller copy of the picture. Make reduces the image,
 * scales the faces, feature points and masks by the same factors, and then sets up the engine with
 * them. The engine is handed pointers to the run's own image, faces and features, so these are
 * filled before it and dropped after it. HasSize tells whether a finished run already has the
 * wanted size.
 */
#include "products/portrait/ReducedPortraitRun.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velisse {

namespace {

int32_t ScaledEdge(int32_t edge, double scale, uint64_t limit) {
    const auto scaled = static_cast<int64_t>(std::llround(edge * scale));
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, static_cast<int64_t>(limit)));
}

FaceRect ScaledRect(const FaceRect& rect, double sx, double sy, uint64_t width, uint64_t height) {
    return {ScaledEdge(rect.left, sx, width), ScaledEdge(rect.top, sy, height),
            ScaledEdge(rect.right, sx, width), ScaledEdge(rect.bottom, sy, height)};
}

// Never returns 0, so a thin mask keeps a pixel: 3 at 0.1 rounds to 0 and becomes 1.
uint64_t ScaledSide(uint64_t side, double scale) {
    return std::max<uint64_t>(
        1, static_cast<uint64_t>(std::llround(static_cast<double>(side) * scale)));
}

// Unlike rectangle edges, points are not clamped and may lie outside the reduced picture.
FacePointList ScaledPoints(const FacePointList& points, double sx, double sy) {
    FacePointList scaled;
    scaled.reserve(points.size());
    for (const FacePoint& p : points)
        scaled.push_back({static_cast<int32_t>(std::lround(p.x * sx)),
                          static_cast<int32_t>(std::lround(p.y * sy))});
    return scaled;
}

}  // namespace

FaceMap ScaleFaces(const FaceMap& faces, double sx, double sy, uint64_t width, uint64_t height) {
    // Copying first keeps the keys and the other face members; just the two rectangles are
    // rescaled.
    FaceMap scaled = faces;
    for (auto& [key, face] : scaled) {
        face.box = ScaledRect(face.box, sx, sy, width, height);
        face.region = ScaledRect(face.region, sx, sy, width, height);
    }
    return scaled;
}

FaceFeatureData ScaleFaceFeatures(const FaceFeatureData& features, double sx, double sy) {
    FaceFeatureData scaled;
    for (const auto& [key, masks] : features) {
        FaceMaskSet& set = scaled[key];
        for (const auto& [id, mask] : masks) {
            // Starts as a full copy, so whatever is not replaced below carries over unscaled.
            FaceMaskEntry entry = mask;
            entry.pointsA = ScaledPoints(mask.pointsA, sx, sy);
            entry.pointsB = ScaledPoints(mask.pointsB, sx, sy);
            entry.pointsC = ScaledPoints(mask.pointsC, sx, sy);
            entry.pointsD = ScaledPoints(mask.pointsD, sx, sy);
            if (mask.image != nullptr && mask.image->GetBuffer() != nullptr) {
                // Scaled from the mask's own sides, not the picture's: 200 x 100 at 0.25 becomes
                // 50 x 25.
                const ui::image::ReducedSize size{ScaledSide(mask.image->GetWidth(), sx),
                                                  ScaledSide(mask.image->GetHeight(), sy)};
                ui::image::ReducedImages reduced =
                    ui::image::MakeReducedImagesOfSize(*mask.image, size);
                // A mask that cannot be reduced reads as none rather than at the wrong scale.
                entry.image = std::move(reduced.source);
            }
            set.emplace(id, std::move(entry));
        }
    }
    return scaled;
}

bool ReducedPortraitRun::Make(qv::filter::xImage& working, ui::image::ReducedSize size,
                              FaceMap& fullFaces, const FaceFeatureData& fullFeatures,
                              const MaskColorMap& colours) {
    // The earlier run goes first, so it is lost even when this call returns false.
    Release();
    const uint64_t fullWidth = working.GetWidth(), fullHeight = working.GetHeight();
    // Both sides must be non-zero and strictly smaller than the full ones, which keeps both scales
    // between 0 and 1.
    if (size.width == 0 || size.height == 0 || size.width >= fullWidth || size.height >= fullHeight)
        return false;
    images = ui::image::MakeReducedImagesOfSize(working, size);
    if (images.source == nullptr)
        return false;
    const double sx = static_cast<double>(size.width) / static_cast<double>(fullWidth);
    const double sy = static_cast<double>(size.height) / static_cast<double>(fullHeight);
    faces = ScaleFaces(fullFaces, sx, sy, size.width, size.height);
    features = ScaleFaceFeatures(fullFeatures, sx, sy);
    engine.reset(VLFilterCreate(images.source.get(), false));
    // The full-picture call takes the original size and unscaled faces, while the calls after it
    // take the reduced ones; swapping them would mix coordinate systems.
    if (engine == nullptr || !VLFilterInitPyramid(engine.get()) ||
        !VLFilterSetFullPicture(engine.get(), fullWidth, fullHeight, &fullFaces)) {
        Release();
        return false;
    }
    VLFilterSetFaces(engine.get(), &faces);
    VLFilterSetFaceFeatures(engine.get(), &features);
    engine->maskColors = colours;
    return true;
}

void ReducedPortraitRun::Release() {
    // The engine goes before the features, faces and images whose addresses it was given.
    engine.reset();
    features.clear();
    faces.clear();
    images = {};
}

bool ReducedPortraitRun::HasSize(ui::image::ReducedSize size) const {
    // A non-null engine implies a source image, since Make creates it only after testing the
    // source and Release clears both.
    return engine != nullptr && images.source->GetWidth() == size.width &&
           images.source->GetHeight() == size.height;
}

}  // namespace velisse
