/*
 * Computes the values of each variant on demand from the base values and a stored random roll.
 * RollAll draws the rolls around the base; RolledValues then moves the base toward a roll by the
 * group's variance where the switches allow it, and VariantValues applies the variant's strength
 * and sets the mode flags. Switches, variances and strengths therefore work without a new roll. A
 * kept variant is frozen in held and, once released, stays frozen in parked until a setter or a
 * roll clears that.
 */
#include "products/grain/VariantRandomizer.h"

#include <algorithm>
#include <set>
#include <utility>

#include "foundation/FourCC.h"

namespace kelvadi {

namespace {

using namespace KD_RAND;
using qv::FourCC;

// Ties each value id to one group. The ids in this table are also the list AllValueIds returns, so
// an id left out here belongs to kNoGroup and is not rolled by RollAll.
const std::map<int32_t, int32_t>& GroupTable() {
    static const std::map<int32_t, int32_t> table = {
        {kIntensity, kGrain},        {kGrainColor, kGrain},      {kToneHighlights, kTone},
        {kToneMidtones, kTone},      {kToneShadows, kTone},      {kHue, kColor},
        {kSaturation, kColor},       {kBrightness, kColor},      {kFilter, kBlackAndWhite},
        {kResponse, kBlackAndWhite}, {kBalance, kBlackAndWhite}, {kToningHighlights, kToning},
        {kToningShadows, kToning},
    };
    return table;
}

const std::map<int64_t, int32_t>& KeyTable() {
    static const std::map<int64_t, int32_t> table = [] {
        const std::pair<int32_t, std::vector<int64_t>> kinds[] = {
            {kIntensity,
             {FourCC("stvK"), FourCC("kdBl"), FourCC("stvL"), FourCC("kdGd"), FourCC("kdRs")}},
            {kGrainColor,
             {FourCC("st4B"), FourCC("st4C"), FourCC("st4E"), FourCC("stvQ"), FourCC("st4L"),
              FourCC("st4F")}},
            {kToneHighlights, {FourCC("kdBh"), FourCC("kdCh")}},
            {kToneMidtones, {FourCC("st4X"), FourCC("st4W")}},
            {kToneShadows, {FourCC("kdBs"), FourCC("kdCs")}},
            {kHue,
             {FourCC("kdMh"), FourCC("kdHr"), FourCC("kdHy"), FourCC("kdHg"), FourCC("kdHc"),
              FourCC("kdHb"), FourCC("kdHm")}},
            {kSaturation,
             {FourCC("kdMs"), FourCC("kdMr"), FourCC("kdMy"), FourCC("kdMg"), FourCC("kdMc"),
              FourCC("kdMb"), FourCC("kdMm")}},
            {kBrightness,
             {FourCC("kdBr"), FourCC("kdBy"), FourCC("kdBg"), FourCC("kdBc"), FourCC("kdBb"),
              FourCC("kdBm")}},
            {kFilter, {FourCC("kdFc"), FourCC("kdFt")}},
            {kResponse,
             {FourCC("kdRr"), FourCC("kdRy"), FourCC("kdRg"), FourCC("kdRc"), FourCC("kdRb"),
              FourCC("kdRm")}},
            {kBalance,
             {FourCC("kdXr"), FourCC("kdXy"), FourCC("kdXg"), FourCC("kdXc"), FourCC("kdXb"),
              FourCC("kdXm")}},
            {kToningHighlights, {FourCC("keTb"), FourCC("keTr"), FourCC("keTi"), FourCC("kdSm")}},
            {kToningShadows, {FourCC("kdTb"), FourCC("kdTr"), FourCC("kdTi")}},
        };
        std::map<int64_t, int32_t> made;
        // Turns the lists round, from id to keys into key to id, because lookups start from an
        // entry's key.
        for (const auto& [id, keys] : kinds)
            for (const int64_t key : keys)
                made[key] = id;
        return made;
    }();
    return table;
}

int32_t ValueOf(const CValue& entry) {
    return entry.GetValue(entry.currentLevel);
}

// base + factor x (rolled - base) / 100, truncated toward zero, clamped to the entry's range
// and written into it. The product cannot overflow 64 bits for any 32-bit values.
void WriteScaled(CValue& entry, int32_t baseValue, int32_t rolledValue, int32_t factor) {
    // With base 20, rolled 80 and factor 50 this gives 20 + 50 x 60 / 100 = 50. A factor above 100
    // goes past the roll: 200 gives 140, which the clamp then cuts to the entry's maximum.
    const int64_t moved =
        int64_t{baseValue} + int64_t{factor} * (int64_t{rolledValue} - baseValue) / 100;
    // std::clamp is undefined when the upper bound is below the lower, so an entry with max under
    // min is pinned to min.
    entry.SetValue(static_cast<int32_t>(
        std::clamp(moved, int64_t{entry.min}, std::max(int64_t{entry.min}, int64_t{entry.max}))));
}

void WriteFlag(CValueList& values, int64_t key, bool on) {
    values.SetRawValue(key, on ? 1 : 0);
}

template <class Map, class Key>
auto ValueOr(const Map& map, const Key& key, typename Map::mapped_type fallback) {
    // Uses find because operator[] would insert the missing key, and RollAll goes through the keys
    // of groupEnabled.
    const auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

}  // namespace

int32_t ValueIdOf(int64_t key) {
    // 0 marks a key that is not randomized; rolling and scaling both skip such entries.
    return ValueOr(KeyTable(), key, 0);
}

int32_t GroupOf(int32_t valueId) {
    return ValueOr(GroupTable(), valueId, kNoGroup);
}

const std::vector<int32_t>& AllValueIds() {
    static const std::vector<int32_t> ids = [] {
        std::vector<int32_t> made;
        for (const auto& [id, group] : GroupTable())
            made.push_back(id);
        return made;
    }();
    return ids;
}

void VariantRandomizer::SetStrength(int32_t variant, int32_t strength) {
    if (variant < 0)
        return;
    // Variants come into being here: strength for variant 2 on an empty randomizer creates 0, 1
    // and 2. New ones copy the base as their roll, so they show no change until rolled, and the
    // base must be in place first.
    while (VariantCount() <= variant) {
        strengths.push_back(0);
        rolled.push_back(base);
    }
    strengths[static_cast<size_t>(variant)] = strength;
}

int32_t VariantRandomizer::GetStrength(int32_t variant) const {
    return variant >= 0 && variant < static_cast<int32_t>(strengths.size())
               ? strengths[static_cast<size_t>(variant)]
               : 0;
}

void VariantRandomizer::SetGroupEnabled(int32_t group, bool enabled) {
    // Also registers the group for RollAll, even when enabled is false.
    groupEnabled[group] = enabled;
    // Released variants return to live values once a switch changes; held ones stay as they are.
    parked.clear();
}

void VariantRandomizer::SetGroupVariance(int32_t group, int32_t variance) {
    groupVariance[group] = variance;
    parked.clear();
}

void VariantRandomizer::SetValueEnabled(int32_t valueId, bool enabled) {
    valueEnabled[valueId] = enabled;
    parked.clear();
}

bool VariantRandomizer::GetGroupFlag(int32_t group) const {
    return ValueOr(groupEnabled, group, false);
}

bool VariantRandomizer::IsGroupEnabled(int32_t group) const {
    // Colour and black-and-white exclude each other, so the stored flag counts only in the
    // matching mode. GetGroupFlag gives the flag without this test.
    if (group == kColor && blackAndWhite)
        return false;
    if (group == kBlackAndWhite && !blackAndWhite)
        return false;
    return GetGroupFlag(group);
}

int32_t VariantRandomizer::GroupVariance(int32_t group) const {
    return ValueOr(groupVariance, group, 0);
}

bool VariantRandomizer::IsValueEnabled(int32_t valueId) const {
    return ValueOr(valueEnabled, valueId, false);
}

void VariantRandomizer::RollAll() {
    // A set, since several entries share one id and each id must be rolled once.
    std::set<int32_t> present;
    for (const CValue& entry : base.entries)
        if (const int32_t id = ValueIdOf(entry.key); id != 0)
            present.insert(id);
    // Goes by the registered groups, whatever their flag, so a group switched on later already has
    // a roll to show.
    for (const auto& [group, enabled] : groupEnabled)
        for (const int32_t id : present)
            if (GroupOf(id) == group)
                RollValueId(id);
    parked.clear();
}

void VariantRandomizer::RollValueId(int32_t valueId) {
    for (CValueList& list : rolled)
        for (const CValue& entry : base.entries) {
            if (ValueIdOf(entry.key) != valueId)
                continue;
            // Draws around the base value, not the previous roll, so repeated rolls do not drift
            // away from the base.
            const int32_t drawn = DrawVariantValue(ValueOf(entry), entry.min, entry.max, generator);
            if (CValue* target = list.Find(entry.key))
                target->SetValue(drawn);
        }
}

const VariantRandomizer::Frozen* VariantRandomizer::FrozenOf(int32_t variant) const {
    // Held is looked up before parked, so a kept variant wins.
    if (const auto found = held.find(variant); found != held.end())
        return &found->second;
    if (const auto found = parked.find(variant); found != parked.end())
        return &found->second;
    return nullptr;
}

CValueList VariantRandomizer::RolledValues(int32_t variant) const {
    if (const Frozen* frozen = FrozenOf(variant))
        return frozen->values;
    CValueList result = base;
    if (variant < 0 || variant >= VariantCount())
        return result;
    const CValueList& roll = rolled[static_cast<size_t>(variant)];
    for (CValue& entry : result.entries) {
        const int32_t id = ValueIdOf(entry.key);
        const int32_t group = GroupOf(id);
        const CValue* drawn = roll.Find(entry.key);
        // Skipped entries keep the base value that result started with.
        if (id == 0 || drawn == nullptr || !IsGroupEnabled(group) || !IsValueEnabled(id))
            continue;
        WriteScaled(entry, ValueOf(entry), ValueOf(*drawn), GroupVariance(group));
    }
    return result;
}

CValueList VariantRandomizer::ApplyStrength(const CValueList& base, const CValueList& rolled,
                                            int32_t strength) {
    CValueList result = base;
    // Returns the base untouched; WriteScaled would clamp even an unmoved value to its range.
    if (strength == 0)
        return result;
    for (CValue& entry : result.entries)
        if (const CValue* drawn = rolled.Find(entry.key))
            WriteScaled(entry, ValueOf(entry), ValueOf(*drawn), strength);
    return result;
}

CValueList VariantRandomizer::VariantValues(int32_t variant) const {
    const Frozen* frozen = FrozenOf(variant);
    // A frozen variant keeps the mode it was stored with, even if the switch has changed since.
    const bool mono = frozen != nullptr ? frozen->blackAndWhite : blackAndWhite;
    // The second scaling starts from the base again: base 20, roll 80 and variance 50 give 50, and
    // strength 50 then gives 20 + 50 x 30 / 100 = 35. Strength is read live, so it still acts on
    // frozen variants.
    CValueList result = ApplyStrength(base, RolledValues(variant), GetStrength(variant));
    // The flags come last because the result is a copy of the base and would otherwise carry the
    // base's mode.
    WriteFlag(result, FourCC("kdFs"), mono);
    WriteFlag(result, FourCC("kdFa"), mono && IsValueEnabled(kFilter));
    return result;
}

void VariantRandomizer::KeepVariant(int32_t variant) {
    // Freezes the values before strength is applied. This must precede the erase: for a parked
    // variant RolledValues returns the parked values, which would be lost.
    held[variant] = Frozen{RolledValues(variant), blackAndWhite};
    parked.erase(variant);
}

void VariantRandomizer::ReleaseVariant(int32_t variant) {
    const auto found = held.find(variant);
    if (found == held.end())
        return;
    // Parking instead of dropping the values leaves the variant's look unchanged on release.
    parked[variant] = std::move(found->second);
    held.erase(found);
}

RandomizerSnapshot VariantRandomizer::TakeSnapshot() const {
    // The order must match the fields of RandomizerSnapshot. The base is not included, so a
    // restored roll is scaled from the base in place at that time.
    return {rolled, strengths, valueEnabled, groupVariance, groupEnabled, blackAndWhite};
}

void VariantRandomizer::RestoreSnapshot(const RandomizerSnapshot& snapshot) {
    rolled = snapshot.rolled;
    strengths = snapshot.strengths;
    valueEnabled = snapshot.valueEnabled;
    groupVariance = snapshot.groupVariance;
    groupEnabled = snapshot.groupEnabled;
    blackAndWhite = snapshot.blackAndWhite;
}

}  // namespace kelvadi
