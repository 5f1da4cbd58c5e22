#pragma once
// How large a picture (or a face) is, as the portrait filter's size factor: 10 at a long
// side of 1500 pixels, 75 at 4000, growing by 65 per 2500 pixels.

#include <cstdint>

// f = (max(width << shift, height << shift) - 1500) x 65 / 2500 + 10 in single precision;
// with clamp limited to 10..100, without it raised to at least 5; truncated toward zero.
// shift is 0 or 1 in every caller (1 measures a half-size image at full size); values
// outside 0..31 count as the nearest of them, and a result beyond the 32-bit range as its
// largest value.
int32_t SizeFactorFromImageSize(int32_t width, int32_t height, int32_t shift, bool clamp);
