/*
 * Sends log files from a worker thread and controls that thread's life. StartLogUpload fills a new
 * uploader and starts the worker, which for each file reads the bytes, builds a signed record,
 * posts it as JSON and removes the file on success. The owning thread and the worker share the
 * uploader object: the stop flag ends the loop between files, and the abandon time cuts short a
 * request in flight. Stopping joins the worker, which has to happen before the uploader is freed.
 */
#include "diagnostics/LogUploader.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "diagnostics/InstallationId.h"
#include "foundation/PostJson.h"
#include "foundation/RegistryHelpers.h"
#include "platform/folders/PrivateFile.h"

namespace fs = std::filesystem;

namespace diagnostics {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendJsonString(std::string& json, std::string_view value) {
    json += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<uint8_t>(c) < 0x20) {
            json += fmt::format("\\u{:04x}", static_cast<uint8_t>(c));
        } else {
            json += c;
        }
    }
    json += '"';
}

std::optional<int32_t> ParsePort(const std::string& text) {
    // Digits only and at most five of them keep the number at 99999 or below, so stoi can neither
    // throw nor overflow; the range check then drops 0 and 65536 upwards.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int32_t port = std::stoi(text);
    return port >= 1 && port <= 65535 ? std::optional<int32_t>(port) : std::nullopt;
}

// Whether the path names an entry of the folder itself (not of a folder below it).
bool IsInFolder(const fs::path& path, const fs::path& folder) {
    return !folder.empty() && path.has_filename() &&
           path.parent_path().lexically_normal() == folder.lexically_normal();
}

// Sends one log; deletes it when the service accepted it.
void UploadLogFile(LogUploader& uploader, const fs::path& path) {
    if (!IsInFolder(path, uploader.logFolder))
        return;
    // From here on only the file name is used, joined with the log folder. Without the check
    // above, a path in another folder would select the log folder's file of the same name.
    std::optional<qv::platform::PrivateFileBytes> read =
        qv::platform::ReadPrivateFile(uploader.logFolder, path.filename(), kMaxUploadBytes);
    if (!read)
        return;
    UploadRecord record = BuildUploadRecord(uploader, read->bytes);
    if (!record.valid)
        return;
    PostSettings post;
    post.scheme = "https";
    post.port = uploader.settings.port;
    post.timeout = uploader.settings.timeout;
    post.trustedCertificates = uploader.settings.trustedCertificates;
    // Evaluated against the atomic deadline at each call, so a stop made after the request began
    // still takes effect.
    post.abandon = [&uploader] {
        return Clock::now().time_since_epoch().count() >= uploader.abandonAt.load();
    };
    PostReply reply =
        PostJson(uploader.settings.host, std::string(kUploadPath), BuildUploadJson(record), post);
    // Any other outcome, an empty reply included, leaves the file in place.
    if (reply.status == 0 && !reply.text.empty())
        qv::platform::RemovePrivateFile(uploader.logFolder, path.filename(), *read);
}

void UploadLogFiles(LogUploader& uploader) {
    for (const fs::path& path : uploader.files) {
        UploadLogFile(uploader, path);
        // Tested after a file rather than before it, so the first file is tried even if the stop
        // came early; the abandon time then limits its request.
        if (uploader.stop.load())
            break;
    }
}

}  // namespace

LogUploadSettings ReadLogUploadSettings() {
    LogUploadSettings settings;
    std::string host = ReadRegistryString(kLogUploadSettingsKey, "UploadHost");
    if (!host.empty())
        settings.host = host;
    if (std::optional<int32_t> port =
            ParsePort(ReadRegistryString(kLogUploadSettingsKey, "UploadPort")))
        settings.port = *port;
    if (std::optional<SignatureKey> key =
            ParseSignatureKey(ReadRegistryString(kLogUploadSettingsKey, "SignatureKey")))
        settings.key = *key;
    return settings;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (size_t i = 0; i < 3; ++i) {
            // Missing bytes at the end of the input are shifted in as zeros, so the group is
            // always 24 bits wide.
            group <<= 8;
            if (i < count)
                group |= static_cast<uint8_t>(bytes[at + i]);
        }
        // A group of count bytes gives count + 1 characters, the rest is padding. The single byte
        // 0x4D makes the group 0x4D0000, whose first two six-bit values are 19 and 16: "TQ==".
        for (size_t i = 0; i < 4; ++i)
            text += i <= count ? kBase64Alphabet[(group >> (18 - 6 * i)) & 63] : '=';
    }
    return text;
}

std::string BuildUploadJson(const UploadRecord& record) {
    std::string json = "{";
    const std::pair<const char*, const std::string*> members[] = {
        {"ds", &record.ds},   {"name", &record.name},       {"iid", &record.iid},
        {"log", &record.log}, {"version", &record.version},
    };
    for (const auto& [key, value] : members) {
        // The opening brace alone has size 1, so the first member gets no comma.
        if (json.size() > 1)
            json += ',';
        AppendJsonString(json, key);
        json += ':';
        AppendJsonString(json, *value);
    }
    json += '}';
    return json;
}

UploadRecord BuildUploadRecord(const LogUploader& uploader, std::string_view bytes) {
    if (bytes.empty())
        return {};
    std::string log = EncodeBase64(bytes.substr(0, kMaxUploadBytes));
    // The signature covers the base64 text, not the raw bytes, and must be computed before log is
    // moved into the record.
    std::string ds = UploadSignature(log, uploader.settings.key);
    return {std::move(ds), uploader.productCode, ReadInstallationId(), std::move(log), "2", true};
}

bool StartLogUpload(std::unique_ptr<LogUploader>& slot, const std::vector<fs::path>& files,
                    std::string_view productCode, const fs::path& logFolder,
                    const LogUploadSettings& settings) {
    // Joins an earlier worker first, since it works on the object that the next line replaces.
    DestroyLogUploader(slot);
    slot = std::make_unique<LogUploader>();
    LogUploader& uploader = *slot;
    uploader.files = files;
    uploader.productCode = std::string(productCode);
    uploader.logFolder = logFolder;
    uploader.settings = settings;
    // All the fields the worker reads are filled before the thread starts, as they have no lock.
    // On failure here no thread exists, and a later stop finds nothing to join.
    if (!EnsureInstallationId())
        return false;
    uploader.stop = false;
    try {
        // The worker refers to the uploader itself, not to the slot, so the object must outlive
        // the thread.
        uploader.worker = std::thread([&uploader] { UploadLogFiles(uploader); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool StopLogUpload(std::unique_ptr<LogUploader>& slot) {
    if (!slot)
        return false;
    slot->stop = true;
    int64_t abandonAt = (Clock::now() + slot->settings.stopGrace).time_since_epoch().count();
    // The deadline only moves earlier. A second stop 200 ms after the first, with the same grace
    // of 500 ms, would end 200 ms later and is ignored.
    if (abandonAt < slot->abandonAt.load())
        slot->abandonAt = abandonAt;
    // Joining a thread that never started or was already joined would throw, so repeated stops
    // depend on this test.
    if (slot->worker.joinable())
        slot->worker.join();
    return true;
}

void DestroyLogUploader(std::unique_ptr<LogUploader>& slot) {
    // The join inside has to precede the reset: destroying a thread that is still joinable ends
    // the program.
    StopLogUpload(slot);
    slot.reset();
}

}  // namespace diagnostics
