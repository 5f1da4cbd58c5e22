/*
 * Runs the log uploader against a real HTTPS server on the loopback address and checks both ends:
 * the bodies the server recorded and the files left on disk. The fixture supplies scoped folders,
 * a settings store for the installation id, and the slot that owns the uploader. Each upload test
 * scripts the server's answers, starts the worker through the slot, and waits for it by joining,
 * stopping or destroying before it judges the files. The remaining tests cover the encoding, the
 * JSON text and the settings without any network.
 */
#include "diagnostics/LogUploader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "diagnostics/InstallationId.h"
#include "diagnostics/tests/LocalHttpsServer.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/services/UserSettingsStore.h"
#include "platform/settings/UserSettings.h"

namespace {

namespace fs = std::filesystem;
using namespace diagnostics;
using qv::testing::LocalHttpsServer;

// The vectors cover the three padding cases: one leftover byte gives "==", two give "=", none
// gives no padding. In the last check FB FF BF splits into the six-bit values 62, 63, 62, 63,
// hence "+/+/".
TEST(LogUploadText, Base64OfTheStandardVectors) {
    struct Case {
        const char* bytes;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeBase64(c.bytes), c.expected) << c.bytes;
    // The two last characters of the alphabet, and bytes above 0x7F.
    EXPECT_EQ(EncodeBase64("\xFB\xFF\xBF"), "+/+/");
}

TEST(LogUploadText, JsonHasTheFiveMembersInOrderAndEscapesItsValues) {
    // The record's sixth value, true, does not appear in the expected text.
    UploadRecord record{"DS", "KD", "ID", "TG9n", "2", true};
    EXPECT_EQ(BuildUploadJson(record),
              R"({"ds":"DS","name":"KD","iid":"ID","log":"TG9n","version":"2"})");
    record.iid = "a\"b\\c\nd";
    record.name = "";
    EXPECT_EQ(BuildUploadJson(record),
              R"({"ds":"DS","name":"","iid":"a\"b\\c\u000ad","log":"TG9n","version":"2"})");
}

// The string value of a member of a body (no escapes in what the uploader sends).
std::string Member(const std::string& body, const std::string& key) {
    // The quotes and colon are part of the search, so a key is not found inside a longer name.
    // "<missing>" cannot equal an expected Base64 text, as "<" is outside that alphabet.
    const std::string start = "\"" + key + "\":\"";
    size_t at = body.find(start);
    if (at == std::string::npos)
        return "<missing>";
    at += start.size();
    return body.substr(at, body.find('"', at) - at);
}

class LogUploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::platform::UseUserSettingsFile();
        fs::create_directories(folders.cache());
        // mkdir fails on an existing folder, so this also proves that the test starts with a fresh
        // one; 0700 gives access to the owner alone.
        ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
    }
    void TearDown() override {
        // The uploader goes first, while the store and the folders still exist. The slot may be
        // empty here, since some tests start nothing or have already destroyed it.
        DestroyLogUploader(slot);
        qv::platform::SetUserSettingsStore(nullptr);
    }

    fs::path Log(const std::string& name, const std::string& bytes) {
        fs::path path = logs / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The key is left as LogUploadSettings sets it; the first upload test expects that to be
    // DefaultSignatureKey().
    LogUploadSettings Settings(const LocalHttpsServer& server) {
        LogUploadSettings settings;
        settings.host = "127.0.0.1";
        settings.port = server.port();
        settings.trustedCertificates = LocalHttpsServer::certificate();
        settings.timeout = std::chrono::milliseconds(5000);
        return settings;
    }

    // Starts the upload and waits for the worker to finish its list.
    void Upload(const LocalHttpsServer& server, const std::vector<fs::path>& files) {
        // A failed ASSERT leaves only this helper, not the calling test, and skips the join of a
        // worker that may not exist.
        ASSERT_TRUE(StartLogUpload(slot, files, "KD", logs, Settings(server)));
        // After the join no worker touches the files, so callers can check the disk without a
        // race.
        slot->worker.join();
    }

    qv::testing::ScopedUserFolders folders;
    // Initialised from folders, which must therefore be declared first.
    fs::path logs = folders.cache() / "logs";
    std::unique_ptr<LogUploader> slot;
};

// Each log is one request; only those answered 2xx with a reply are deleted.
TEST_F(LogUploaderTest, AcceptedLogsAreDeletedAndTheOthersStay) {
    // The script recognises each log by its encoded content, so its answers do not depend on the
    // order of arrival.
    LocalHttpsServer server([](const std::string& body) {
        const std::string log = Member(body, "log");
        if (log == EncodeBase64("refused"))
            return LocalHttpsServer::Reply(500, "error page");
        if (log == EncodeBase64("no reply"))
            return LocalHttpsServer::Reply(200, "");
        return LocalHttpsServer::Reply(200, "{\"ok\":1}");
    });
    const std::string big(20000, 'x');
    std::vector<fs::path> files = {Log("log_1.yaml", "accepted"), Log("log_2.yaml", "refused"),
                                   Log("log_3.yaml", "no reply"), Log("log_4.yaml", ""),
                                   Log("log_5.yaml", big)};
    Upload(server, files);

    std::vector<std::string> bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 4u);  // the empty log is not sent
    const std::string id = ReadInstallationId();
    EXPECT_TRUE(IsInstallationIdForm(id));
    const std::string log = EncodeBase64("accepted");
    // The signature is computed over the Base64 text, not over the log's own bytes.
    EXPECT_EQ(bodies[0], R"({"ds":")" + UploadSignature(log, DefaultSignatureKey()) +
                             R"(","name":"KD","iid":")" + id + R"(","log":")" + log +
                             R"(","version":"2"})");
    // Index 3 is the fifth file, because the empty fourth one made no request. Only the first
    // 10240 of its 20000 bytes are sent, which encode to 13656 characters.
    EXPECT_EQ(Member(bodies[3], "log"), EncodeBase64(big.substr(0, 10240)));
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[1]));
    EXPECT_TRUE(fs::exists(files[2]));
    EXPECT_TRUE(fs::exists(files[3]));
    EXPECT_FALSE(fs::exists(files[4]));  // the whole file, not only what was sent
}

// Only regular files of the log folder itself are read, never through a link; a path
// elsewhere, a link, a folder are passed over and stay.
TEST_F(LogUploaderTest, OnlyFilesOfTheLogFolderAreSent) {
    LocalHttpsServer server([](const std::string&) { return LocalHttpsServer::Reply(200, "ok"); });
    const fs::path outside = folders.cache() / "secret.yaml";
    std::ofstream(outside) << "secret";
    fs::create_symlink(outside, logs / "log_link.yaml");
    fs::create_directories(logs / "log_folder.yaml");
    fs::create_directories(logs / "below");
    const fs::path below = logs / "below" / "log_below.yaml";
    std::ofstream(below) << "below";
    // Just the last path qualifies, so a single recorded body shows that the others were passed
    // over. The path through "sub" names neither an existing folder nor an existing file.
    Upload(server, {outside, logs / "log_link.yaml", logs / "log_folder.yaml", below,
                    logs / "sub" / ".." / "log_missing.yaml", Log("log_ok.yaml", "fine")});
    std::vector<std::string> bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(Member(bodies[0], "log"), EncodeBase64("fine"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(logs / "log_link.yaml"));
    EXPECT_TRUE(fs::exists(below));
    EXPECT_FALSE(fs::exists(logs / "log_ok.yaml"));
}

TEST_F(LogUploaderTest, ALogFolderThatIsALinkIsNotRead) {
    LocalHttpsServer server([](const std::string&) { return LocalHttpsServer::Reply(200, "ok"); });
    const fs::path link = folders.cache() / "linked";
    fs::create_directory_symlink(logs, link);
    Log("log_1.yaml", "text");
    // The helper still passes the real folder as the log folder; only the file's path runs through
    // the link. Leading to the same folder is not enough to be accepted.
    Upload(server, {link / "log_1.yaml"});
    EXPECT_TRUE(server.bodies().empty());
    EXPECT_TRUE(fs::exists(logs / "log_1.yaml"));
}

// A stop lets the log in flight finish for a while, then gives its request up: a server
// that never answers holds the end of the program well under a second.
TEST_F(LogUploaderTest, StalledServerDelaysTheStopByAtMostASecond) {
    LocalHttpsServer server([](const std::string&) { return LocalHttpsServer::Answer{"", true}; });
    std::vector<fs::path> files = {Log("log_1.yaml", "one"), Log("log_2.yaml", "two")};
    LogUploadSettings settings = Settings(server);
    // Far longer than the limit checked below, so a quick end can come only from the stop and not
    // from the request timing out.
    settings.timeout = std::chrono::milliseconds(60000);
    ASSERT_TRUE(StartLogUpload(slot, files, "DQ", logs, settings));
    // The server records a body before it runs the script, so once one appears the first request
    // is in flight and unanswered.
    while (server.bodies().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    DestroyLogUploader(slot);
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(server.bodies().size(), 1u);  // the second log is not started
    EXPECT_TRUE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[1]));
}

// A stop while a log is in flight lets that log finish, deletion included, and ends there.
TEST_F(LogUploaderTest, StopLetsTheLogInFlightFinish) {
    // Declared before the server, whose thread reads it through the script: locals are destroyed
    // in reverse order, so the flag outlives that thread.
    std::atomic<bool> stopped{false};
    LocalHttpsServer server([&stopped](const std::string&) {
        while (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return LocalHttpsServer::Reply(200, "ok");
    });
    std::vector<fs::path> files = {Log("log_1.yaml", "one"), Log("log_2.yaml", "two")};
    ASSERT_TRUE(StartLogUpload(slot, files, "KD", logs, Settings(server)));
    while (server.bodies().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // StopLogUpload blocks until the log in flight is done, so the reply has to be released from
    // another thread. The 50 milliseconds give the stop time to begin first.
    std::thread answer([&stopped] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopped = true;
    });
    EXPECT_TRUE(StopLogUpload(slot));
    // Needed before the scope ends, as destroying a joinable std::thread terminates the program.
    answer.join();
    EXPECT_NE(slot, nullptr);  // a stop keeps the uploader
    EXPECT_FALSE(slot->worker.joinable());
    EXPECT_EQ(server.bodies().size(), 1u);
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[1]));
}

TEST_F(LogUploaderTest, StartingAgainReplacesTheUploaderAndAnEmptyListEndsAtOnce) {
    LocalHttpsServer server([](const std::string&) { return LocalHttpsServer::Reply(200, "ok"); });
    // With an empty slot there is nothing to stop, which is reported as false.
    EXPECT_FALSE(StopLogUpload(slot));
    // An empty list still counts as a successful start and leaves an uploader in the slot for the
    // next call to replace.
    ASSERT_TRUE(StartLogUpload(slot, {}, "KD", logs, Settings(server)));
    ASSERT_TRUE(StartLogUpload(slot, {Log("log_1.yaml", "one")}, "KD", logs, Settings(server)));
    EXPECT_EQ(slot->files.size(), 1u);
    EXPECT_TRUE(StopLogUpload(slot));
    EXPECT_EQ(server.bodies().size(), 1u);
}

// Nothing is sent without an installation id, nor over plain HTTP, nor to a server whose
// certificate the client does not trust.
TEST_F(LogUploaderTest, NothingIsSentWithoutAnIdOrATrustedServer) {
    LocalHttpsServer server([](const std::string&) { return LocalHttpsServer::Reply(200, "ok"); });
    const fs::path file = Log("log_1.yaml", "one");
    // Without a store no id can be made, so the start fails before any worker thread exists, yet
    // the uploader object stays in the slot.
    qv::platform::SetUserSettingsStore(nullptr);
    EXPECT_FALSE(StartLogUpload(slot, {file}, "KD", logs, Settings(server)));
    EXPECT_NE(slot, nullptr);
    EXPECT_FALSE(slot->worker.joinable());
    // Restored so that the second half can get an id and fail on the certificate alone.
    qv::platform::UseUserSettingsFile();

    LogUploadSettings untrusted = Settings(server);
    untrusted.trustedCertificates.clear();  // the system's authorities do not know it
    // The start succeeds because the connection is made later by the worker; the refusal shows
    // only in the missing body and the kept file.
    ASSERT_TRUE(StartLogUpload(slot, {file}, "KD", logs, untrusted));
    slot->worker.join();
    EXPECT_TRUE(server.bodies().empty());
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(LogUploaderTest, SettingsComeFromTheUserSettings) {
    // Read before anything is written, so these are the built-in values.
    LogUploadSettings defaults = ReadLogUploadSettings();
    EXPECT_EQ(defaults.host, "diagnostics.qorvane.com");
    EXPECT_EQ(defaults.port, 443);
    EXPECT_EQ(defaults.key, DefaultSignatureKey());
    auto write = [](const char* name, const char* value) {
        ASSERT_TRUE(qv::platform::WriteUserString(kLogUploadSettingsKey, name, value));
    };
    write("UploadHost", "upload.example.org");
    write("UploadPort", "8443");
    write("SignatureKey", "000102030405060708090A0B0C0D0E0F");
    LogUploadSettings read = ReadLogUploadSettings();
    EXPECT_EQ(read.host, "upload.example.org");
    EXPECT_EQ(read.port, 8443);
    EXPECT_EQ(read.key, *ParseSignatureKey("000102030405060708090A0B0C0D0E0F"));
    // Just below and just above the valid range of 1 to 65535, trailing text, a sign, and too many
    // digits. Each replaces the stored 8443, and the result is the default 443, not the last good
    // port.
    for (const char* port : {"0", "65536", "44x", "-1", "123456"}) {
        write("UploadPort", port);
        EXPECT_EQ(ReadLogUploadSettings().port, 443) << port;
    }
    // An unparsable key likewise falls back to the default and does not keep the one read before.
    write("SignatureKey", "not a key");
    EXPECT_EQ(ReadLogUploadSettings().key, DefaultSignatureKey());
}

}  // namespace
