#pragma once
// Whether keys are held down now (virtual-key numbers).

#include <cstdint>

bool IsAltKeyDown();
bool IsControlKeyDown();
bool IsShiftKeyDown();
bool IsKeyDown(int32_t key);
