#pragma once
// The upload of earlier runs' diagnostic logs, made only when the user has agreed to share
// diagnostic data. One worker thread per uploader sends each log, one after another, to the
// diagnostics service as one JSON object ({"ds":..,"name":..,"iid":..,"log":..,"version":"2"})
// over HTTPS with the server's certificate verified, and deletes each log the service
// accepted (a 2xx answer with a reply). The upload shows nothing, logs nothing and asks
// nothing; a log that was not sent or not accepted stays for a later run.
//
// Only logs of the product's private log folder are sent: each must be a regular file of the
// user's in that folder, read and deleted without following a link; any other path given is
// passed over. At most the first 10240 bytes of a log are sent.
//
// Threads: start, stop and destroy run on the thread that owns the slot (the UI thread). A
// stop lets the log in flight finish for half a second, then abandons its request, so that
// stopping (and the end of the program) waits at most about that long for a stalled server.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "diagnostics/UploadSignature.h"

namespace diagnostics {

// Where and how the logs go. ReadLogUploadSettings gives the user's settings.
struct LogUploadSettings {
    std::string host = "diagnostics.qorvane.com";
    int32_t port = 443;
    SignatureKey key = DefaultSignatureKey();
    // A PEM file of the authorities trusted instead of the system's; empty: the system's.
    std::string trustedCertificates;
    // Connecting, and each wait for the next bytes, fails after this long.
    std::chrono::milliseconds timeout{10000};
    // How long a stop lets the request in flight go on before it is abandoned.
    std::chrono::milliseconds stopGrace{500};
};

// The settings key of the upload and its values: "UploadHost" (a host name or address),
// "UploadPort" (1..65535) and "SignatureKey" (32 hexadecimal digits); a missing or unusable
// value leaves its default.
inline constexpr std::string_view kLogUploadSettingsKey = "Software\\Qorvane\\Diagnostics";
LogUploadSettings ReadLogUploadSettings();

inline constexpr std::string_view kUploadPath = "/agreementinfoapinew/api/v2/sr";
inline constexpr size_t kMaxUploadBytes = 10240;

struct LogUploader {
    std::thread worker;  // not joinable until started, and again once waited for
    std::atomic<bool> stop{false};
    // The steady clock's tick count from which the request in flight is abandoned.
    std::atomic<int64_t> abandonAt{INT64_MAX};
    std::vector<std::filesystem::path> files;
    std::string productCode;
    std::filesystem::path logFolder;
    LogUploadSettings settings;
};

// Replaces any uploader of the slot (stopping it first) by a new one for the files, the
// product's code ("KD", "DQ") and its log folder, and starts its worker. False when no
// installation id could be stored or no thread started: nothing is uploaded then, and the new
// uploader stays in the slot without a worker.
bool StartLogUpload(std::unique_ptr<LogUploader>& slot,
                    const std::vector<std::filesystem::path>& files, std::string_view productCode,
                    const std::filesystem::path& logFolder, const LogUploadSettings& settings);
// Asks the slot's uploader to stop and waits for its worker; the uploader stays. False when
// the slot is empty.
bool StopLogUpload(std::unique_ptr<LogUploader>& slot);
// Stops the slot's uploader as StopLogUpload does and frees it.
void DestroyLogUploader(std::unique_ptr<LogUploader>& slot);

// What is sent for one log.
struct UploadRecord {
    std::string ds;       // UploadSignature of log
    std::string name;     // the product's code
    std::string iid;      // the installation id as read for this log; empty when none
    std::string log;      // base64 of the log's first kMaxUploadBytes bytes
    std::string version;  // "2"
    bool valid = false;   // false when the log gave no bytes; nothing else is set then
};

// The standard base64 alphabet with "=" padding and no line breaks: 4 * ceil(n / 3)
// characters for n bytes.
std::string EncodeBase64(std::string_view bytes);
// The record as one line of JSON with the five members in order, each value a JSON string
// (quotes, backslashes and control characters escaped), no white space.
std::string BuildUploadJson(const UploadRecord& record);
// The record of a log's bytes (valid when there are any).
UploadRecord BuildUploadRecord(const LogUploader& uploader, std::string_view bytes);

}  // namespace diagnostics
