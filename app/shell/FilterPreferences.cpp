/*
 * Turns a table of rows into the application's preferences and works out a thread count from one
 * of them. DeclareFilterPreferences first adds a value for every row, then finds some of them
 * again by key to attach their choice labels. PreparationThreadCount looks its value up afresh on
 * each call, so a changed setting counts from the next call on.
 */
#include "app/shell/FilterPreferences.h"

#include <span>
#include <thread>

#include "app/shell/CApplication.h"
#include "foundation/FourCC.h"

namespace {

// The table fills a row by position, so the order of these fields must match its columns. Each row
// keeps defaultValue within min and max.
struct Preference {
    uint32_t key;
    // May be shorter than longLabel: prTi has "Cache" here and "Thumbnail Cache Size" there.
    const char16_t* label;
    const char16_t* longLabel;  // also the short label
    int32_t kind;
    int32_t min;
    int32_t max;
    int32_t defaultValue;
};

// The bracketing parameter holds the four-character key of the value the bracketing dialog
// varies, so its range is that of a key: any non-negative 32-bit number.
constexpr int32_t kAnyKey = 2147483647;

// clang-format off
constexpr Preference kPreferences[] = {
    {qv::FourCC("prWw"), u"Window Width", u"Window Width", 0, 1366, 10000, 1366},
    {qv::FourCC("prWh"), u"Window Height", u"Window Height", 0, 752, 10000, 752},
    {qv::FourCC("prWx"), u"Window Pos X", u"Window Pos X", 0, -10000, 10000, -1},
    {qv::FourCC("prWy"), u"Window Pos Y", u"Window Pos Y", 0, -10000, 10000, -1},
    {qv::FourCC("prWz"), u"Window Maximized", u"Window Maximized", 0, 0, 1, 0},
    {qv::FourCC("prCg"), u"Collapsed Groups", u"Collapsed Groups", 0, 0, 2147483647, 0},
    {qv::FourCC("prTm"), u"Color Theme", u"Color Theme", 4, 0, 1, 0},
    {qv::FourCC("prBl"), u"Brightness", u"Brightness", 0, 0, 100, 80},
    {qv::FourCC("prPb"), u"Background Color", u"Main Preview Background Color", 1, 0, 100, 50},
    {qv::FourCC("prTb"), u"Thumbnail", u"Thumbnail Background Color", 1, 0, 100, 20},
    {qv::FourCC("prMm"), u"Match Background with Mask Color", u"Match Background with Mask Color", 0, 0, 1, 1},
    {qv::FourCC("prXX"), u"Open preview at 100%", u"Open preview at 100%", 0, 0, 1, 0},
    {qv::FourCC("prTc"), u"Thread Count", u"Thread Count", 4, 0, 8, 0},
    {qv::FourCC("prPm"), u"Preview Mode", u"Preview Mode", 0, 0, 1, 1},
    {qv::FourCC("prPs"), u"Preview Split View", u"Preview Split View", 0, 0, 2, 0},
    {qv::FourCC("prMe"), u"Auto Expand Preview", u"Auto Expand Mask Preview", 0, 0, 1, 1},
    {qv::FourCC("prMl"), u"Default Latitude", u"Default Latitude", 0, 10, 100, 40},
    {qv::FourCC("prSe"), u"Auto-switch to \"Expand Mask Color\"", u"Auto-switch to \"Expand Mask Color\"", 0, 0, 1, 1},
    {qv::FourCC("prBp"), u"Bracketing Parameter", u"Bracketing Parameter", 0, 0, kAnyKey, 0},
    {qv::FourCC("prBr"), u"Bracketing Previews", u"Bracketing Previews", 0, 3, 7, 3},
    {qv::FourCC("prBs"), u"Bracketing Step", u"Bracketing Step", 0, 2, 30, 2},
    {qv::FourCC("prBc"), u"Bracketing Replace Previews", u"Bracketing Replace Previews", 0, 0, 1, 1},
    {qv::FourCC("prIm"), u"Presets Imported", u"Presets Imported", 0, 0, 1, 0},
    {qv::FourCC("prU1"), u"Check for Updates", u"Check for Updates", 0, 0, 1, 1},
    {qv::FourCC("prU2"), u"Update Schedule", u"Update Schedule", 0, 0, 2, 0},
    {qv::FourCC("prU3"), u"Last Time Updated", u"Last Time Updated", 0, 0, 2147483647, 0},
    {qv::FourCC("prTx"), u"Maximum Cached", u"Maximum Cached", 0, 0, 100, 40},
    {qv::FourCC("prTi"), u"Cache", u"Thumbnail Cache Size", 0, 1, 40, 5},
    {qv::FourCC("prTs"), u"Maximum Size", u"Maximum Thumbnail Size", 0, 200, 700, 480},
    {qv::FourCC("prBo"), u"Use Last Params", u"Use Parameters From Last Session As Default", 0, 0, 1, 0},
    {qv::FourCC("prBf"), u"Show File Names", u"Show File Names", 0, 0, 1, 0},
    {qv::FourCC("prBb"), u"Prepare On Startup", u"Prepare Editable Versions At The Beginning", 0, 0, 1, 0},
    {qv::FourCC("prJp"), u"Quality", u"Quality", 0, 6, 12, 11},
    {qv::FourCC("prTC"), u"Compression", u"Compression", 4, 0, 2, 0},
    {qv::FourCC("prDc"), u"Data Collection Accepted", u"Data Collection Accepted", 0, -1, 1, -1},
    {qv::FourCC("prDa"), u"Ask about Data Collection", u"Ask about Data Collection", 0, -1, 1, 1},
    {qv::FourCC("prLn"), u"Language", u"Language", 4, 0, 3, 0},
};
// clang-format on

struct Items {
    // Has to be a key from kPreferences; the labels of a key that is not found are silently
    // dropped.
    uint32_t key;
    std::span<const char16_t* const> labels;
};

constexpr const char16_t* kThemeItems[] = {u"Black", u"Silver"};
// A label's position is the number it stands for: 0 is Auto and 5 is "5". The nine labels cover
// prTc's range of 0 to 8, so a new limit has to be set here, in that row and in kMaxThreads.
constexpr const char16_t* kThreadItems[] = {u"Auto", u"1", u"2", u"3", u"4",
                                            u"5",    u"6", u"7", u"8"};
constexpr const char16_t* kCompressionItems[] = {u"Same As Original", u"None", u"Zip"};

// prTc and prTC differ only in the case of the last letter, yet are separate preferences: the
// thread count and the compression.
constexpr Items kItems[] = {{qv::FourCC("prTm"), kThemeItems},
                            {qv::FourCC("prTc"), kThreadItems},
                            {qv::FourCC("prTC"), kCompressionItems}};

}  // namespace

void DeclareFilterPreferences(CApplication& application) {
    for (const Preference& row : kPreferences) {
        // The arguments that do not come from the row are the same for every preference.
        application.AddPreference(CValue(row.key, row.label, row.longLabel, row.longLabel, row.min,
                                         row.max, row.defaultValue, 1, 100, row.kind, 0, -1, -1,
                                         u"", false));
    }
    // The labels need a second pass because Find can only return values that the loop above has
    // already added.
    CPreferences* preferences = application.GetPreferences();
    for (const Items& items : kItems) {
        if (CValue* value = preferences->Find(items.key)) {
            // The order of the labels is kept, since it ties each one to its number.
            for (const char16_t* label : items.labels) {
                value->AddItem(label);
            }
        }
    }
}

int32_t PreparationThreadCount(CApplication& application) {
    constexpr int32_t kMaxThreads = 8;
    constexpr int32_t kFallbackThreads = 2;
    const CValue* threads = application.GetPreferences()->Find(qv::FourCC("prTc"));
    // A missing preference counts as 0 and so takes the same path as Auto.
    int32_t count = threads ? threads->GetValue(threads->currentLevel) : 0;
    if (count == 0) {
        // The standard lets this return 0 when the number is not known; the range check below then
        // gives 2.
        count = static_cast<int32_t>(std::thread::hardware_concurrency());
    }
    // A count above the limit is replaced, not cut down to it: 8 hardware threads give 8, but 12
    // give 2.
    return count >= 1 && count <= kMaxThreads ? count : kFallbackThreads;
}
