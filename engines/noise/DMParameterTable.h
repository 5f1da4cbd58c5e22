#pragma once
// The noise engine's ten parameters. Each is declared once here; the value list, the range
// records the handle reports and the parameter stage all read this table. Keys are the
// engine ids 0 .. 9; step 1 and scale 100 make a value's scaled value the value itself.

#include <array>
#include <cstdint>

class CValueList;

namespace qv::filter::processor::dm {

inline constexpr int32_t kDMParameterCount = 10;

enum DMParameterId : int32_t {
    kLuminanceAdjustment = 0,
    kColorAdjustment = 1,
    kLuminanceReduction = 2,
    kColorReduction = 3,
    kLuminanceDetailProtection = 4,
    kColorDetailProtection = 5,
    kSharpening = 6,
    kContrast = 7,
    kExposure = 8,
    kHighFreqReduction = 9,
};

struct DMParameterDecl {
    int32_t min;
    int32_t max;
    int32_t defaultValue;
};

// clang-format off
inline constexpr std::array<DMParameterDecl, kDMParameterCount> kDMParameters = {{
    {-100, 100,   0},  // 0 luma noise threshold gain
    {-100, 100,   0},  // 1 chroma noise threshold gain
    {   0, 128, 128},  // 2 luma strength
    {   0, 128, 128},  // 3 chroma strength
    {   0, 128,   0},  // 4 luma detail protection
    {   0, 128,   0},  // 5 chroma detail protection
    {   0, 128,   0},  // 6 sharpening
    {   0, 128,   0},  // 7 contrast
    {   0, 128,   0},  // 8 exposure (tone curve)
    {   0, 128, 128},  // 9 high-frequency reduction (luma weights of levels 0 and 1)
}};
// clang-format on

// Replaces every entry of values by the ten definitions, in id order.
void BuildDMParameterTable(CValueList& values);

// The scaled value of id at the default level -1 (its value times step and scale / 100,
// truncated); 0 when the list has no such entry.
int32_t ScaledParameter(const CValueList& values, int32_t id);

}  // namespace qv::filter::processor::dm
