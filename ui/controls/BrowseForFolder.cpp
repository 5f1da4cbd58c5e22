/*
 * Opens the platform's folder chooser on behalf of a dialog and reports an empty path as no
 * choice.
 */
#include "ui/controls/BrowseForFolder.h"

#include "platform/ui/DesktopServices.h"
#include "ui/controls/CGenericDialog.h"

std::optional<std::u16string> BrowseForFolder(const std::u16string& initialFolder,
                                              CGenericDialog* owner, const std::u16string& title) {
    const std::u16string caption = title.empty() ? std::u16string() : title + u":";
    std::optional<std::u16string> chosen = qv::platform::ChooseFolder(
        owner != nullptr ? owner->GetDialogWindow() : nullptr, caption, initialFolder);
    // A returned value therefore always holds a non-empty path, and callers need only the one
    // test.
    if (chosen && chosen->empty())
        return std::nullopt;
    return chosen;
}
