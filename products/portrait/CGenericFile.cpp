/*
 * Builds paths in the settings folder and lists, reads, writes and deletes the files they name. A
 * caller sets the path directly or through BuildSettingsPath, and the later calls work on that one
 * stored string, which MakePath and AppendExtension lengthen in place. Both readers share
 * ReadWholeFile and differ only in how they decode its bytes. File system calls here take an error
 * code, so their failures turn into a false result or a skipped entry.
 */
#include "products/portrait/CGenericFile.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include "app/presets/SettingsFile.h"
#include "foundation/PathHelpers.h"
#include "foundation/TextHelpers.h"

namespace fs = std::filesystem;

namespace {

std::u16string_view OrDefault(const char16_t* text, std::u16string_view fallback) {
    return text && *text ? std::u16string_view(text) : fallback;
}

bool EndsInSeparator(const std::u16string& path) {
    return !path.empty() && (path.back() == u'/' || path.back() == u'\\');
}

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// An empty extension matches names that end in a dot, such as "notes.".
bool HasExtension(const std::u16string& name, std::u16string_view extension) {
    if (extension == u"*")
        return true;
    // The size test comes first because the subtraction is unsigned and would wrap for a short
    // name. For "a.TXT" and "txt" the dot is looked for at 5 - 3 - 1 = 1.
    if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != u'.')
        return false;
    return std::equal(extension.begin(), extension.end(), name.end() - extension.size(),
                      [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); });
}

// The whole regular file; nothing when it cannot be opened or fewer bytes arrive than its size.
std::optional<std::string> ReadWholeFile(const std::u16string& path) {
    const fs::path file = ToFilePath(path);
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(file, error))
        return std::nullopt;
    const uintmax_t size = fs::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    // The size is valid only when no error was set, so this test must come before the buffer is
    // allocated from it. An empty file passes and gives an empty string, which differs from no
    // result.
    if (error || !in)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<uintmax_t>(in.gcount()) != size)
        return std::nullopt;
    return bytes;
}

}  // namespace

// An empty component still adds the separator, so "a" becomes "a/".
void AppendPathComponent(std::u16string& path, std::u16string_view component) {
    if (!path.empty() && !EndsInSeparator(path))
        path += u'/';
    path += component;
}

bool CGenericFile::BuildSettingsPath(const char16_t* subFolder, const char16_t* name,
                                     const char16_t* extension, const char16_t* maker,
                                     const char16_t* productCode, const char16_t* version) {
    const std::optional<fs::path> appData = GetAppDataFolder();
    if (!appData)
        return false;
    std::u16string folder = ToPathText(*appData);
    // create_directory makes one level at a time, so the folder grows step by step and each level
    // must exist before the next. An empty sub-folder is skipped. Levels made before a failure
    // stay on disk.
    for (std::u16string_view level : {OrDefault(maker, u"Qorvane"), OrDefault(productCode, u"VL4"),
                                      OrDefault(version, u"4.0"), OrDefault(subFolder, u"")}) {
        if (level.empty())
            continue;
        AppendPathComponent(folder, level);
        std::error_code error;
        fs::create_directory(ToFilePath(folder), error);
        if (error)
            return false;
    }
    // The member changes only once all folders exist, which keeps the old path on failure.
    path = folder;
    if (name && *name)
        MakePath(name);
    if (extension && *extension)
        AppendExtension(extension);
    return true;
}

void CGenericFile::ListFiles(std::vector<std::u16string>& list, const char16_t* extension) {
    std::error_code error;
    std::vector<std::u16string> names;
    for (fs::directory_iterator entry(ToFilePath(path), error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code lets one unreadable entry be skipped without ending the loop,
        // which stops on the other one.
        std::error_code kindError;
        std::u16string name = ToPathText(entry->path().filename());
        if (!entry->is_directory(kindError) && !kindError &&
            HasExtension(name, OrDefault(extension, u"")))
            names.push_back(std::move(name));
    }
    // Names sort by UTF-16 code unit, so "B" comes before "a" and "10" before "2". Entries already
    // in the caller's list are neither cleared nor sorted.
    std::sort(names.begin(), names.end());
    for (const std::u16string& name : names) {
        std::u16string full = path;
        AppendPathComponent(full, name);
        list.push_back(std::move(full));
    }
}

bool CGenericFile::WriteText(const std::u16string& text) {
    return !path.empty() && static_cast<bool>(WriteSettingsText(ToFilePath(path), text));
}

bool CGenericFile::ReadBytesAsText(std::u16string& out) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    out = AnsiToWide(*bytes);
    return true;
}

bool CGenericFile::ReadText(std::u16string& out) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    std::u16string text;
    // An odd last byte is dropped: the bytes 41 00 42 give just "A".
    for (size_t at = 0; at + 1 < bytes->size(); at += 2) {
        // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended and setting
        // the upper bits. The bytes 34 12 give 0x1234.
        const auto unit = static_cast<char16_t>(static_cast<uint8_t>((*bytes)[at]) |
                                                static_cast<uint8_t>((*bytes)[at + 1]) << 8);
        if (unit == 0)
            break;
        text += unit;
    }
    out = std::move(text);
    return true;
}

// A folder at the path counts as existing too.
bool CGenericFile::Exists() {
    std::error_code error;
    return !path.empty() && fs::exists(ToFilePath(path), error);
}

const std::u16string& CGenericFile::MakePath(const char16_t* name) {
    AppendPathComponent(path, name ? name : u"");
    return path;
}

const std::u16string& CGenericFile::AppendExtension(const char16_t* extension) {
    path += u'.';
    path += extension ? extension : u"";
    return path;
}

bool CGenericFile::Delete(const std::u16string& other) {
    const std::u16string& target = other.empty() ? path : other;
    if (target.empty())
        return false;
    const fs::path file = ToFilePath(target);
    std::error_code error;
    // fs::remove would also delete an empty folder, hence this test. symlink_status does not
    // follow links, so a link to a folder is removed as a link and its target stays.
    if (fs::is_directory(fs::symlink_status(file, error)))
        return false;
    return fs::remove(file, error) && !error;
}
