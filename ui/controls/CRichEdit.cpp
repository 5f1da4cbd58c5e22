/*
 * Keeps the name of an RTF resource and fills the native rich edit window from it, at once if the
 * window exists and otherwise right after its creation, and counts the live instances.
 */
#include "ui/controls/CRichEdit.h"

#include "platform/resources/ResourceModule.h"
#include "platform/ui/NativeControls.h"
#include "platform/ui/RtfReader.h"
#include "ui/controls/ModuleInstance.h"

namespace {

int32_t gLiveRichEdits = 0;

// The text's indent of 128 twips (1/1440 inch) on each side in pixels at 96 dots per inch,
// and its zoom of 3/4.
constexpr int kIndentPixels = 128 * 96 / 1440;
constexpr double kZoom = 3.0 / 4.0;

}  // namespace

CRichEdit::CRichEdit(CGenericContainer* parent, const char16_t* text)
    : CGenericControl(parent, text) {
    ++gLiveRichEdits;
}

CRichEdit::~CRichEdit() {
    --gLiveRichEdits;
}

int32_t CRichEdit::LiveCount() {
    return gLiveRichEdits;
}

const NativeWindowClassInfo* CRichEdit::NativeWindowClass() {
    return &kRichEditClass;
}

void CRichEdit::CreateNativeWindow() {
    CGenericControl::CreateNativeWindow();
    if (!rtfName.empty())
        LoadRtfResource(rtfName.c_str());
}

void CRichEdit::LoadRtfResource(const char* name) {
    if (name == nullptr)
        return;
    // Stored before the window test, because CreateNativeWindow loads from this name later.
    rtfName = name;
    if (!HasWindow())
        return;
    const auto bytes = qv::platform::FindResource(GetModuleInstance(), "RTF", rtfName);
    if (bytes.empty())
        return;
    // The indent passed here is 8 pixels: 12288 / 1440 is about 8.5, and integer division drops
    // the fraction.
    qv::platform::SetRichText(GetWindow(), qv::platform::ReadRtf(bytes), {kIndentPixels, kZoom});
}
