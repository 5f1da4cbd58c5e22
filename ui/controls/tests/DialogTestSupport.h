#pragma once
// Dialogs for the tests: controls that log what reaches them, and a dialog made of them
// that logs its own keys, codes and endings.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/loop/UiLoop.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {

using Log = std::vector<std::string>;

inline bool Has(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A windowed control that takes the mouse and the Tab key and logs its input.
class LoggingControl : public CGenericControl {
public:
    LoggingControl(CGenericContainer* parent, std::string name, Log* log)
        : CGenericControl(parent, nullptr), name_(std::move(name)), log_(log) {}
    const NativeWindowClassInfo* NativeWindowClass() override { return &kOwnerDrawnButtonClass; }
    bool IsMouseTarget() override { return true; }
    bool IsTabStop() override { return tabStop; }
    bool IsValueBound() override { return valueBound; }
    void OnMouseMove(UiPoint p) override { Add("move", p); }
    void OnMouseDrag(UiPoint p) override { Add("drag", p); }
    void OnLButtonDown(UiPoint p) override { Add("down", p); }
    void OnLButtonUp(UiPoint p) override { Add("up", p); }
    void OnRButtonUp(UiPoint p) override { Add("rup", p); }
    void OnMouseWheel(UiPoint, int32_t notches) override {
        log_->push_back(name_ + " wheel " + std::to_string(notches));
    }
    void OnMouseEnter() override { log_->push_back(name_ + " enter"); }
    void OnMouseLeave() override { log_->push_back(name_ + " leave"); }
    bool OnKeyDown(int32_t key) override {
        log_->push_back(name_ + " key " + std::to_string(key));
        return takesKeys;
    }
    void OnFocusChanged(bool gained) override {
        log_->push_back(name_ + (gained ? " focus" : " blur"));
    }

    bool tabStop = true;
    bool valueBound = false;
    bool takesKeys = false;

private:
    void Add(const char* what, UiPoint p) {
        log_->push_back(name_ + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    std::string name_;
    Log* log_;
};

// Controls a, b and c side by side, 20 x 20 each at x = 10, 40 and 70.
class TestDialog : public CGenericDialog {
public:
    explicit TestDialog(Log* log, CControlApplication* app = nullptr)
        : CGenericDialog(app), log_(log) {}

    void CreateControls() override {
        for (const char* name : {"a", "b", "c"}) {
            auto* control = static_cast<LoggingControl*>(
                AddChildOrDelete(new LoggingControl(this, name, log_)));
            controls.push_back(control);
        }
        for (const auto& extra : extraControls)
            extra(*this);
    }
    void OnUserMessage(int32_t code) override {
        log_->push_back("code " + std::to_string(code));
        if (onCode)
            onCode(code);
    }
    bool OnKeyDown(int32_t key) override {
        log_->push_back("dialog key " + std::to_string(key));
        return false;
    }
    bool OnAccelerator(bool, bool, bool, int32_t key) override {
        log_->push_back("accelerator " + std::to_string(key));
        return false;
    }
    bool CanCancel(bool fromClose) override {
        log_->push_back(fromClose ? "cancel? close" : "cancel?");
        return allowCancel && CGenericDialog::CanCancel(fromClose);
    }
    bool CanOK() override {
        log_->push_back("ok?");
        return CGenericDialog::CanOK();
    }
    void OnEndOK() override { log_->push_back("end ok"); }
    void OnEndCancel() override { log_->push_back("end cancel"); }

    // Places the controls once the window exists.
    void Place() {
        int x = 10;
        for (LoggingControl* control : controls) {
            control->SetRect({x, 10, x + 20, 30});
            x += 30;
        }
    }
    void SetModeless(bool value) { modeless = value; }

    std::vector<LoggingControl*> controls;
    std::vector<std::function<void(TestDialog&)>> extraControls;
    std::function<void(int32_t)> onCode;
    bool allowCancel = true;

private:
    Log* log_;
};

// Runs the work once, after the given time, on the UI thread (inside whatever loop runs).
inline void After(int32_t milliseconds, std::function<void()> work) {
    static std::map<int32_t, std::function<void()>> pending;
    const int32_t id = qv::platform::StartUiTimer(milliseconds, [](int32_t timer) {
        qv::platform::KillUiTimer(timer);
        auto found = pending.find(timer);
        if (found == pending.end())
            return;
        std::function<void()> run = std::move(found->second);
        pending.erase(found);
        run();
    });
    pending[id] = std::move(work);
}

// Routes every waiting message as the modal loop of the dialog would.
inline void RouteWaiting(CGenericDialog& modal) {
    qv::platform::WindowMessage message;
    while (qv::platform::PeekWindowMessage(message))
        CGenericDialog::RouteMessage(modal, message);
}

// Lets Qt settle and drops the messages that made.
inline void DropWaiting() {
    qv::platform::WindowMessage message;
    for (int i = 0; i < 3; ++i) {
        qv::platform::ProcessWaitingEvents();
        while (qv::platform::PeekWindowMessage(message)) {
        }
    }
}

}  // namespace qv::controls::test
