/*
 * Makes one greedy pass over an index order sorted by falling score. Each visited box is compared
 * with the boxes kept so far, in the order they were kept, and either adds its score to the first
 * group it overlaps enough or opens a new one. kept and groups grow together, so position k means
 * the same box in both.
 */
#include "engines/detection/SuppressOverlaps.h"

#include <algorithm>
#include <numeric>

namespace {

int64_t IntersectionArea(const FaceBox& a, const FaceBox& b) {
    const int64_t left = std::max(a.x, b.x);
    const int64_t top = std::max(a.y, b.y);
    // The far edges are summed in 64 bits because x + width can pass the int32 range.
    const int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    const int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

int64_t Area(const FaceBox& box) {
    return int64_t{box.width} * box.height;
}

}  // namespace

void SuppressOverlaps(const std::vector<FaceBox>& boxes, const std::vector<float>& scores,
                      float overlapThreshold, std::vector<int32_t>& kept,
                      std::vector<std::vector<float>>& groups) {
    if (boxes.size() != scores.size()) {
        return;
    }
    std::vector<int32_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return scores[a] > scores[b]; });
    kept.clear();
    groups.clear();
    for (int32_t index : order) {
        const FaceBox& box = boxes[index];
        bool suppressed = false;
        for (size_t k = 0; k < kept.size() && !suppressed; ++k) {
            const FaceBox& keptBox = boxes[kept[k]];
            const int64_t sum = Area(box) + Area(keptBox);
            float overlap = 1.0f;
            // Two boxes with an area sum of 0 would divide 0 by 0, so they keep the preset overlap
            // of 1.
            if (sum > 0) {
                const int64_t intersection = IntersectionArea(box, keptBox);
                overlap = static_cast<float>(static_cast<double>(intersection) /
                                             static_cast<double>(sum - intersection));
            }
            if (overlap > overlapThreshold) {
                groups[k].push_back(scores[index]);
                suppressed = true;
            }
        }
        if (!suppressed) {
            kept.push_back(index);
            groups.push_back({scores[index]});
        }
    }
}
