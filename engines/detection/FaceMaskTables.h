#pragma once
// Which network classes make which mask. The face-features network labels pixels with
// classes 0 to 10 (0 background, 1 upper lip, 2 eyes, 3 nose, 4 face skin, 5 eyebrows,
// 6 inner mouth, 7 ears, 8 lower lip, 9 neck, 10 hair), so masks 11 and 12 stay empty and
// classes 0 and 5 belong to no mask. The person network labels 0 background, 1 body skin,
// 2 hair, 3 person; class 3 belongs to no mask.

#include <array>
#include <cstdint>

struct FaceMaskDefinition {
    int32_t id;
    uint8_t cropped;  // 1: the mask covers the face's region; 0: the whole detection image
    uint8_t classCount;
    std::array<uint8_t, 6> classes;  // the classes the mask unites, classCount of them

    constexpr bool HasClass(int label) const {
        for (int i = 0; i < classCount; ++i) {
            if (classes[i] == label) {
                return true;
            }
        }
        return false;
    }
};

// In ascending mask id.
inline constexpr std::array<FaceMaskDefinition, 11> FaceMaskTable = {{
    {1, 1, 2, {4, 3}},
    {2, 0, 5, {4, 1, 8, 3, 7}},
    {3, 1, 6, {4, 2, 6, 1, 3, 8}},
    {4, 1, 1, {3}},
    {5, 0, 3, {3, 1, 8}},
    {6, 1, 1, {2}},
    {7, 0, 1, {2}},
    {8, 1, 4, {6, 1, 8, 7}},
    {9, 0, 3, {6, 1, 8}},
    {11, 1, 1, {11}},
    {12, 1, 1, {11}},
}};

struct PersonMaskDefinition {
    int32_t id;
    uint8_t personClass;
};

// In ascending mask id. Person masks always cover the whole detection image.
inline constexpr std::array<PersonMaskDefinition, 4> PersonMaskTable = {{
    {10, 2},
    {13, 0},
    {14, 1},
    {15, 1},
}};
