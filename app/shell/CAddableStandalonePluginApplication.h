#pragma once
// The standalone application of the program that holds its product's single-instance lock:
// later starts hand it their paths (HandOverIntake, started by the program before the
// session), which join its images: while the main window is open the window is told; in the
// final run they are filtered and saved with the others. When the final run has no image left
// it stops taking paths, so that no path is taken that nothing would work on.

#include <memory>

#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/HandOverIntake.h"

class CAddableStandalonePluginApplication : public CStandalonePluginApplication {
public:
    // intake is not owned; it adds to images and tells this application while it lives.
    CAddableStandalonePluginApplication(const ProductInfo& product,
                                        qv::filter::KernelRegistrar kernels,
                                        CStandaloneImageList* images, int32_t presetId, bool noUI,
                                        HandOverIntake* intake);
    ~CAddableStandalonePluginApplication() override;

    // Makes entries for the images added before the window opens.
    void BeforeMainDialog() override;
    // Stops the intake.
    void CloseImageIntake() override;

    // The intake's notice that images were added (on the intake's thread): on the UI thread
    // the open filter window is told (OnImagesAdded). Nothing without one, and nothing once
    // this application is gone.
    virtual void OnImagesAdded();

private:
    HandOverIntake* intake;  // not owned
    // Cleared by the destructor, on the UI thread, where the posted notices read it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
