#pragma once
// The process-wide layout variant (0, 1 or 2) that some dialogs read to widen captions for
// longer texts; 0 until a program sets another. Any thread.

#include <cstdint>

int32_t GetLayoutVariant();
// Values outside 0..2 are taken as 0.
void SetLayoutVariant(int32_t variant);
