#pragma once
// Greedy suppression of overlapping face boxes that remembers what each kept box
// suppressed, so the confidence of a box can count its neighbours.

#include <cstdint>
#include <vector>

struct FaceBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Visits the boxes by score, highest first (equal scores in input order). A box whose
// intersection over union with a kept box is above the threshold joins the first such kept
// box's group; any other box is kept with a group of its own score. kept receives indices
// into boxes; groups[i] starts with the own score of box kept[i]. Does nothing (outputs
// untouched) when boxes and scores differ in number.
void SuppressOverlaps(const std::vector<FaceBox>& boxes, const std::vector<float>& scores,
                      float overlapThreshold, std::vector<int32_t>& kept,
                      std::vector<std::vector<float>>& groups);
