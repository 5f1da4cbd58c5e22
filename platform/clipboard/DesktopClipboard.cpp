#include "platform/clipboard/Clipboard.h"
#include "platform/services/ClipboardService.h"

namespace qv::platform {

namespace {

// The desktop clipboard as the service the headless core reaches it through.
class DesktopClipboard final : public ClipboardService {
public:
    std::u16string ReadText() override { return ReadClipboardText(); }
    bool WriteText(std::u16string_view text) override { return WriteClipboardText(text); }
};

}  // namespace

void UseDesktopClipboard() {
    static DesktopClipboard clipboard;
    SetClipboardService(&clipboard);
}

}  // namespace qv::platform
