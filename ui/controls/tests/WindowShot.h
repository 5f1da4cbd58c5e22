#pragma once
// What the window tests take of a window: the control repainted at once, the loop pumped
// briefly so the window shows it, and the window's picture, kept as NAME.png in
// $QV_SCREENSHOT_DIR when that is set.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "ui/controls/CGenericControl.h"

namespace qv::controls::test {

inline std::unique_ptr<qv::platform::Canvas> WindowShot(CGenericControl& control,
                                                        qv::platform::NativeWindow* window,
                                                        const std::string& name) {
    control.Redraw(true, false);
    qv::platform::test::PumpFor(std::chrono::milliseconds(50));
    auto picture = qv::platform::RenderWindow(window);
    EXPECT_NE(picture, nullptr);
    if (picture != nullptr)
        if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
            picture->SavePng(std::string(dir) + "/" + name + ".png");
    return picture;
}

}  // namespace qv::controls::test
