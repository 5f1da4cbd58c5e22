#pragma once
// The model of the variants dialog: five (or any number of) variants of the film-grain
// values. The randomizer keeps the base values, one rolled list per variant, which parameter
// groups and value kinds take part, how far each group may stray (its variance, 0..100) and
// how strongly each variant applies its roll (its strength, 0..100), and computes from these
// the value list each variant is rendered with. A variant can be held (its values frozen
// while new rolls come) and, once released, stays parked with its values until the next
// change of the settings.
//
// Rules shared by every operation:
// - All arithmetic is on the integer values of the entries: an entry's value is its value at
//   its current level (level -1 when it has none), and writing sets the current level and
//   level -1. Products are divided by 100 with truncation toward zero, then clamped to the
//   entry's range.
// - Only the 58 parameters that have a value kind are ever changed (ValueIdOf).
// - New values are drawn from the roll generator (VariantRollGenerator): uniformly within
//   half the parameter's full range of the base value, cut to the range.
// - UI thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/CValueList.h"
#include "products/grain/VariantRollGenerator.h"

namespace kelvadi {

namespace KD_RAND {

// The value kinds, as the dialog's check boxes name them (9 is not used).
enum value_id : int32_t {
    kIntensity = 1,
    kGrainColor = 2,
    kToneHighlights = 3,
    kToneMidtones = 4,
    kToneShadows = 5,
    kHue = 6,
    kSaturation = 7,
    kBrightness = 8,
    kFilter = 10,
    kResponse = 11,
    kBalance = 12,
    kToningHighlights = 13,
    kToningShadows = 14,
};

// The groups: colour mode and black-and-white mode have a COLOR group each.
enum value_group : int32_t {
    kNoGroup = 0,
    kGrain = 1,
    kTone = 2,
    kColor = 3,
    kBlackAndWhite = 4,
    kToning = 5,
};

}  // namespace KD_RAND

// The value kind of a parameter key; 0 for a key the randomizer never changes.
int32_t ValueIdOf(int64_t key);
// The group of a value kind; 0 for an id outside the table.
int32_t GroupOf(int32_t valueId);
// The 13 value kinds in ascending order.
const std::vector<int32_t>& AllValueIds();

// What a history entry restores: everything but the base, the held and the parked variants.
struct RandomizerSnapshot {
    std::vector<CValueList> rolled;
    std::vector<int32_t> strengths;
    std::map<int32_t, bool> valueEnabled;
    std::map<int32_t, int32_t> groupVariance;
    std::map<int32_t, bool> groupEnabled;
    bool blackAndWhite = false;
};

class VariantRandomizer {
public:
    explicit VariantRandomizer(VariantRollGenerator& generator = VariantRollGenerator::Shared())
        : generator(generator) {}

    // Called once, before any variant exists.
    void SetBase(const CValueList& values) { base = values; }
    const CValueList& GetBase() const { return base; }
    // Grows the variants (strength 0, rolled list a copy of the base) until it exists.
    void SetStrength(int32_t variant, int32_t strength);
    int32_t GetStrength(int32_t variant) const;
    int32_t VariantCount() const { return static_cast<int32_t>(rolled.size()); }

    // Each of these changes the settings and so drops the parked variants.
    void SetGroupEnabled(int32_t group, bool enabled);
    void SetGroupVariance(int32_t group, int32_t variance);
    void SetValueEnabled(int32_t valueId, bool enabled);
    // Group 3 counts only without black-and-white mode, group 4 only with it; a group never
    // set counts as off.
    bool IsGroupEnabled(int32_t group) const;
    // The group's own switch, whatever the mode.
    bool GetGroupFlag(int32_t group) const;
    // 0 for a group never set.
    int32_t GroupVariance(int32_t group) const;
    // Off for a kind never set.
    bool IsValueEnabled(int32_t valueId) const;
    void SetBlackAndWhite(bool on) { blackAndWhite = on; }
    bool IsBlackAndWhite() const { return blackAndWhite; }
    void DropParked() { parked.clear(); }

    // Draws new values for every value kind of every group that was ever set, in ascending
    // group and kind order (switched-off groups too, so the sequence does not depend on the
    // switches), then drops the parked variants.
    void RollAll();
    // For every variant in order and every base entry of the kind in list order, a new value
    // drawn around the base entry's.
    void RollValueId(int32_t valueId);

    // The held (else parked) values of the variant, else the base with every entry of an
    // enabled kind of an enabled group moved by variance/100 of its roll.
    CValueList RolledValues(int32_t variant) const;
    // A copy of the base in which every entry that rolled holds gets base + s x (rolled -
    // base) / 100 (unchanged for s = 0).
    static CValueList ApplyStrength(const CValueList& base, const CValueList& rolled,
                                    int32_t strength);
    // The values the variant shows and hands back: its rolled values at its strength, with
    // 'kdFs' its black-and-white flag and 'kdFa' set when that flag and the "Filter" kind are.
    CValueList VariantValues(int32_t variant) const;

    // Freezes the variant's current values with the current black-and-white mode.
    void KeepVariant(int32_t variant);
    // A held variant becomes parked.
    void ReleaseVariant(int32_t variant);
    bool IsHeld(int32_t variant) const { return held.count(variant) != 0; }
    bool IsParked(int32_t variant) const { return parked.count(variant) != 0; }

    RandomizerSnapshot TakeSnapshot() const;
    void RestoreSnapshot(const RandomizerSnapshot& snapshot);

private:
    struct Frozen {
        CValueList values;
        bool blackAndWhite = false;
    };
    // The held entry of the variant, else its parked one; null when it is neither.
    const Frozen* FrozenOf(int32_t variant) const;

    VariantRollGenerator& generator;
    CValueList base;
    std::vector<CValueList> rolled;
    std::vector<int32_t> strengths;
    std::map<int32_t, Frozen> held;
    std::map<int32_t, Frozen> parked;
    std::map<int32_t, bool> valueEnabled;
    std::map<int32_t, int32_t> groupVariance;
    std::map<int32_t, bool> groupEnabled;
    bool blackAndWhite = false;
};

}  // namespace kelvadi
