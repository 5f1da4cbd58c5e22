#pragma once
// Tooltips: one tooltip service per owner window, with tools (windows) that show a tip when
// the cursor rests on them. The text is asked for when the tip is about to show, so it is
// always current; an empty text shows nothing. A click or leaving the tool hides the tip.
// UI thread only; needs the widget application.

#include <memory>
#include <string>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

class TooltipTextSource {
public:
    virtual ~TooltipTextSource() = default;
    virtual std::u16string TooltipText(NativeWindow* tool) = 0;
};

class TooltipService {
public:
    // Tips are at most maxWidth pixels wide (words wrap) and show after the cursor rested
    // on a tool for delayMs milliseconds.
    TooltipService(TooltipTextSource* source, int maxWidth, int delayMs);
    ~TooltipService();
    TooltipService(const TooltipService&) = delete;
    TooltipService& operator=(const TooltipService&) = delete;

    // False when the window is not live or is a tool already.
    bool AddTool(NativeWindow* tool);
    void RemoveTool(NativeWindow* tool);
    bool HasTool(NativeWindow* tool) const;
    // Asks for the shown tip's text again.
    void Update();
    // An inactive service shows no tips (and hides the one shown).
    void Activate(bool active);
    bool IsActive() const;
    bool IsShown() const;
    std::u16string ShownText() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
