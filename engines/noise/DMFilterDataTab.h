#pragma once
// The noise engine object behind a DMFilterObject handle. A preparation (Prepare) copies the
// source into tiles, measures its levels and its noise profile, converts it into the
// prepared image of working pixels and builds the six-level source pyramid from it. A run is
// a chain of four stages on the tab's worker thread: parameters, pyramid, edges, filter, with
// progress pairs (0, 5), (5, 10), (10, 20), (30, 40), (40, 70), (100, 100) between them; it
// writes its result into the source image.
//
// Images are attached and the engine prepared on the owner's thread while no run is in
// progress. The object owns its compute device (made by InitDevice) and frees it last, after
// the prepared image, the pyramid and every buffer made on it. Named buffers live in the
// process-wide registry, on the registry's device, which the product owns.

#include <memory>
#include <vector>

#include "compute/FilterDataTab.h"
#include "engines/noise/NoiseProfile.h"

namespace qv::filter::dm {
class TiledWorkingImage;
}

namespace qv::filter::processor::dm {

struct StageInput;

class DMFilterDataTab : public FilterDataTab {
public:
    DMFilterDataTab();
    ~DMFilterDataTab() override;

    // One run; true for a finished, uncancelled run. False after (0, 5) without a source or
    // values or with the cancel byte already set; false from the first stage that fails.
    bool Run(const CValueList& values, const qv::parallel::CancelByte* cancel,
             const ProgressCallback& progress) override;
    xImage* GetPreparedImage() override { return prepared_.get(); }
    const NoiseProfileBase* GetNoiseProfile() const override { return noiseProfile_.get(); }
    // Takes a noise profile record; any other kind of record is freed and clears the profile.
    void SetNoiseProfile(std::unique_ptr<NoiseProfileBase> record) override;
    void BuildParameterTable() override;
    std::vector<ParameterRange> GetParameterRanges() const override;
    // The six-level source pyramid from the prepared image; on failure the previous stays.
    bool InitPyramid() override;

    // Tiles, levels, noise profile, prepared image and source pyramid of the current source.
    bool Prepare();
    // The noise profile of the tiled image set for the preparation; false without one.
    bool BuildNoiseProfile();
    // The prepared image: the source converted to working pixels.
    bool PrepareFilterImage();
    // A new tone curve table for the record's tone parameter and the levels gain.
    bool BuildToneCurve(StageInput& record) const;
    // True when the values leave every pixel at its source value: no luma or chroma
    // strength (the finest level then blends wholly back to the source) and no exposure.
    static bool IsNeutral(const CValueList& values);

    const qv::filter::dm::NoiseProfile* GetProfile() const { return noiseProfile_.get(); }
    const std::shared_ptr<xImage>& GetSharedPreparedImage() const { return prepared_; }
    float GetLevelsGain() const { return levelsGain_; }
    float GetLevelsOffset() const { return levelsOffset_; }

private:
    // Keeps (or, for an 8-bit source, forgets) the source's samples; writes them back into
    // the output image, false when there are none or the image is laid out otherwise.
    void KeepSourceSamples();
    bool RestoreSourceSamples(xImage& output) const;

    std::shared_ptr<xImage> prepared_;
    // The source's own samples, kept by the preparation of a 16-bit source: the working
    // pixels hold every 8-bit colour exactly but not every 16-bit one, and a neutral run
    // must give the source back as it was.
    // One block per chunk of the source's buffer, every plane of its rows.
    std::vector<std::vector<uint8_t>> sourceSamples_;
    // The working pyramid of the last run and the source pyramid it shares (worker only).
    std::shared_ptr<common::CVLPyramid> workingPyramid_;
    std::shared_ptr<common::CVLPyramid> workingSource_;
    std::unique_ptr<qv::filter::dm::NoiseProfile> noiseProfile_;
    qv::filter::dm::TiledWorkingImage* workingImage_ = nullptr;  // only while the profile is built
    float levelsGain_ = 1.0f;
    float levelsOffset_ = 0.0f;
};

}  // namespace qv::filter::processor::dm
