/*
 * Turns presets into files and back, and lists the files of the preset folder. A save derives a
 * free or matching path from the group and name, lets the preset write itself as text and passes
 * that to the writer. A load parses the text into a copy and moves it over the preset only after
 * the last check. Replacing a preset is a save with overwrite followed by the removal of the
 * previous file, so it depends on the save recording the new path in the preset.
 */
#include "app/presets/PresetFile.h"

#include <algorithm>
#include <system_error>

#include "app/presets/CPreferences.h"
#include "app/presets/SettingsFile.h"
#include "app/presets/TextElement.h"
#include "foundation/CValueList.h"
#include "foundation/FileHelpers.h"

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kPresetExtension = u".xml";
constexpr int32_t kListLimit = 1000;
// Suffix 1 stands for the plain name, so the numbered names run from " (2)" to " (1000)".
constexpr int32_t kMaxSuffix = 1000;
// Bytes of a file name's stem: the file system allows 255 per name, and the collision
// suffix, the extension and the temporary file's ending must still fit.
constexpr size_t kMaxStemBytes = 200;
constexpr int32_t kFilterParameter = 2;  // CValue::scope of the filter's own parameters

bool IsForbiddenInName(char16_t c) {
    return c < 0x20 || c == 0x7F ||
           std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos;
}

bool IsLeadSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsTrailSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The stem cut at a whole character so that its UTF-8 form fits kMaxStemBytes.
std::u16string FitStem(std::u16string_view stem) {
    size_t bytes = 0;
    size_t i = 0;
    while (i < stem.size()) {
        const char16_t c = stem[i];
        size_t units = 1;
        size_t size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A surrogate pair is two units here but one character of four bytes in UTF-8, so both
        // halves are kept or dropped together.
        if (IsLeadSurrogate(c) && i + 1 < stem.size() && IsTrailSurrogate(stem[i + 1])) {
            units = 2;
            size = 4;
        } else if (IsLeadSurrogate(c) || IsTrailSurrogate(c)) {
            size = 1;  // a lone surrogate is written as "?"
        }
        // Tested before the character is added: of characters of 3 bytes, 66 fit (198 bytes), as
        // the next would make 201.
        if (bytes + size > kMaxStemBytes) {
            break;
        }
        bytes += size;
        i += units;
    }
    return std::u16string(stem.substr(0, i));
}

// Different presets can end in the same stem: group "Film" with the name "A/B" or "A:B" gives
// "Film_A_B" both times. ChoosePresetPath tells such presets apart by the suffix.
std::u16string SanitisedStem(std::u16string_view group, std::u16string_view name) {
    std::u16string stem(group);
    stem += u'_';
    stem += name;
    for (char16_t& c : stem) {
        if (IsForbiddenInName(c)) {
            c = u'_';
        }
    }
    return FitStem(stem);
}

// Letters outside A to Z are left alone, so the result does not depend on the locale.
char16_t LowerAsciiLetter(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerAscii(std::u16string_view text) {
    std::u16string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), LowerAsciiLetter);
    return lowered;
}

// Whether the file holds the preset of this name and group (an older save of it).
bool HoldsSamePreset(const fs::path& path, const CPreset& preset) {
    std::u16string text;
    // An unreadable file counts as another preset's, so the search passes over it and goes on to
    // the next suffix.
    if (!ReadSettingsText(path, text)) {
        return false;
    }
    std::u16string name, group;
    return ReadTextElement(name, text, u"Name") && ReadTextElement(group, text, u"Group") &&
           name == preset.name && group == preset.group;
}

// Where the preset goes in folder: its first file name, or the first suffixed one that is
// free or its own file. Without overwrite a file holding a preset of the same name and group
// is its place too (and the save is then refused): a copy is not written twice. Any other
// file belongs to another preset and is passed over. exists is set when the chosen file is
// there already.
FileStatus ChoosePresetPath(const CPreset& preset, const fs::path& folder, bool overwrite,
                            fs::path& path, bool& exists) {
    const std::u16string stem = SanitisedStem(preset.group, preset.name);
    // Compared with each candidate as a path, so a preset saved again finds its own file. It is
    // empty for a preset that has no file yet.
    const fs::path own = ToFilePath(preset.filePath);
    for (int32_t suffix = 1; suffix <= kMaxSuffix; ++suffix) {
        std::u16string name = stem;
        if (suffix > 1) {
            name += u" (" + ToPathText(std::to_string(suffix)) + u")";
        }
        name += kPresetExtension;
        path = folder / ToFilePath(name);
        std::error_code error;
        // The link itself is looked at, not its target, so a link that leads nowhere still counts
        // as a taken name.
        const fs::file_status status = fs::symlink_status(path, error);
        exists = fs::exists(status);
        // A missing file may set the error code too, and that is the free name being looked for.
        // Other errors end the search, because a file that may exist must not be overwritten.
        if (error && status.type() != fs::file_type::not_found) {
            return FileStatus::Failure("Cannot tell whether " + Quoted(path) + " exists.");
        }
        // If "Film_Warm.xml" belongs to another preset and "Film_Warm (2).xml" is free, the second
        // is chosen. With overwrite, a file of the same name and group that is not the preset's
        // own is passed over as well.
        if (!exists || (!own.empty() && path == own) ||
            (!overwrite && HoldsSamePreset(path, preset))) {
            return FileStatus::Success();
        }
    }
    return FileStatus::Failure("Too many presets in " + Quoted(folder) + " share the name " +
                               Quoted(ToFilePath(stem)) + ".");
}

// Whether the document's namespace names a later version of the preset format than ours
// (".../VL/2.0/filter/"). Texts without a namespace, or with another host, are read.
bool IsLaterFormat(const std::u16string& text) {
    constexpr std::u16string_view kMarker = u"/VL/";
    const size_t document = text.find(u"<rdf:Document");
    if (document == std::u16string::npos) {
        return false;
    }
    const size_t tagEnd = text.find(u'>', document);
    // Only the opening tag is searched, so "/VL/" in the preset's own texts further on cannot be
    // taken for the version.
    const std::u16string_view tag = std::u16string_view(text).substr(
        document, tagEnd == std::u16string::npos ? std::u16string::npos : tagEnd - document);
    const size_t marker = tag.find(kMarker);
    if (marker == std::u16string_view::npos) {
        return false;
    }
    size_t i = marker + kMarker.size();
    int32_t major = 0;
    bool digits = false;
    // The bound on major stops a long run of digits from overflowing; the largest value reached is
    // 9999. Only the part before the dot counts: "2.9" gives 2 and is read, "3.0" gives 3 and is
    // refused.
    while (i < tag.size() && tag[i] >= u'0' && tag[i] <= u'9' && major < 1000) {
        major = major * 10 + (tag[i++] - u'0');
        digits = true;
    }
    return digits && major > 2;
}

// One matching parameter is enough, so a file that lacks some of them still loads. An owner that
// declares no filter parameters has nothing to match, and then the answer is true.
bool HoldsFilterParameter(const CPreset& read, const CValueList& parameters) {
    bool declared = false;
    for (const CValue& parameter : parameters.entries) {
        if (parameter.scope == kFilterParameter) {
            declared = true;
            if (read.Find(parameter.key)) {
                return true;
            }
        }
    }
    return !declared;
}

}  // namespace

std::u16string PresetFileName(std::u16string_view group, std::u16string_view name) {
    return SanitisedStem(group, name) + std::u16string(kPresetExtension);
}

FileStatus LoadPresetFile(CPreset& preset, bool lastUsed) {
    CPresetOwner* owner = preset.GetPresetOwner();
    if (!owner) {
        return FileStatus::Failure("The preset has no application to read it for.");
    }
    const fs::path path = lastUsed ? GetLastUsedFilePath(*owner) : ToFilePath(preset.filePath);
    if (path.empty()) {
        return FileStatus::Failure("There is no settings folder to read the last settings from.");
    }
    std::u16string text;
    if (FileStatus read = ReadSettingsText(path, text); !read) {
        return read;
    }
    if (IsLaterFormat(text)) {
        return FileStatus::Failure("The preset file " + Quoted(path) +
                                   " was written by a later version and cannot be read.");
    }
    const CValueList* parameters = owner->GetLiveValues();
    // The copy keeps the preset's other fields, but its values are cleared so that the checks
    // below see only what the file supplied.
    CPreset loaded = preset;
    loaded.entries.clear();
    const bool named = loaded.ReadPreset(text, parameters);
    // The null test has to come before HoldsFilterParameter, which takes the list by reference.
    if (loaded.entries.empty() || !parameters || !HoldsFilterParameter(loaded, *parameters)) {
        return FileStatus::Failure("The file " + Quoted(path) +
                                   " holds no settings of this filter.");
    }
    if (!named && !lastUsed) {
        return FileStatus::Failure("The preset file " + Quoted(path) + " has no name.");
    }
    preset = std::move(loaded);
    return FileStatus::Success();
}

FileStatus SavePresetFile(CPreset& preset, bool lastUsed, bool overwrite,
                          const SettingsWriter& write) {
    CPresetOwner* owner = preset.GetPresetOwner();
    if (!owner) {
        return FileStatus::Failure("The preset has no application to be saved for.");
    }
    fs::path path;
    if (lastUsed) {
        path = GetLastUsedFilePath(*owner);
        if (path.empty()) {
            return FileStatus::Failure("There is no settings folder to save the settings in.");
        }
    } else {
        if (preset.name.empty()) {
            return FileStatus::Failure("A preset needs a name to be saved.");
        }
        const CPreferences* preferences = owner->GetPreferences();
        if (!preferences || preferences->presetFolder.empty()) {
            return FileStatus::Failure("There is no preset folder to save the preset in.");
        }
        bool exists = false;
        const FileStatus chosen = ChoosePresetPath(preset, ToFilePath(preferences->presetFolder),
                                                   overwrite, path, exists);
        if (!chosen) {
            return chosen;
        }
        // Without overwrite, an existing file is chosen only when it is the preset's own or holds
        // the same name and group, so this refusal never concerns another preset.
        if (exists && !overwrite) {
            return FileStatus::Exists("The preset file " + Quoted(path) + " exists already.");
        }
    }
    std::u16string text;
    preset.WritePreset(text, owner->GetLiveValues(), lastUsed ? 2u : 1u);
    if (FileStatus written = write(path, text); !written) {
        return written;
    }
    // Set only after the write succeeded, so a failed save leaves the preset pointing at its
    // former file.
    preset.filePath = ToPathText(path);
    return FileStatus::Success();
}

FileStatus ReplacePresetFile(CPreset& preset) {
    const std::u16string previous = preset.filePath;
    // With only the notes changed, the search can reach the preset's own file and rewrite it in
    // place. Renaming "Warm" to "Cool" in group "Film" writes "Film_Cool.xml" if that is free, and
    // "Film_Warm.xml" is removed afterwards.
    FileStatus saved = SavePresetFile(preset, false, true);
    if (!saved) {
        preset.filePath = previous;
        return saved;
    }
    // Without this comparison, a rewrite in place would delete the file just written. The result
    // of the removal is not reported: the save counts as done either way.
    if (!previous.empty() && ToFilePath(previous) != ToFilePath(preset.filePath)) {
        RemoveFileQuietly(ToFilePath(previous));
    }
    return saved;
}

std::u16string PresetFileExtension(const fs::path& path) {
    std::u16string extension = ToPathText(path.filename().extension());
    // Without a colon, find gives npos and the whole extension stays; ".xml:tag" becomes ".xml".
    extension = extension.substr(0, extension.find(u':'));
    return LowerAscii(extension);
}

bool IsListedPresetFile(const fs::path& path) {
    const std::u16string extension = PresetFileExtension(path);
    return extension == u".xml" || extension == u".dms";
}

void CPresetFile::GetPresetFileNames(CPresetOwner* owner, std::vector<std::u16string>& files) {
    // Cleared before the early return, so a missing folder gives an empty list and not the
    // previous one.
    files.clear();
    const CPreferences* preferences = owner ? owner->GetPreferences() : nullptr;
    if (!preferences || preferences->presetFolder.empty()) {
        return;
    }
    // The limit applies before the last-used files are dropped, so a full folder can give slightly
    // fewer names than 1000.
    for (const fs::path& path :
         list_folder_files(ToFilePath(preferences->presetFolder), IsListedPresetFile, kListLimit)) {
        const fs::path name = path.filename();
        if (name == "Last Used.dms" || name == "LastUsed.xml") {
            continue;
        }
        files.push_back(ToPathText(path));
    }
    // Greatest first; a text that is a prefix of another counts as the smaller.
    std::sort(files.begin(), files.end(), [](const std::u16string& a, const std::u16string& b) {
        // The swapped operands give the descending order. Paths that differ only in the case of A
        // to Z count as equal, and std::sort does not fix their order.
        return LowerAscii(b) < LowerAscii(a);
    });
}
