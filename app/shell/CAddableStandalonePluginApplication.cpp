/*
 * Connects an intake, which reports new images from its own thread, to the window on the UI
 * thread: the constructor registers a listener, each notice is posted to the UI loop, and the
 * destructor removes the listener.
 */
#include "app/shell/CAddableStandalonePluginApplication.h"

#include "app/shell/CGenericFilterMob.h"
#include "platform/loop/UiLoop.h"

CAddableStandalonePluginApplication::CAddableStandalonePluginApplication(
    const ProductInfo& product, qv::filter::KernelRegistrar kernels, CStandaloneImageList* images,
    int32_t presetId, bool noUI, HandOverIntake* intake)
    : CStandalonePluginApplication(product, kernels, images, presetId, noUI), intake(intake) {
    if (intake) {
        intake->SetListener([this] { OnImagesAdded(); });
    }
}

CAddableStandalonePluginApplication::~CAddableStandalonePluginApplication() {
    *alive = false;
    if (intake) {
        intake->SetListener(nullptr);
    }
}

void CAddableStandalonePluginApplication::BeforeMainDialog() {
    CreateImageEntries();
}

void CAddableStandalonePluginApplication::CloseImageIntake() {
    if (intake) {
        intake->Stop();
    }
}

void CAddableStandalonePluginApplication::OnImagesAdded() {
    qv::platform::PostToUiThread([this, alive = alive] {
        // The flag is captured by value, so it outlives this object; it must be tested before a
        // member is touched, because a queued notice can run after the destructor.
        if (!*alive) {
            return;
        }
        if (auto* window = dynamic_cast<CGenericFilterMob*>(GetCurrentWindow())) {
            window->OnImagesAdded();
        }
    });
}
