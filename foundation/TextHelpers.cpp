/*
 * Wraps the platform's text conversion, GUID and clipboard services. Texts passing through the
 * conversions and the clipboard are cut at their first NUL, in both directions.
 */
#include "foundation/TextHelpers.h"

#include <fmt/format.h>

#include "platform/services/ClipboardService.h"
#include "platform/text/GuidText.h"
#include "platform/text/TextConversion.h"

namespace {

template <typename Char>
std::basic_string_view<Char> UpToFirstNul(std::basic_string_view<Char> text) {
    // Without a NUL, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find(Char(0)));
}

}  // namespace

std::string WideToAnsi(std::u16string_view text) {
    return qv::platform::Utf16ToUtf8(UpToFirstNul(text));
}

std::u16string AnsiToWide(std::string_view text) {
    return qv::platform::Utf8ToUtf16(UpToFirstNul(text));
}

std::string NewGuidText(bool stripDashes) {
    std::string text = qv::platform::NewGuidText();
    if (stripDashes)
        std::erase(text, '-');
    return text;
}

std::u16string GetClipboardText() {
    qv::platform::ClipboardService* clipboard = qv::platform::GetClipboardService();
    if (clipboard == nullptr)
        return {};
    std::u16string text = clipboard->ReadText();
    // The character type is spelled out because it cannot be deduced from a string. The result is
    // a copy, since the view refers to the local text.
    return std::u16string(UpToFirstNul<char16_t>(text));
}

bool SetClipboardText(std::u16string_view text) {
    qv::platform::ClipboardService* clipboard = qv::platform::GetClipboardService();
    return clipboard != nullptr && clipboard->WriteText(UpToFirstNul(text));
}

void AppendCentredNumber(std::u16string& text, int32_t value, int32_t width) {
    // For example, 42 in width 5 becomes one space, the digits and two spaces.
    std::string digits =
        width != 0 ? fmt::format("{:^{}}", value, width) : fmt::format("{}", value);
    text += AnsiToWide(digits);
}
