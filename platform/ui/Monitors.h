#pragma once
// The display monitors: each is a screen with its rectangle and work area (the rectangle
// less panels and docks), in device pixels on the virtual desktop. Monitors are numbered
// from 0 in the order the system lists them; kNoMonitor stands for none. UI thread only.

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

using MonitorId = int;
inline constexpr MonitorId kNoMonitor = -1;

int MonitorCount();
// The monitor whose rectangle holds the point (edges included), else the nearest one;
// kNoMonitor when there are no monitors.
MonitorId MonitorFromPoint(WindowPoint point);
// Empty rectangles for kNoMonitor or a number past the last monitor.
WindowRect MonitorRect(MonitorId monitor);
WindowRect MonitorWorkArea(MonitorId monitor);

}  // namespace qv::platform
