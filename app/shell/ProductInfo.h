#pragma once
// The build constants of a product that the application objects need: its name (captions),
// the short code and version that name its settings folder, the previous version whose
// presets are imported once, the version digits and build of the version text, and the codes
// the diagnostic log is started with and uploaded under, and the smallest photo the program
// filters.

#include <cstdint>
#include <string_view>

// The host code of a product run as a photo editor's plug-in.
inline constexpr std::string_view kPluginHostCode = "PS";

struct ProductInfo {
    std::u16string_view name;             // "Kelvadi"
    std::u16string_view code;             // "KD": the settings folder and the log upload
    std::u16string_view version;          // "3.0": the settings folder
    std::u16string_view previousVersion;  // "2.1": the folder presets are imported from
    int32_t versionDigits = 0;            // 3155 for version 3.1.5.5
    std::string_view buildLetter;         // "D"
    int32_t buildNumber = 0;              // 131
    std::string_view logTag;              // product and host: "KDLR" standalone, "KDPS" plug-in
    std::string_view hostCode;            // "LR" standalone, "PS" plug-in
    // The shorter side, in pixels, below which the standalone program does not filter a photo
    // (its engine needs at least this much picture).
    int32_t minimumSourceSide = 320;
    // The code its diagnostic logs are uploaded under ("KD", "DQ"); empty: the product
    // uploads none.
    std::string_view uploadCode;
};
