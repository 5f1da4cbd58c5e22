#pragma once
// The numeric field of the parameter sliders. It stores no text: it always shows the text
// formatted from its holder's value, right-aligned. While its owner has the keyboard focus
// it is an editable field with a blinking caret, a selection, digits, sign keys, Delete,
// Backspace, navigation and the clipboard keys Ctrl+C, Ctrl+X and Ctrl+V; every edit is
// parsed back into a number at once and applied only when it lies within the holder's
// range, so an edit outside the range leaves the shown text as it was. All edit boxes share
// one caret-blink timer, which lives while any box does.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/CTimer.h"
#include "ui/controls/CValueComponent.h"

class CValueEditBox : public CValueComponent {
public:
    // The longest text an edit may make, and the blink period.
    static constexpr int32_t kMaxEditLength = 20;
    static constexpr int32_t kBlinkMilliseconds = 500;

    CValueEditBox(CGenericControl* owner, CValueHolder* holder);
    ~CValueEditBox() override;

    void Paint(ControlDraw& draw) override;
    void OnLButtonUp(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    // The I-beam over the box while its owner is enabled and focused.
    bool OnSetCursor(UiPoint point) override;
    // True for every key the box uses (also when the edit was refused).
    bool OnKeyDown(int32_t key) override;

    // While not edited, the value 0 shows as "Auto".
    virtual bool ShowsAuto() { return showsAuto; }
    virtual void SetShowsAuto(bool value) { showsAuto = value; }
    // The value's text by the holder's kind: kinds 0 and 1 the number, kinds 2 and 3 with a
    // plus sign before numbers of 1 and more, other kinds empty; at most size - 1
    // characters.
    virtual std::u16string FormatValue(size_t size);
    // The caret index for a point's x, from the character positions of the last paint.
    virtual int32_t CharIndexAt(int32_t x);

    int32_t GetCaret() const { return caret; }
    int32_t GetAnchor() const { return anchor; }
    bool IsCaretVisible() const { return caretVisible; }
    // The blink tick of the shared timer.
    void Blink();

private:
    bool HasSelection(int32_t length) const;
    // Removes the selection from the text, puts the caret at its start and drops the anchor.
    void DeleteSelection(std::u16string& text);
    // Fills the character positions of the text in the shrunk rectangle.
    void MeasurePositions(ControlDraw& draw, const std::u16string& text, const UiRect& r);
    bool IsEditing();

    bool showsAuto = false;
    int32_t caret = 0;
    int32_t anchor = -1;
    std::vector<int32_t> positions;
    bool caretVisible = true;
    bool selecting = false;
};

// The caret blink of every live edit box: the first box made starts it, the last one
// destroyed deletes it.
class CValueEditBoxTimer : public qv::util::CTimer {
public:
    // The one instance, null while no edit box lives.
    static CValueEditBoxTimer* Instance();
    static void Add(CValueEditBox* box);
    static void Remove(CValueEditBox* box);

    // Every box whose owner is enabled and focused toggles its caret.
    void OnTimer() override;

private:
    std::set<CValueEditBox*> boxes;
};
