#pragma once
// The application the console's preset manager works on: one product's preferences, presets
// and parameter table (its function object), without images, windows or filter runs. Every
// operation a product's application answers from its images answers a constant here.
// UI thread (the host's).

#include "app/shell/CPhotoApplication.h"

namespace qv::console {

class CConsoleApplication : public CPhotoApplication {
public:
    explicit CConsoleApplication(const ProductInfo& product);

    uint32_t GetSelectionKey() override;
    void AttachImages() override {}
    CViewImageBase* BuildViewImage(ui::image::CImage*, int32_t) override { return nullptr; }
    ui::image::CImage* CreateImageForIndex(int32_t) override { return nullptr; }
    qv::filter::xImage* CopyXImage(qv::filter::xImage*, bool) override { return nullptr; }
    qv::filter::xImage* CreateXImage(qv::filter::xImage*) override { return nullptr; }
    bool IsRunFromConsole() override { return false; }
    bool IsFinalRunWanted() override { return false; }
};

}  // namespace qv::console
