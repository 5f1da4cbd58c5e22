#pragma once
// The application object of a filter plug-in: the standalone program's run sequence,
// presets, preferences and history, with the image coming from the host document
// (CImagePSDataProvider) and the result written back into it.
//
// The host's stripes are read into processing images chunk by chunk (BuildHostInputImage):
// at 8 bits for previews, at the document's depth for the final run, with a one-plane mask
// image when the document has a selection. After OK (or at once when the action is played
// without its dialog) the final run (FinalRun, on a thread of its own) starts on the
// full-depth image as soon as it exists, while the host's thread reads the stripes into it;
// the result goes back chunk for chunk through the mask as the run makes its rows final
// (WriteResultToHost); pixels outside the selection stay exactly as they were. A stripe that
// cannot be read or written fails the run with the host's code (HostFailure), which the entry
// point returns to the host; nothing is written after it.
//
// A played action's descriptor sets the session's start values and whether the window shows
// (ReadHostScript); a run through the window records its settings (WriteHostScript). A
// chosen output other than the current layer ('pdOu' 1 or 2) leaves the document as it was
// while the console is loaded: the console replays the recorded action on a new layer or
// document, where the filter runs without its window and writes in place. Without the console
// that output goes into the current layer. Host thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/CPhotoApplication.h"
#include "compute/FinishedRows.h"
#include "compute/xBuffer.h"
#include "plugin/CImagePSDataProvider.h"
#include "plugin/ScriptingDescriptor.h"

class CPreviewManager;

namespace qv::plugin {

class FinalRun;

// Where a product's result goes beyond the common rules.
struct OutputRules {
    // Outside the photo editor the result always goes into the current layer.
    bool inPlaceOutsidePhotoshop = false;
    // The registry image (16-bit, one plane, the result's size) written as the layer's
    // transparency when the session asks for it ('vlMk' and 'vlMt' on, and a four-plane
    // result or an output other than the current layer); empty: none.
    std::u16string_view transparencyImage;
};

class CPSPluginApplication : public CPhotoApplication {
public:
    CPSPluginApplication(const ProductInfo& product, qv::filter::KernelRegistrar kernels,
                         pshost::FilterRecord* record, ScriptingStyle scripting = {},
                         OutputRules output = {});
    ~CPSPluginApplication() override;

    // The preset selection parameter, 'stvS'.
    uint32_t GetSelectionKey() override;
    // The host document's provider as the data provider (the base owns it).
    void AttachImages() override;
    void ReleaseDataProvider() override;
    // The last-used settings, then what the host's played action asks (ReadHostScript),
    // taken as the session's start values.
    FileStatus LoadLastUsed() override;
    // Unless cancelled: the final run and its write-back when the output goes into the
    // current layer; true when the result was written or the output goes elsewhere.
    bool RunFinal() override;
    // The session's last-used settings, then the action's record when the window was shown.
    FileStatus SaveLastUsed() override;
    // The window's previews give their presets while the window still exists.
    void AfterMainDialog() override;

    // (mask, colour): the host image read into new processing images, 8-bit when
    // eightBitOnly; (null, null) for an image smaller than 320 x 320 (with the function
    // object's message), an unsupported layout or a failed read. Owned by the caller.
    std::pair<qv::filter::xImage*, qv::filter::xImage*> BuildHostInputImage(bool eightBitOnly);
    // (0, the host image at the depth the run asks: 8-bit for previews, full for the final
    // run); the mask image of the same read is kept for the write-back.
    std::pair<int32_t, qv::filter::xImage*> GetSourceImage() override;
    // A processing image on the same device sharing the given image's pixels; the final run
    // filters it in place.
    qv::filter::xImage* CopyXImage(qv::filter::xImage* image, bool preview) override;
    qv::filter::xImage* CreateXImage(qv::filter::xImage* image) override;
    // The plug-in shows no image navigator and makes no view images of its own.
    CViewImageBase* BuildViewImage(ui::image::CImage*, int32_t) override { return nullptr; }
    ui::image::CImage* CreateImageForIndex(int32_t) override { return nullptr; }
    // 'cnRn' at its current level is 1.
    bool IsRunFromConsole() override;
    bool IsFinalRunWanted() override { return true; }
    // The no-UI flag set, or 'pdOu' missing or 0; with inPlaceOutsidePhotoshop, also any
    // host that is not the photo editor.
    bool IsOutputInPlace();
    // An output to a new layer or document while the console is loaded: the console's replay
    // of the recorded action makes it, so the run writes nothing. Without the console such an
    // output goes into the current layer.
    bool IsOutputLeftToConsole();
    // The played action's descriptor applied to the session (ReadScriptParameters); the
    // no-UI flag is the opposite of its show-dialog answer. True when it read cleanly.
    bool ReadHostScript();
    // The session's settings recorded for the host's action; true when written.
    bool WriteHostScript();
    // The final run and the write-back of its result, every stripe read and written on this
    // thread (all read, then all written, top to bottom); false when the run made no result or
    // a stripe failed.
    bool WriteResultToHost(bool final);

    CImagePSDataProvider* GetHostProvider() { return provider; }
    pshost::FilterRecord* GetRecord() { return record; }
    const ScriptingStyle& GetScriptingStyle() const { return scripting; }
    // The presets an output to new layers records from the window's previews, taken before
    // the window goes (PresetsFromPreviews); none kept without previews.
    void KeepPreviewPresets(CPreviewManager* previews);
    const std::vector<std::string>& GetPreviewPresets() const { return previewPresets; }
    // The failure the host hears of: the first stripe's or suite's code; 0 when none.
    int32_t HostFailure() const;

private:
    // The processing images a read of the host's stripes goes into.
    struct HostInput {
        std::unique_ptr<qv::filter::xImage> mask;    // with a selection only
        std::unique_ptr<qv::filter::xImage> colour;  // null (failure or run message set) when
                                                     // the document cannot be filtered
    };
    // The images made for the host's document, not read yet.
    HostInput MakeHostInputImages(bool eightBitOnly);
    // Reads every stripe into colour (and mask) top to bottom, marking each stripe's rows in
    // rows when given; false at the first stripe that fails.
    bool ReadHostStripes(qv::filter::xImage& colour, qv::filter::xImage* mask, bool eightBitOnly,
                         qv::parallel::FinishedRows* rows);
    // What the stripes of a write-back are written with, beside each chunk of the result.
    struct StripeSource {
        const std::vector<qv::parallel::ChunkRecord>* maskChunks = nullptr;
        const qv::filter::xImage* transparency = nullptr;
        int32_t width = 0;
        int32_t stripes = 0;
        uint64_t sampleBytes = 1;
    };
    // The stripes of a write-back from image.
    StripeSource StripesOf(const qv::filter::xImage& image) const;
    // Writes each stripe of image back as soon as the run has made its rows final; true also
    // when the run failed (nothing more is written then), false when a stripe failed.
    bool WriteFollowingRun(FinalRun& run, const qv::filter::xImage& image);
    // Writes chunk index (rows from y) back through the host; false when the stripe failed.
    bool WriteStripe(const qv::parallel::ChunkRecord& chunk, size_t index, uint64_t y,
                     const StripeSource& source);
    // The image written as the layer's transparency with this result; none unless the
    // product and the session ask for one.
    const qv::filter::xImage* TransparencyImage(const qv::filter::xImage& result);

    pshost::FilterRecord* record;
    ScriptingStyle scripting;
    OutputRules output;
    std::vector<std::string> previewPresets;
    CImagePSDataProvider* provider = nullptr;  // owned by the base as its data provider
    std::unique_ptr<qv::filter::xImage> maskImage;
    // The final run's source, which the run filters in place (sharing its pixels) and this
    // thread reads the host's stripes into while it runs; kept until the function object has
    // let go of the run's images.
    std::unique_ptr<qv::filter::xImage> finalImage;
    // While the final run is under way: its source is finalImage.
    bool finalRead = false;
    int32_t failure = 0;
};

}  // namespace qv::plugin
