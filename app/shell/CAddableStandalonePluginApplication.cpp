#include "app/shell/CAddableStandalonePluginApplication.h"

CAddableStandalonePluginApplication::CAddableStandalonePluginApplication(
    const ProductInfo& product, qv::filter::KernelRegistrar kernels, CStandaloneImageList* images,
    int32_t presetId, bool noUI, HandOverIntake* intake)
    : CStandalonePluginApplication(product, kernels, images, presetId, noUI), intake(intake) {
    if (intake) {
        intake->SetListener([this] { OnImagesAdded(); });
    }
}

CAddableStandalonePluginApplication::~CAddableStandalonePluginApplication() {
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
