#pragma once
// Window tests that drive windows made by another copy of this layer in the same process (a
// plug-in loaded by a test host links its own): such windows are not among this copy's live
// windows, so they are found through the toolkit by their title, which for a control of ours is
// its text.

#include <string_view>

namespace qv::platform::test {

// Whether a shown window of the process, laid out at a size, has the title.
bool IsWindowTitledShown(std::u16string_view title);
// Clicks the left button in the middle of a shown window of the process titled title, as the
// display delivers a click; false when no such window shows.
bool ClickShownWindowTitled(std::u16string_view title);

}  // namespace qv::platform::test
