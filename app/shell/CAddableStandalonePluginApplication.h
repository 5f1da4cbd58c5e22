#pragma once
// The standalone application of the program that holds its product's single-instance lock:
// while the main window is open it runs the hand-over server, so that later starts add their
// paths to this program's images instead of opening a program of their own. The lock is
// released once the server listens (a later start then finds it), and at the latest when the
// final run begins or the application ends.

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/CStandalonePluginApplication.h"
#include "platform/ipc/HandOverChannel.h"
#include "platform/ipc/InstanceLock.h"

class CAddableStandalonePluginApplication : public CStandalonePluginApplication {
public:
    // lock is not owned (the start-up keeps it); socketPath is where the server listens.
    CAddableStandalonePluginApplication(const ProductInfo& product,
                                        qv::filter::KernelRegistrar kernels,
                                        CStandaloneImageList* images, int32_t presetId, bool noUI,
                                        qv::platform::InstanceLock* lock,
                                        std::filesystem::path socketPath);
    ~CAddableStandalonePluginApplication() override;

    // Starts the server, releases the lock, and makes entries for images added meanwhile.
    void BeforeMainDialog() override;
    // Stops the server.
    void AfterMainDialog() override;
    bool RunFinal() override;

    // On the server's thread: every path not open yet becomes an open image, and the main
    // window is told (OnImagesAdded).
    void AddIncomingImages(const std::vector<std::u16string>& paths);
    // The main window's notice that images were added; the filter window posts itself its
    // message here. Nothing without one.
    virtual void OnImagesAdded() {}

    bool IsServing() const { return server.IsRunning(); }

private:
    void ReleaseLock();

    qv::platform::InstanceLock* lock;  // not owned
    bool released = false;
    std::filesystem::path socketPath;
    qv::platform::HandOverServer server;
};
