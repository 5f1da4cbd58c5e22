#pragma once
// A function object that declares nothing and runs nothing: tests derive from it and
// override only what they look at.

#include <cstdint>
#include <tuple>

#include "app/shell/CVLApplicationMeta.h"
#include "foundation/FourCC.h"

namespace shelltest {

class StubFunction : public CVLApplicationMeta {
public:
    using CVLApplicationMeta::CVLApplicationMeta;
    void DeclareFilterParameters() override {}
    uint32_t GetDefaultPresetId() override { return qv::FourCC("setA"); }
    void SetFinal(bool) override {}
    bool API_RunFilter(bool) override { return false; }
    qv::filter::xImage* GetImage() override { return nullptr; }
    qv::filter::xImage* GetSecondImage() override { return nullptr; }
    qv::filter::xImage* GetPreviewImage() override { return nullptr; }
    qv::filter::xImage* GetPreviewTarget() override { return nullptr; }
    std::tuple<int32_t, int32_t, int32_t> GetImageInfo() override { return {0, 0, 0}; }
    bool IsPreviewPending() override { return false; }
    bool IsPreviewBusy() override { return false; }
    bool RunPreview() override { return false; }
    int32_t GetThreadCount() override { return 1; }
    void StopFilter() override {}
};

}  // namespace shelltest
