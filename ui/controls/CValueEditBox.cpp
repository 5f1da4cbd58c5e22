/*
 * Edits the number in the bound value holder as right-aligned text with a caret, a selection and a
 * blink timer shared by the boxes. No text is kept: OnKeyDown formats the current value, changes
 * that string, parses it and stores the result only when it lies within the holder's limits. The
 * caret and anchor are character indexes into the formatted text. Paint, while editing, records
 * the x position where each character starts, and the mouse methods use these to turn a point into
 * a caret index, so a click relies on an earlier paint.
 */
#include "ui/controls/CValueEditBox.h"

#include <algorithm>
#include <memory>

#include "foundation/TextHelpers.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/ValueText.h"
#include "ui/controls/WinControlDC.h"

namespace {

namespace keys = qv::platform;

std::unique_ptr<CValueEditBoxTimer>& TimerInstance() {
    static std::unique_ptr<CValueEditBoxTimer> timer;
    return timer;
}

// The digit a key types ('0'-'9' and the keypad's), -1 for other keys.
int DigitOfKey(int32_t key) {
    if (key >= '0' && key <= '9')
        return key - '0';
    if (key >= keys::kKeyNumpad0 && key <= keys::kKeyNumpad0 + 9)
        return key - keys::kKeyNumpad0;
    return -1;
}

int64_t Magnitude(int64_t v) {
    return v < 0 ? -v : v;  // parsed numbers saturate at the 64-bit maximum
}

}  // namespace

CValueEditBoxTimer* CValueEditBoxTimer::Instance() {
    return TimerInstance().get();
}

// The first box creates and starts the shared timer and removing the last one destroys it, so it
// runs only while boxes exist.
void CValueEditBoxTimer::Add(CValueEditBox* box) {
    std::unique_ptr<CValueEditBoxTimer>& timer = TimerInstance();
    if (!timer) {
        timer = std::make_unique<CValueEditBoxTimer>();
        timer->Start(CValueEditBox::kBlinkMilliseconds);
    }
    timer->boxes.insert(box);
}

void CValueEditBoxTimer::Remove(CValueEditBox* box) {
    std::unique_ptr<CValueEditBoxTimer>& timer = TimerInstance();
    if (!timer)
        return;
    timer->boxes.erase(box);
    if (timer->boxes.empty())
        timer.reset();
}

void CValueEditBoxTimer::OnTimer() {
    // A box's owner may repaint; copy the set so the walk survives boxes coming and going.
    const std::set<CValueEditBox*> live = boxes;
    for (CValueEditBox* box : live)
        if (boxes.count(box))
            box->Blink();
}

CValueEditBox::CValueEditBox(CGenericControl* owner, CValueHolder* holder)
    : CValueComponent(owner, holder) {
    CValueEditBoxTimer::Add(this);
}

CValueEditBox::~CValueEditBox() {
    CValueEditBoxTimer::Remove(this);
}

bool CValueEditBox::IsEditing() {
    return owner && owner->IsEnabled() && owner->HasFocus();
}

void CValueEditBox::Blink() {
    if (!IsEditing())
        return;
    caretVisible = !caretVisible;
    owner->Redraw(true, false);
}

// The size counts a closing terminator, so at most size - 1 characters come back and 25 allows 24.
// Kinds 2 and 3 put a plus before values from 1 up, giving "+5" but "0"; a kind outside 0 to 3
// gives empty text.
std::u16string CValueEditBox::FormatValue(size_t size) {
    const int32_t v = GetValue();
    const int32_t kind = holder ? holder->GetKind() : 0;
    std::u16string text;
    if (kind == 0 || kind == 1)
        text = DecimalText(v);
    else if (kind == 2 || kind == 3)
        text = (v >= 1 ? u"+" : u"") + DecimalText(v);
    if (size == 0)
        return {};
    if (text.size() > size - 1)
        text.resize(size - 1);
    return text;
}

// Returns the index after the character under x. With "123" measured at 76, 84, 92 and right edge
// 100, x = 85 lies in the second character and gives 2, x = 70 gives 0 and x = 120 gives 3. Too
// few positions for the present text, as before the first editing paint, also give 0.
int32_t CValueEditBox::CharIndexAt(int32_t x) {
    const int32_t n = static_cast<int32_t>(FormatValue(kMaxEditLength).size());
    if (n == 0 || positions.size() < static_cast<size_t>(n) + 1 || x < positions[0])
        return 0;
    for (int32_t i = 0; i < n; ++i)
        if (i == n - 1 || (positions[i] <= x && x < positions[i + 1]))
            return i + 1;
    return n;
}

void CValueEditBox::OnLButtonDown(UiPoint point) {
    caret = CharIndexAt(point.x);
    anchor = -1;
    caretVisible = true;
    selecting = true;
}

void CValueEditBox::OnMouseDrag(UiPoint point) {
    if (!selecting)
        return;
    const int32_t old = caret;
    caret = CharIndexAt(point.x);
    // An anchor of -1 means no selection. A press at 2 dragged to 4 sets the anchor to 2, and
    // dragging back to 2 clears it again.
    if (anchor == -1 && caret != old)
        anchor = old;
    if (caret == anchor)
        anchor = -1;
    caretVisible = true;
}

void CValueEditBox::OnLButtonUp(UiPoint) {
    selecting = false;
}

bool CValueEditBox::OnSetCursor(UiPoint point) {
    if (!owner || !HitTest(point) || !owner->IsEnabled() || !owner->HasFocus())
        return false;
    owner->SetTextCursor();
    return true;
}

// The caret may lie past the end when the value got shorter since it was set, so it is clamped
// first: caret 3 in a text of length 1 counts as 1. An anchor equal to the clamped caret selects
// nothing, which Shift with the arrow keys can produce.
bool CValueEditBox::HasSelection(int32_t length) const {
    return anchor >= 0 && anchor <= length && anchor != std::min(caret, length);
}

// Needs HasSelection to be true for this text; otherwise an anchor of -1 would reach erase as a
// start position.
void CValueEditBox::DeleteSelection(std::u16string& text) {
    const int32_t n = static_cast<int32_t>(text.size());
    const int32_t from = std::min(anchor, std::min(caret, n));
    const int32_t to = std::max(anchor, std::min(caret, n));
    text.erase(from, to - from);
    caret = from;
    anchor = -1;
}

bool CValueEditBox::OnKeyDown(int32_t key) {
    std::u16string text = FormatValue(kMaxEditLength);
    const int32_t n = static_cast<int32_t>(text.size());
    const int64_t v = ParseLeadingNumber(text);
    const bool shift = IsShiftKeyDown();
    const bool control = IsControlKeyDown();
    const int digit = DigitOfKey(key);
    if (key == keys::kKeyHome || key == keys::kKeyEnd || key == keys::kKeyLeft ||
        key == keys::kKeyRight) {
        // Shift drops the anchor at the caret before the first move and keeps it afterwards:
        // Shift+Left from 3 gives anchor 3 and caret 2. Without Shift the selection ends.
        if (!shift || anchor == -1)
            anchor = shift ? caret : -1;
        if (key == keys::kKeyHome)
            caret = 0;
        else if (key == keys::kKeyEnd)
            caret = n;
        else if (key == keys::kKeyLeft && caret > 0)
            --caret;
        else if (key == keys::kKeyRight && caret < n)
            ++caret;
        caretVisible = true;
        return true;
    }
    const int32_t caretBefore = caret;
    const int32_t anchorBefore = anchor;
    int64_t result = v;
    if (key == keys::kKeyAdd || (key == keys::kKeyPlus && shift)) {
        result = Magnitude(v);
    } else if (key == keys::kKeySubtract || (key == keys::kKeyMinus && !shift)) {
        result = -Magnitude(v);
    } else if (key == keys::kKeyDelete || key == keys::kKeyBackspace) {
        if (HasSelection(n)) {
            DeleteSelection(text);
        } else {
            // Backspace takes the character before the caret, Delete the one after it. In "123"
            // with the caret at 3 these are index 2 and index 3; the latter is past the end, so
            // the key is consumed without a change.
            const int32_t at = std::min(caret, n) - (key == keys::kKeyBackspace ? 1 : 0);
            if (at < 0 || at >= n)
                return true;
            text.erase(at, 1);
            if (key == keys::kKeyBackspace)
                caret = at;
        }
        result = ParseLeadingNumber(text);
    } else if (digit >= 0) {
        if (HasSelection(n))
            DeleteSelection(text);
        if (text.size() < static_cast<size_t>(kMaxEditLength)) {
            const size_t at = std::min<size_t>(caret, text.size());
            text.insert(at, 1, static_cast<char16_t>(u'0' + digit));
            caret = static_cast<int32_t>(at) + 1;
            // Typing over a selection in a short number keeps the number's length.
            if (anchorBefore > 0 && (n == 2 || n == 3) && text.size() > static_cast<size_t>(n))
                text.resize(n);
            result = ParseLeadingNumber(text);
        }
    } else if (control && (key == 'C' || key == 'X')) {
        if (HasSelection(n)) {
            const int32_t from = std::min(anchor, std::min(caret, n));
            const int32_t to = std::max(anchor, std::min(caret, n));
            // Cutting removes the text only after the clipboard call has succeeded, so a failed
            // copy loses nothing.
            if (SetClipboardText(text.substr(from, to - from)) && key == 'X')
                DeleteSelection(text);
        }
        result = ParseLeadingNumber(text);
    } else if (control && key == 'V') {
        const std::u16string pasted = GetClipboardText();
        // The length test also counts a selection that is about to be replaced.
        if (text.size() + pasted.size() < static_cast<size_t>(kMaxEditLength) + 1) {
            if (HasSelection(n))
                DeleteSelection(text);
            const size_t at = std::min<size_t>(caret, text.size());
            text.insert(at, pasted);
            caret = static_cast<int32_t>(at + pasted.size());
            result = ParseLeadingNumber(text);
        }
    } else {
        return false;
    }
    // An out-of-range number is refused whole: with limits 0 to 100, typing 3 after 50 gives 503,
    // the holder keeps 50 and the caret goes back to 2. The test also guarantees that the cast to
    // 32 bits loses nothing.
    if (HolderMin() <= result && result <= HolderMax()) {
        SetValue(static_cast<int32_t>(result));
        caretVisible = true;
    } else {
        caret = caretBefore;
    }
    return true;
}

void CValueEditBox::MeasurePositions(ControlDraw& draw, const std::u16string& text,
                                     const UiRect& r) {
    const size_t n = text.size();
    positions.assign(n + 1 + 5, r.right);
    auto* surface = dynamic_cast<WinControlDC*>(&draw);
    if (!surface)
        return;
    const int32_t fontKind = GetFontKind();
    int32_t zeroWidth = 0, height = 0;
    surface->MeasureString(u"0", fontKind, zeroWidth, height, false);
    // Each position is measured from the right edge over the rest of the text; the trailing
    // 0 keeps the measure from losing a final character's side bearing.
    for (size_t i = 0; i < n; ++i) {
        // For "123" in digits 8 wide with the right edge at 100, i = 1 measures "230" as 24, takes
        // off 8 and gives 84.
        const std::u16string rest = text.substr(i) + u"0";
        int32_t width = 0;
        surface->MeasureString(rest.c_str(), fontKind, width, height, false);
        positions[i] = r.right - (width - zeroWidth);
    }
}

void CValueEditBox::Paint(ControlDraw& draw) {
    if (!owner)
        return;
    draw.BeginDraw();
    std::u16string text = FormatValue(25);
    UiRect r;
    GetWindowRect(r);
    uint32_t background;
    const uint32_t* bg = owner->GetBackgroundColor(background, draw);
    draw.FillRect(r, *bg);
    uint32_t color;
    const int32_t fontKind = GetFontKind();
    if (IsEditing()) {
        draw.FillRect(r, *draw.BrightTextColor(color));
        draw.DrawButtonFrame(r, true, false, bg);
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        draw.DrawText(text.c_str(), fontKind, r, *draw.DefaultColor(color), 2, false, 0, false, 0);
        // Must come before the selection and caret are drawn, as both index positions, and must
        // use the same inset rectangle as the text.
        MeasurePositions(draw, text, r);
        const int32_t n = static_cast<int32_t>(text.size());
        if (HasSelection(n)) {
            const int32_t from = std::min(anchor, std::min(caret, n));
            const int32_t to = std::max(anchor, std::min(caret, n));
            const UiRect selected{positions[from], r.top, positions[to], r.bottom};
            draw.FillRect(selected, *draw.ThemeColor10(color));
            draw.DrawText(text.substr(from, to - from).c_str(), fontKind, selected,
                          *draw.BrightTextColor(color), 0, false, 0, false, 0);
        }
        if (caretVisible) {
            const int32_t x = positions[std::min(caret, n)] - 1;
            draw.DrawLine({x, r.top}, {x, r.bottom - 1}, *draw.DefaultColor(color));
        }
    } else {
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        const bool hot = owner->IsHighlighted();
        draw.TextColor(color);
        if (hot)
            draw.LightenColor(color, color);
        // Only this idle display replaces 0; while editing, the number itself is shown.
        if (showsAuto && GetValue() == 0)
            text = u"Auto";
        if (!owner->IsEnabled())
            draw.DisabledTextColor(color);
        draw.DrawText(text.c_str(), fontKind, r, color, 2, false, 0, false, 0);
        if (owner->IsEnabled() && hot) {
            uint32_t frame;
            draw.DrawRect({r.left - 2, r.top - 1, r.right + 2, r.bottom + 1},
                          *draw.DarkenColor(frame, *bg));
        }
    }
    draw.EndDraw();
}
