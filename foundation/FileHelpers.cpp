/*
 * Reads and writes whole files through C streams, and lists or removes directory entries through
 * std::filesystem. Both readers share ReadLeadingBytes, which measures the file and lets a
 * callback turn that length into a byte count. Both writers prepare their bytes in memory and end
 * in WriteWholeBytes. A failed read travels as an empty optional, which the public readers flatten
 * into an empty result.
 */
#include "foundation/FileHelpers.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// File offsets are longs, which are 64-bit here, so lengths beyond 2 GiB are exact.
static_assert(sizeof(long) >= sizeof(int64_t));

// Closes the stream on every early return. The result of fclose is dropped here, which is why
// WriteWholeBytes closes its stream by hand.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The first bytes of the file: the whole file when wanted(length) is not below its
// length, else that many; nothing when the file cannot be read whole.
template <typename Wanted>
std::optional<std::string> ReadLeadingBytes(const fs::path& path, Wanted wanted) {
    if (path.empty())
        return std::nullopt;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    int64_t length = std::ftell(file.get());
    if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    int64_t count = std::min(length, wanted(length));
    std::string bytes(static_cast<size_t>(count), '\0');
    // An empty file asks for 0 bytes and gets 0, so it yields an empty string rather than nullopt.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::nullopt;
    return bytes;
}

bool WriteWholeBytes(const fs::path& path, std::string_view bytes, bool append) {
    if (path.empty() || bytes.empty())
        return false;
    File file(std::fopen(path.c_str(), append ? "ab" : "wb"));
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // fwrite may only have filled the stream's buffer, so a full disk can first show in fclose.
    // release() keeps FileCloser from closing the stream a second time, and the close stands left
    // of the && so that it also runs after a short write.
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace

std::vector<fs::path> list_folder_files(const fs::path& folder, const FileFilter& filter,
                                        int32_t limit) {
    std::vector<fs::path> files;
    if (folder.empty())
        return files;
    std::error_code error;
    try {
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            bool isFolder = it->is_directory(error);
            if (error)
                break;
            if (!isFolder && (!filter || filter(it->path())))
                files.push_back(it->path());
        }
    } catch (...) {
        // A filter that raises ends the listing, like any other error.
    }
    // Directory order is unspecified, so the sort must come before the cut for a limit to keep the
    // first names.
    std::sort(files.begin(), files.end());
    if (limit > 0 && files.size() > static_cast<size_t>(limit))
        files.resize(static_cast<size_t>(limit));
    return files;
}

std::string ReadFileBytes(const fs::path& path, int32_t maximum) {
    auto bytes = ReadLeadingBytes(path, [maximum](int64_t length) {
        return maximum > 0 && maximum < length ? int64_t{maximum} : length;
    });
    return bytes.value_or(std::string());
}

std::u16string ReadFileText(const fs::path& path, int32_t maximum) {
    auto bytes = ReadLeadingBytes(path, [maximum](int64_t length) {
        // Widened before doubling, since a maximum above 1073741823 would overflow 32 bits.
        int64_t wanted = 2 * int64_t{maximum};
        return maximum > 0 && wanted < length ? wanted : length;
    });
    if (!bytes || bytes->size() % 2 != 0)
        return {};
    std::u16string text(bytes->size() / 2, u'\0');
    // Low byte first: bytes 0x41 0x04 give 0x0441. The unsigned char casts stop a low byte of 0x80
    // or more from sign-extending into the high half.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                        static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8);
    return text;
}

bool WriteFileBytes(const fs::path& path, std::string_view bytes, bool append) {
    if (!append)
        return WriteWholeBytes(path, bytes, false);
    std::string lines;
    // Reserves for one line feed in 16 bytes; with more of them the string simply grows.
    lines.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return WriteWholeBytes(path, lines, true);
}

bool WriteFileText(const fs::path& path, std::u16string_view text, bool append) {
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return WriteWholeBytes(path, bytes, append);
}

bool RemoveFileQuietly(const fs::path& path) {
    std::error_code error;
    // fs::remove would also delete an empty folder, so folders are turned away first.
    // symlink_status does not follow links, so a link to a folder is removed as a link.
    if (fs::is_directory(fs::symlink_status(path, error)))
        return false;
    return fs::remove(path, error) && !error;
}
