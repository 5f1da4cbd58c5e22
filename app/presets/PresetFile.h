#pragma once
// Preset files: reading a preset from its file, writing it into the preset folder, and
// listing the folder. Files hold the preset text (CPreset) in UTF-16 little-endian; they
// are named from the group and the name, "GROUP_NAME.xml", and legacy ".dms" files are read
// as well. Writes go through a temporary file and a rename (WriteSettingsText), so a failed
// write never damages a file, and every failure is reported with the file's name.
//
// A file name is made only from the preset's texts, never from anything read from a file:
// the characters \ / : * ? " < > | and control characters become "_", so a name can never
// reach outside the preset folder, and the name is shortened to fit the file system's limit
// on name length. Two presets whose names give the same file name get distinct files: the
// later one is written as "GROUP_NAME (2).xml" and so on. UI thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/CPresetOwner.h"
#include "app/presets/FileStatus.h"
#include "app/presets/SettingsFile.h"

// The file name (without folder) a preset of this group and name is first written to.
std::u16string PresetFileName(std::u16string_view group, std::u16string_view name);

// Reads the preset's file (lastUsed: the last-used settings file) into the preset, against
// the owner's live parameters. The preset is changed only on success: its values are
// replaced by those of the file. Fails for an unreadable, empty or oversized file, a text
// written by a later version of the format, a text holding none of this product's filter
// parameters and, unless lastUsed, a preset without a name.
FileStatus LoadPresetFile(CPreset& preset, bool lastUsed);

// Writes the preset (lastUsed: as the last-used settings) with the values of its category
// (1 presets, 2 last-used settings) and makes the written file its file path. Without
// overwrite, an existing file of the same preset is left alone and the answer is a failure.
// Fails without an owner, without a name (except for the last-used settings, which have
// none), without a preset folder, and when the file cannot be written.
FileStatus SavePresetFile(CPreset& preset, bool lastUsed, bool overwrite,
                          const SettingsWriter& write = WriteSettingsText);

// Rewrites the preset after its name, group or notes changed: the new file is written
// first, and the previous file (its file path before the call) is removed only once that
// succeeded and only when it is another file. A failure leaves the old file and the
// preset's file path as they were.
FileStatus ReplacePresetFile(CPreset& preset);

// The file name's extension as std::filesystem defines it, up to a colon in it, with the
// letters A to Z lowered: ".xml" for "Film_Warm.XML".
std::u16string PresetFileExtension(const std::filesystem::path& path);
// The listing's filter: the extension (PresetFileExtension) is ".xml" or ".dms".
bool IsListedPresetFile(const std::filesystem::path& path);

class CPresetFile {
public:
    // The preset files of the owner's preset folder: at most 1000 (the first in name
    // order), folders and "Last Used.dms" / "LastUsed.xml" left out, in descending order of
    // their paths with the letters A to Z lowered. Empty without a folder.
    static void GetPresetFileNames(CPresetOwner* owner, std::vector<std::u16string>& files);
};
