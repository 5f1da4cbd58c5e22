#include "plugin/CPSPluginApplication.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/presets/SettingsFile.h"
#include "app/shell/CGenericFilterMob.h"
#include "app/shell/RunSequence.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"
#include "plugin/ChunkBringIn.h"
#include "plugin/ConsolePresence.h"
#include "plugin/FinalRun.h"
#include "plugin/HostEntry.h"
#include "plugin/ImageRows.h"
#include "plugin/RowTeam.h"
#include "plugin/RunMemory.h"

namespace qv::plugin {

namespace {

constexpr int32_t kSmallestSide = 320;
// Threads that bring a new processing image into memory. The first touch of each page costs
// the system a few microseconds, some of it serialised: a 24-megapixel 16-bit read took
// about 37 ms with four, 26 with eight, 24 with twelve (load 15 to 25).
constexpr unsigned kBringInThreads = 8;
// Threads that convert a stripe loop's planes beside the host's thread: the conversion is
// bound by memory, which four threads come near filling.
constexpr unsigned kRowTeamHelpers = 3;
constexpr uint64_t kRowTeamPixels = uint64_t{2} << 20;
constexpr uint32_t kOutputMode = qv::FourCC("pdOu");
constexpr uint32_t kSelectionKey = qv::FourCC("stvS");
constexpr uint32_t kRunFromConsole = qv::FourCC("cnRn");
constexpr uint32_t kSkinMask = qv::FourCC("vlMk");
constexpr uint32_t kMaskToTransparency = qv::FourCC("vlMt");
constexpr char16_t kSizeMessage[] =
    u"Error: Unsupported image size (minimum supported size 320x320).";

int32_t ColourFormat(int32_t bits) {
    switch (bits) {
        case 24:
            return 0x0603;
        case 32:
            return 0x1608;
        case 48:
            return 0x0A0B;
        case 64:
            return 0x1A10;
        default:
            return 0;
    }
}

// A processing image in row chunks of one block, as the standalone program's engine images
// are: one mapping to make and give back instead of one a chunk.
qv::filter::xImage* BuildImage(qv::parallel::x_device* device, int32_t width, int32_t height,
                               uint64_t rowBytes, int32_t format) {
    return qv::filter::xImageBuilder()
        .SetDevice(device)
        .SetWidth(static_cast<uint64_t>(width))
        .SetHeight(static_cast<uint64_t>(height))
        .SetRowBytes(rowBytes)
        .SetFormat(format)
        .SetChunked(true)
        .SetContiguous(true)
        .Build();
}

// The current value of a session parameter, or fallback when there is none.
int32_t SessionValue(CPhotoApplication& application, uint32_t key, int32_t fallback) {
    const CValue* value = application.FindSessionValue(key);
    return value ? value->GetValue(value->currentLevel) : fallback;
}

// For as long as it lives, the provider shares the rows of every plane of a stripe loop over
// an image of the given size with a row team; of a small image, whose planes take less time
// than the team's threads take to start and stop on a busy machine, with none.
class SharedRows {
public:
    SharedRows(CImagePSDataProvider& provider, uint64_t pixels)
        : provider(provider), team(pixels >= kRowTeamPixels ? TeamHelpers() : 0) {
        provider.ShareRowsWith(&team);
    }
    ~SharedRows() { provider.ShareRowsWith(nullptr); }
    SharedRows(const SharedRows&) = delete;
    SharedRows& operator=(const SharedRows&) = delete;

private:
    static unsigned TeamHelpers() {
        return std::min(std::max(std::thread::hardware_concurrency(), 1u) - 1, kRowTeamHelpers);
    }

    CImagePSDataProvider& provider;
    RowTeam team;
};

}  // namespace

CPSPluginApplication::CPSPluginApplication(const ProductInfo& product,
                                           qv::filter::KernelRegistrar kernels,
                                           pshost::FilterRecord* record, ScriptingStyle scripting,
                                           OutputRules output)
    : CPhotoApplication(product, std::move(kernels)),
      record(record),
      scripting(scripting),
      output(output) {}

CPSPluginApplication::~CPSPluginApplication() {
    // The final run's images share the pixels of finalImage, which goes with this object.
    if (function) {
        function->ReleaseFinalRun();
    }
}

uint32_t CPSPluginApplication::GetSelectionKey() {
    return kSelectionKey;
}

void CPSPluginApplication::AttachImages() {
    ReleaseDataProvider();
    provider = new CImagePSDataProvider(record, this);
    SetDataProvider(provider);
}

void CPSPluginApplication::ReleaseDataProvider() {
    CPhotoApplication::ReleaseDataProvider();
    provider = nullptr;
}

FileStatus CPSPluginApplication::LoadLastUsed() {
    SetNoUI(false);
    const FileStatus status = session.LoadLastUsed();
    ReadHostScript();
    CopyValueDataFromValues(session.startValues.entries, session.values.entries);
    return status;
}

bool CPSPluginApplication::ReadHostScript() {
    bool showDialog = true;
    const int16_t code = ReadScriptParameters(*this, &showDialog);
    SetNoUI(!showDialog);
    return code == 0;
}

bool CPSPluginApplication::WriteHostScript() {
    return WriteScriptParameters(*this) == 0;
}

FileStatus CPSPluginApplication::SaveLastUsed() {
    // The text is composed from the session now; its safe save (flushed to the disk before it
    // replaces the old file, so that a crash never leaves the settings half written) is done
    // after Start has answered, and the next Start waits for it before it reads the file. Its
    // failure, which no one is shown, is not known here.
    const FileStatus status =
        session.SaveLastUsed([](const std::filesystem::path& path, std::u16string_view text) {
            RunMemory::AfterAnswer(
                [path, text = std::u16string(text)] { WriteSettingsText(path, text); });
            return FileStatus::Success();
        });
    if (!IsNoUI()) {
        WriteHostScript();
    }
    return status;
}

void CPSPluginApplication::AfterMainDialog() {
    auto* window = dynamic_cast<CGenericFilterMob*>(GetCurrentWindow());
    KeepPreviewPresets(window ? window->GetPreviewManager() : nullptr);
}

void CPSPluginApplication::KeepPreviewPresets(CPreviewManager* previews) {
    previewPresets = previews ? PresetsFromPreviews(*this, *previews) : std::vector<std::string>();
}

bool CPSPluginApplication::IsRunFromConsole() {
    return SessionValue(*this, kRunFromConsole, 0) == 1;
}

bool CPSPluginApplication::IsOutputInPlace() {
    return IsNoUI() || (output.inPlaceOutsidePhotoshop && !CurrentEntry().photoshopHost) ||
           SessionValue(*this, kOutputMode, 0) == 0;
}

bool CPSPluginApplication::IsOutputLeftToConsole() {
    return !IsOutputInPlace() && IsConsoleLoaded();
}

bool CPSPluginApplication::RunFinal() {
    if (IsCancelled()) {
        return false;
    }
    // A new layer or document is made by the console's replay of the recorded action.
    if (IsOutputLeftToConsole()) {
        return true;
    }
    // The final run's working memory goes back after Start has answered.
    RunMemory::KeepFreedBlocks();
    return WriteResultToHost(true);
}

int32_t CPSPluginApplication::HostFailure() const {
    if (failure != 0) {
        return failure;
    }
    return provider ? provider->LastFailure() : 0;
}

std::pair<qv::filter::xImage*, qv::filter::xImage*> CPSPluginApplication::BuildHostInputImage(
    bool eightBitOnly) {
    HostInput input = MakeHostInputImages(eightBitOnly);
    if (!input.colour || !ReadHostStripes(*input.colour, input.mask.get(), eightBitOnly, nullptr)) {
        return {nullptr, nullptr};
    }
    return {input.mask.release(), input.colour.release()};
}

CPSPluginApplication::HostInput CPSPluginApplication::MakeHostInputImages(bool eightBitOnly) {
    CImagePSDataProvider* host = provider;
    if (!host) {
        return {};
    }
    const int32_t width = host->GetWidth();
    const int32_t height = host->GetHeight();
    if (width < kSmallestSide || height < kSmallestSide) {
        if (function) {
            function->SetRunMessage(kSizeMessage);
        }
        return {};
    }
    const int32_t depth = host->GetDepth();
    if (depth != 8 && depth != 16) {
        return {};
    }
    const uint64_t sampleBytes = eightBitOnly ? 1 : static_cast<uint64_t>(depth / 8);
    const int32_t planes = host->HasTransparency() ? 4 : 3;
    const int32_t format = ColourFormat(planes * static_cast<int32_t>(sampleBytes) * 8);
    HostInput input;
    input.colour.reset(BuildImage(GetDevice(), width, height, 0, format));
    if (host->HasMask()) {
        input.mask.reset(
            BuildImage(GetDevice(), width, height, static_cast<uint64_t>(width), 0x0413));
    }
    if (!input.colour || !input.colour->GetBuffer() ||
        (host->HasMask() && (!input.mask || !input.mask->GetBuffer()))) {
        failure = pshost::kMemFullErr;
        return {};
    }
    if (input.mask && input.mask->GetBuffer()->GetChunks().size() !=
                          input.colour->GetBuffer()->GetChunks().size()) {
        failure = pshost::kParamErr;
        return {};
    }
    return input;
}

bool CPSPluginApplication::ReadHostStripes(qv::filter::xImage& colour, qv::filter::xImage* mask,
                                           bool eightBitOnly, qv::parallel::FinishedRows* rows) {
    CImagePSDataProvider* host = provider;
    const auto width = static_cast<int32_t>(colour.GetWidth());
    const bool transparent = host->HasTransparency();
    const auto& chunks = colour.GetBuffer()->GetChunks();
    const std::vector<qv::parallel::ChunkRecord>* maskChunks =
        mask ? &mask->GetBuffer()->GetChunks() : nullptr;
    // Its workers have stopped before the images can go.
    ChunkBringIn bringIn(maskChunks ? std::vector{&chunks, maskChunks} : std::vector{&chunks},
                         std::clamp(std::thread::hardware_concurrency(), 1u, kBringInThreads));
    const SharedRows sharedRows(*host, colour.GetWidth() * colour.GetHeight());
    // Each stripe goes straight into its chunk: planes of the chunk's rows one after another,
    // as the host's planes come, and the transparency as the fourth.
    uint64_t y = 0;
    for (size_t index = 0; index < chunks.size(); ++index) {
        const qv::parallel::ChunkRecord& chunk = chunks[index];
        bringIn.WaitFor(index);
        CImagePSDataProvider::StripeTarget target;
        target.colour = chunk.data;
        target.rowBytes = static_cast<int64_t>(chunk.rowBytes);
        if (maskChunks) {
            target.mask = (*maskChunks)[index].data;
            target.maskRowBytes = static_cast<int64_t>((*maskChunks)[index].rowBytes);
        }
        target.transparency = transparent ? chunk.data + 3 * chunk.rows * chunk.rowBytes : nullptr;
        if (!host->ReadHostStripe(target, 0, static_cast<int32_t>(y), width,
                                  static_cast<int32_t>(y + chunk.rows), eightBitOnly)) {
            return false;
        }
        if (rows) {
            rows->MarkRows(static_cast<uint32_t>(y), static_cast<uint32_t>(y + chunk.rows));
        }
        y += chunk.rows;
    }
    return true;
}

std::pair<int32_t, qv::filter::xImage*> CPSPluginApplication::GetSourceImage() {
    // The final run's: the image this thread reads the host's stripes into while the run
    // goes, shared, so that it stays here until the function object has let it go. The run's
    // thread never reads the host.
    if (finalRead) {
        return {0, finalImage ? CopyXImage(finalImage.get(), false) : nullptr};
    }
    auto [mask, colour] = BuildHostInputImage(true);
    maskImage.reset(mask);
    return {0, colour};
}

qv::filter::xImage* CPSPluginApplication::CopyXImage(qv::filter::xImage* image, bool) {
    if (!image) {
        return nullptr;
    }
    auto copy = std::make_unique<qv::filter::xImage>(image->GetDevice());
    return copy->ShareFrom(image) ? copy.release() : nullptr;
}

qv::filter::xImage* CPSPluginApplication::CreateXImage(qv::filter::xImage* image) {
    if (!image) {
        return nullptr;
    }
    return qv::filter::xImageBuilder()
        .SetDevice(image->GetDevice())
        .SetWidth(image->GetWidth())
        .SetHeight(image->GetHeight())
        .SetRowBytes(0)
        .SetFormat(image->GetFormat())
        .Build();
}

const qv::filter::xImage* CPSPluginApplication::TransparencyImage(
    const qv::filter::xImage& result) {
    if (output.transparencyImage.empty() || SessionValue(*this, kSkinMask, 0) == 0 ||
        SessionValue(*this, kMaskToTransparency, 0) == 0 ||
        (result.GetChannels() != 4 && SessionValue(*this, kOutputMode, 0) == 0)) {
        return nullptr;
    }
    return FindNamedBuffer(&GetObjectRegistry(), std::u16string(output.transparencyImage));
}

bool CPSPluginApplication::WriteStripe(const qv::parallel::ChunkRecord& chunk, size_t index,
                                       uint64_t y, const StripeSource& source) {
    const uint8_t* maskRows = source.maskChunks && index < source.maskChunks->size()
                                  ? (*source.maskChunks)[index].data
                                  : nullptr;
    const std::vector<uint16_t> rows =
        source.transparency
            ? GatherRows(*source.transparency, y, chunk.rows, static_cast<uint64_t>(source.width))
            : std::vector<uint16_t>();
    return provider->WriteHostTile(
        chunk.data, rows.empty() ? nullptr : rows.data(), maskRows, 0, static_cast<int32_t>(y),
        source.width, static_cast<int32_t>(y + chunk.rows), source.stripes,
        static_cast<int32_t>(chunk.rowBytes / source.sampleBytes), source.width);
}

bool CPSPluginApplication::WriteResultToHost(bool final) {
    if (!function || !provider) {
        return false;
    }
    function->SetFinal(final);
    // The run starts as soon as the image it filters exists; this thread then reads the host's
    // stripes into it, top to bottom, and the run takes each stripe's rows as they are marked.
    HostInput input = MakeHostInputImages(false);
    maskImage = std::move(input.mask);
    finalImage = std::move(input.colour);
    // The final run filters the source in place: each stripe goes back from the source's
    // chunks as soon as its rows are final, the last ones while the run frees its engine. A
    // result with a transparency of its own is written from the result once the run has ended.
    const bool follow = finalImage && output.transparencyImage.empty();
    bool written = true;
    bool ran = false;
    finalRead = true;
    {
        FinalRun run(*function, finalImage.get(), follow);
        // A stripe that cannot be read fails the run, which then writes nothing.
        const bool read =
            finalImage && ReadHostStripes(*finalImage, maskImage.get(), false, &run.SourceRows());
        run.ConcludeSource(read);
        written = !read || !follow || WriteFollowingRun(run, *finalImage);
        ran = run.Finish();
    }
    finalRead = false;
    if (!written) {
        return false;
    }
    qv::filter::xImage* result = follow ? finalImage.get() : function->GetImage();
    if (!ran || !result || !result->GetBuffer()) {
        if (HostFailure() == 0) {
            failure = pshost::kParamErr;
        }
        // Why nothing ran (an image too small), also where no window asked before.
        const std::u16string message = function->GetRunMessage();
        if (!message.empty() && GetRunSteps()) {
            GetRunSteps()->ShowRunMessage(*this, message);
        }
        return false;
    }
    if (follow) {
        return true;
    }
    const auto& chunks = result->GetBuffer()->GetChunks();
    StripeSource stripes = StripesOf(*result);
    stripes.transparency = final ? TransparencyImage(*result) : nullptr;
    const SharedRows sharedRows(*provider, result->GetWidth() * result->GetHeight());
    uint64_t y = 0;
    for (size_t index = 0; index < chunks.size(); ++index) {
        const qv::parallel::ChunkRecord& chunk = chunks[index];
        if (!WriteStripe(chunk, index, y, stripes)) {
            return false;
        }
        y += chunk.rows;
    }
    return true;
}

CPSPluginApplication::StripeSource CPSPluginApplication::StripesOf(
    const qv::filter::xImage& image) const {
    StripeSource stripes;
    stripes.maskChunks = maskImage ? &maskImage->GetBuffer()->GetChunks() : nullptr;
    stripes.width = static_cast<int32_t>(image.GetWidth());
    stripes.stripes = static_cast<int32_t>(image.GetBuffer()->GetChunks().size());
    stripes.sampleBytes = std::max<uint64_t>(image.GetBytesPerChannel(), 1);
    return stripes;
}

bool CPSPluginApplication::WriteFollowingRun(FinalRun& run, const qv::filter::xImage& image) {
    const auto& chunks = image.GetBuffer()->GetChunks();
    const auto height = static_cast<uint32_t>(image.GetHeight());
    const StripeSource stripes = StripesOf(image);
    // Stripes that follow the run are written by this thread alone, leaving the processors to
    // the engine; what is left once it has ended is shared with a row team.
    std::optional<SharedRows> sharedRows;
    uint64_t y = 0;
    for (size_t index = 0; index < chunks.size(); ++index) {
        const qv::parallel::ChunkRecord& chunk = chunks[index];
        const auto end = static_cast<uint32_t>(y + chunk.rows);
        const uint32_t rows = run.WaitForRows(end);
        if (rows < end) {
            return true;  // the run failed: nothing more is written, and its answer says so
        }
        if (rows == height && !sharedRows) {
            sharedRows.emplace(*provider, image.GetWidth() * image.GetHeight());
        }
        if (!WriteStripe(chunk, index, y, stripes)) {
            return false;
        }
        y = end;
    }
    return true;
}

}  // namespace qv::plugin
