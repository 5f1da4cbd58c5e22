#pragma once
// Test fixtures of the control library: a root that stands where a dialog stands (it owns a
// top-level window, hands out child-window ids and keeps the registered controls), an
// application with appearance preferences, controls that count their deletions or ask for
// an owner-drawn window, and a surface that remembers the texts drawn on it.

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/WinControlDC.h"

inline void PrintTo(const UiRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace qv::controls::test {

class TestApplication : public CControlApplication {
public:
    TestApplication(int32_t theme, int32_t brightness, int32_t preview, int32_t thumbnail) {
        Add("prTm", theme);
        Add("prBl", brightness);
        Add("prPb", preview);
        Add("prTb", thumbnail);
    }
    CValueList* GetPreferences() override { return &preferences; }

    CValueList preferences;

private:
    template <size_t N>
    void Add(const char (&key)[N], int32_t value) {
        preferences.entries.emplace_back(qv::FourCC(key), 0, 100, value, 1, 100);
    }
};

// Paints nothing of its own: the background is the dialog's window colour.
class TestRoot : public CGenericContainer {
public:
    explicit TestRoot(CControlApplication* app = nullptr, bool withWindow = false)
        : CGenericContainer(nullptr, nullptr), application(app) {
        if (withWindow) {
            topWindow = qv::platform::CreateTopLevelWindow(nullptr, nullptr, 50, 50, 300, 200);
            AttachWindow(topWindow);
            qv::platform::ShowWindow(topWindow, true);
        }
    }
    ~TestRoot() override {
        registered.clear();
        // The window goes with the root; DestroyNativeWindow of the base does it.
    }

    CControlApplication* GetApplication() override { return application; }
    qv::platform::NativeWindow* GetDialogWindow() override { return topWindow; }
    void RegisterControl(CGenericControl* control) override { registered.push_back(control); }
    void UnregisterControl(CGenericControl* control) override {
        auto found = std::find(registered.begin(), registered.end(), control);
        if (found != registered.end())
            registered.erase(found);
    }
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override {
        return surface.WindowColor(out);
    }

    CControlApplication* application;
    qv::platform::NativeWindow* topWindow = nullptr;
    std::vector<CGenericControl*> registered;
    int32_t nextItemId = 1000;

protected:
    int32_t TakeItemId() override { return nextItemId++; }
};

// Counts its deletions in a shared counter.
class CountedControl : public CGenericControl {
public:
    CountedControl(CGenericContainer* parent, int* deletions, const char16_t* text = nullptr)
        : CGenericControl(parent, text), deletions_(deletions) {}
    ~CountedControl() override { ++*deletions_; }

private:
    int* deletions_;
};

// Asks for an owner-drawn button window and paints itself in one colour.
class WindowedControl : public CGenericControl {
public:
    WindowedControl(CGenericContainer* parent, uint32_t fill = 0x0000FF)
        : CGenericControl(parent, nullptr), color(fill) {}
    const NativeWindowClassInfo* NativeWindowClass() override { return &kOwnerDrawnButtonClass; }
    void Paint(ControlDraw& surface) override {
        UiRect r;
        GetPaintRect(r);
        surface.FillRect(r, color);
        ++paints;
    }
    uint32_t color;
    int paints = 0;
};

// Sets the display scale for one test and restores 1 afterwards.
class ScopedDisplayScale {
public:
    ScopedDisplayScale(float sx, float sy) { SetDisplayScale({sx, sy}); }
    ~ScopedDisplayScale() { SetDisplayScale({1.0f, 1.0f}); }
};

// A surface that remembers the texts it was asked to draw, and draws them.
class TextRecorder : public WinControlDC {
public:
    using WinControlDC::WinControlDC;
    void DrawText(const char16_t* text, int32_t fontKind, const UiRect& rect, uint32_t color,
                  int32_t alignment, bool emphasis, uint32_t emphasisColor, bool wordWrap,
                  int32_t reserved) override {
        texts.emplace_back(text);
        colors.push_back(color);
        WinControlDC::DrawText(text, fontKind, rect, color, alignment, emphasis, emphasisColor,
                               wordWrap, reserved);
    }
    std::vector<std::u16string> texts;
    std::vector<uint32_t> colors;
};

// The device rectangle of a child window relative to its parent's client area.
inline UiRect ChildDeviceRect(CGenericControl& control) {
    qv::platform::NativeWindow* window = control.GetWindow();
    const qv::platform::WindowRect screen = qv::platform::GetWindowScreenRect(window);
    const qv::platform::WindowPoint origin =
        qv::platform::ClientToScreen(qv::platform::ParentWindow(window), {0, 0});
    return {screen.left - origin.x, screen.top - origin.y, screen.right - origin.x,
            screen.bottom - origin.y};
}

}  // namespace qv::controls::test
