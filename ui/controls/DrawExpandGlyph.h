#pragma once
// The expand arrow of tree items and collapsible groups: a filled, outlined triangle around
// the rectangle's centre, pointing down when expanded and right when collapsed.

#include <cstdint>

#include "ui/controls/UiGeometry.h"

class ControlDraw;

void DrawExpandGlyph(ControlDraw& draw, const UiRect& rect, bool expanded, uint32_t color);
