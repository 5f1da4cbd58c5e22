#include "engines/grain/BuildGlobalData.h"

#include <algorithm>

#include "engines/grain/KDParameterTable.h"
#include "foundation/CValueList.h"

namespace qv::filter::processor::kd {

namespace {

// Long side of each film format in millimetres, by the film-format value.
constexpr std::array<double, 9> kFilmLongSideMm = {36, 56, 56, 70, 77, 84, 118, 168, 224};

constexpr int32_t kMinResolution = 1800;
constexpr int32_t kMaxResolution = 7200;
constexpr int32_t kMaxBlur = 400;

// Lightness of the black-and-white filter colour: 40958 / 65535.
constexpr double kFilterLightness = 0.624979018844892;

// Every value record stores its scaled value at level -1, read through the first
// definition with its key, into the field of its id.
void ReadParameterValues(KDFilterParams& params, const CValueList& values) {
    for (const CValue& entry : values.entries) {
        const CValue* definition = values.Find(entry.key);
        StoreParameterValue(params, entry.key, entry.GetScaledValue(*definition, false, -1));
    }
}

// Oranges between reds and yellows, yellow-greens between yellows and greens.
void FillInBetweenColours(KDColorTable& table) {
    table[kOranges] = (table[kReds] + table[kYellows]) >> 1;
    table[kYellowGreens] = (table[kGreens] + table[kYellows]) >> 1;
}

// A balance b (-128 .. 128) becomes the weights 128 + b and 128 - b.
void SplitBalance(int32_t& plus, int32_t& minus) {
    minus = 128 - plus;
    plus = 128 + plus;
}

// The scan resolution that the film format and the image size imply, and the image blur
// that goes with it. Reads raw values at their current levels. A list without the
// definitions it reads, or with a film format outside the table, changes nothing.
void ComputeAutoResolution(int32_t width, int32_t height, KDFilterParams& params,
                           const CValueList& values) {
    if (values.GetValue(kIdAutoResolution) != 1)
        return;
    const CValue* lumaGrain = values.Find(kIdLumaGrain);
    const int32_t filmFormat = values.GetValue(kIdFilmFormat);
    if (!values.Find(kIdGrainDensity) || !lumaGrain || lumaGrain->max <= 0 || filmFormat < 0 ||
        filmFormat >= static_cast<int32_t>(kFilmLongSideMm.size()))
        return;

    const double inches = kFilmLongSideMm[filmFormat] / 25.4;
    int32_t r = std::max(static_cast<int32_t>(std::max(width, height) / inches),
                         static_cast<int32_t>(std::min(width, height) / inches));
    r = std::clamp((r / 100) * 100, kMinResolution, kMaxResolution);
    params.resolution = r;

    const int32_t density = values.GetValue(kIdGrainDensity);
    const int32_t grain = values.GetValue(kIdLumaGrain);
    const int32_t blur =
        static_cast<int32_t>((8.0 - density) * (r / 180.0) * grain / (lumaGrain->max * 1.2));
    params.blurAmount = std::min(blur, kMaxBlur);
}

void DeriveParameterFields(int32_t width, int32_t height, KDFilterParams& p,
                           const CValueList& values) {
    for (int32_t* amount : {&p.grainShadows, &p.grainMidtones, &p.grainHighlights})
        *amount = ((*amount + 20) * 128) / 40;
    p.grainMidtones2 = p.grainMidtones;
    for (int32_t& size : p.grainSizes)
        size = static_cast<int32_t>((size + 20.0) * 3.2);

    SplitBalance(p.darkLightPlus, p.darkLightMinus);
    SplitBalance(p.greenRedPlus, p.greenRedMinus);
    SplitBalance(p.blueYellowPlus, p.blueYellowMinus);

    FillInBetweenColours(p.colorSaturations);
    FillInBetweenColours(p.colorBrightnesses);
    FillInBetweenColours(p.bwResponses);

    if (p.sameToner == 1) {
        p.highlightsToningBlueYellow = p.shadowsToningBlueYellow;
        p.highlightsToningGreenRed = p.shadowsToningGreenRed;
        p.highlightsToningStrength = p.shadowsToningStrength;
    }
    // Film grain has fixed size weights; only digital noise takes the user's.
    if (p.grainStyle == 0)
        p.grainSizes = {128, 32, 8};

    p.lumaColorBalance += 256;
    if (p.convertToBw == 1)
        p.lumaColorBalance = 0;

    ComputeAutoResolution(width, height, p, values);
}

// The colour of the black-and-white filter: hue h and saturation s (both 0 .. 65535) at
// the fixed lightness, through the usual HSL to RGB steps, on the 16-bit scale.
std::array<int32_t, 3> FilterColor(int32_t h, int32_t s) {
    const auto word = [](double channel) { return static_cast<int32_t>(channel * 65535); };
    if (s == 0) {
        const int32_t grey = word(kFilterLightness);
        return {grey, grey, grey};
    }
    const double hue = h / 65535.0;
    const double saturation = s / 65535.0;
    const double q = kFilterLightness + saturation - kFilterLightness * saturation;
    const double p = 1.249958037689784 - q;  // 2 x lightness - q
    const auto channel = [&](double t) {
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 1.0 / 2)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * 6 * (2.0 / 3 - t);
        return p;
    };
    double red = hue + 1.0 / 3;
    if (red > 1)
        red -= 1;
    double blue = hue - 1.0 / 3;
    if (blue < 0)
        blue += 1;
    return {word(channel(red)), word(channel(hue)), word(channel(blue))};
}

}  // namespace

bool BuildGlobalData(KDFilterGlobalData& block, const CValueList& values, bool monochromeSource,
                     bool deepSource) {
    if (values.entries.empty())
        return false;

    block.grainAmounts = {};
    block.grainResponses = {};
    block.params = {};
    KDFilterParams& p = block.params;
    ReadParameterValues(p, values);
    DeriveParameterFields(block.sourceWidth, block.sourceHeight, p, values);

    block.monochromeSource = monochromeSource ? 1 : 0;
    block.deepSource = deepSource ? 1 : 0;
    block.saturation = (p.masterSaturation < 0 ? 64 : 128) * p.masterSaturation;
    block.hueShift = p.masterHue;
    block.filterDensity = p.bwFilterDensity;
    block.filterHueDegrees = p.bwFilterHue;
    block.filterOn = p.bwFilterOn;
    block.curveChannelShare = p.lumaColorBalance;
    block.monochrome = p.convertToBw;
    block.toningMix = static_cast<float>(p.bwBlendPercent) / 100.0f;

    const int32_t h = (p.bwFilterHue * 65535) / 360;
    const int32_t s = (p.bwFilterDensity * 65535) >> 8;
    block.filterColor = FilterColor(h, s);
    block.filterHue = (p.bwFilterOn == 1 && p.convertToBw != 0) ? h : -1;

    for (qv::parallel::HostArray<int32_t>& plane : block.grainPlanes) {
        if (!plane.Allocate(kGrainPlaneEntries)) {
            return false;
        }
    }
    return true;
}

}  // namespace qv::filter::processor::kd
