#pragma once
// A photo application for tests: the film-grain product's constants, settings under a
// private temporary home, and one optional source image that it hands to the function
// object as the standalone program does (a header sharing its pixels; the same pixels for
// the final run; an empty image of its size and format as the preview target).

#include <functional>

#include "app/shell/CPhotoApplication.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "foundation/FourCC.h"

namespace shelltest {

inline constexpr ProductInfo kTestProduct = {u"Kelvadi", u"KD",  u"3.0", u"2.1", 3155, "D",
                                             131,        "KDLR", "LR",   320,    "KD"};

inline bool NoKernels(qv::parallel::x_device*) {
    return true;
}

class TestPhotoApplication : public CPhotoApplication {
public:
    explicit TestPhotoApplication(qv::filter::KernelRegistrar kernels = NoKernels)
        : CPhotoApplication(kTestProduct, kernels) {}

    uint32_t GetSelectionKey() override { return qv::FourCC("stvS"); }
    void AttachImages() override { ++attachCalls; }
    CViewImageBase* BuildViewImage(ui::image::CImage*, int32_t) override { return nullptr; }
    ui::image::CImage* CreateImageForIndex(int32_t) override { return nullptr; }
    std::pair<int32_t, qv::filter::xImage*> GetSourceImage() override { return {0, Share(source)}; }
    qv::filter::xImage* CopyXImage(qv::filter::xImage* image, bool) override {
        return Share(image);
    }
    qv::filter::xImage* CreateXImage(qv::filter::xImage* image) override {
        if (!image) {
            return nullptr;
        }
        return qv::filter::xImageBuilder()
            .SetDevice(image->GetDevice())
            .SetWidth(image->GetWidth())
            .SetHeight(image->GetHeight())
            .SetFormat(image->GetFormat())
            .Build();
    }
    bool IsRunFromConsole() override { return false; }
    bool IsFinalRunWanted() override { return true; }

    qv::filter::xImage* source = nullptr;  // not owned
    int attachCalls = 0;

private:
    static qv::filter::xImage* Share(qv::filter::xImage* image) {
        if (!image) {
            return nullptr;
        }
        auto* shared = new qv::filter::xImage(image->GetDevice());
        if (!shared->ShareFrom(image)) {
            delete shared;
            return nullptr;
        }
        return shared;
    }
};

}  // namespace shelltest
