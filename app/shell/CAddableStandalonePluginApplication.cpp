#include "app/shell/CAddableStandalonePluginApplication.h"

CAddableStandalonePluginApplication::CAddableStandalonePluginApplication(
    const ProductInfo& product, qv::filter::KernelRegistrar kernels, CStandaloneImageList* images,
    int32_t presetId, bool noUI, qv::platform::InstanceLock* lock, std::filesystem::path socketPath)
    : CStandalonePluginApplication(product, kernels, images, presetId, noUI),
      lock(lock),
      socketPath(std::move(socketPath)) {}

CAddableStandalonePluginApplication::~CAddableStandalonePluginApplication() {
    server.Stop();
    ReleaseLock();
}

void CAddableStandalonePluginApplication::ReleaseLock() {
    if (!released && lock) {
        lock->Release();
    }
    released = true;
}

void CAddableStandalonePluginApplication::BeforeMainDialog() {
    // A server that cannot start leaves later starts to open their own program.
    server.Start(socketPath,
                 [this](std::vector<std::u16string> paths) { AddIncomingImages(paths); });
    ReleaseLock();
    CreateImageEntries();
}

void CAddableStandalonePluginApplication::AfterMainDialog() {
    server.Stop();
}

bool CAddableStandalonePluginApplication::RunFinal() {
    ReleaseLock();
    return CStandalonePluginApplication::RunFinal();
}

void CAddableStandalonePluginApplication::AddIncomingImages(
    const std::vector<std::u16string>& paths) {
    images->AppendNew(paths);
    OnImagesAdded();
}
