/*
 * Turns the kind and read-only flags into the style of an edit window, and copies the text, cut to
 * fit, into buffers the caller owns. Both buffer copies run through ReadText, so its length limit
 * and terminator hold for them too.
 */
#include "ui/controls/CTextBox.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kAutoHorizontalScroll = 0x0080;

}  // namespace

CTextBox::CTextBox(CGenericContainer* parent, const char16_t* text)
    : CGenericControl(parent, text) {}

const NativeWindowClassInfo* CTextBox::NativeWindowClass() {
    // Password wins over multi-line, which is on by default, so SetPassword alone is enough.
    uint32_t style = password    ? kEditPassword | kAutoHorizontalScroll | kEditWantReturn
                     : multiline ? kEditMultiLine | kEditWantReturn
                                 : kAutoHorizontalScroll | kEditWantReturn;
    if (readOnly)
        style |= kEditReadOnly;
    windowClass.style = style;
    return &windowClass;
}

void CTextBox::ReadText(char16_t* target, int32_t maxCount) {
    if (target == nullptr || maxCount < 1)
        return;
    const std::u16string current =
        HasWindow() ? qv::platform::GetWindowText(GetWindow()) : GetText();
    // One place is kept for the terminator: maxCount 5 copies at most 4 characters.
    const size_t count = std::min(current.size(), static_cast<size_t>(maxCount - 1));
    std::copy_n(current.begin(), count, target);
    target[count] = 0;
}

void CTextBox::SetBuffer(char16_t* target, int32_t size) {
    buffer = target;
    bufferSize = size;
}

void CTextBox::CopyTextToBuffer() {
    if (buffer != nullptr && bufferSize > 0)
        ReadText(buffer, bufferSize);
}

void CTextBox::ReadAllText(char16_t* target, int32_t capacity) {
    ReadText(target, capacity);
}
