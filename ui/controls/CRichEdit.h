#pragma once
// A read-only rich text view showing an "RTF" resource of the module, by name. A name given
// before the window exists is shown as soon as it does.

#include <cstdint>
#include <string>

#include "ui/controls/CGenericControl.h"

class CRichEdit : public CGenericControl {
public:
    CRichEdit(CGenericContainer* parent, const char16_t* text);
    ~CRichEdit() override;

    const NativeWindowClassInfo* NativeWindowClass() override;
    void CreateNativeWindow() override;
    bool IsOwnerDrawn() override { return false; }

    // Shows the named resource; a missing or empty resource leaves the view empty.
    void LoadRtfResource(const char* name);

    // How many rich text views are alive.
    static int32_t LiveCount();

private:
    std::string rtfName;
};
