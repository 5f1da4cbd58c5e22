#pragma once
// The folder chooser of the preferences: the title followed by ":" (no title when empty),
// owned by the owner dialog's window, starting at the initial folder when one is given.
// Nothing when the user cancels or picks no folder.

#include <optional>
#include <string>

class CGenericDialog;

std::optional<std::u16string> BrowseForFolder(const std::u16string& initialFolder,
                                              CGenericDialog* owner, const std::u16string& title);
