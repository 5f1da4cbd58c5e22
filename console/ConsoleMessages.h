#pragma once
// The console's messages: a message box captioned "Qorvane Plugin Console" with the
// information icon, owned by the active window. Where no window can be shown (a host
// without a display) the message goes to the standard error stream instead, so that a
// played action never waits for a user who cannot see it. Host thread only.

#include <string_view>

namespace qv::console {

inline constexpr std::u16string_view kConsoleCaption = u"Qorvane Plugin Console";

void ShowConsoleMessage(std::u16string_view text);
// A Yes/No question (question icon); true for Yes. Without windows the answer is No.
bool AskConsoleQuestion(std::u16string_view text);

}  // namespace qv::console
