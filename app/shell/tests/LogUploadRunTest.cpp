// A run's upload of the earlier runs' logs, end to end: the run sequence, the application's
// uploader and a local HTTPS server that the test alone trusts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/RunSequence.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "diagnostics/tests/LocalHttpsServer.h"
#include "foundation/FourCC.h"
#include "platform/folders/PrivateFolder.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/services/UserSettingsStore.h"
#include "platform/settings/UserSettings.h"

namespace {

namespace fs = std::filesystem;
using qv::testing::LocalHttpsServer;

class UploadingApplication : public shelltest::TestPhotoApplication {
public:
    explicit UploadingApplication(const LocalHttpsServer& server) : server(server) {}

protected:
    diagnostics::LogUploadSettings GetLogUploadSettings() override {
        diagnostics::LogUploadSettings settings;
        settings.host = "127.0.0.1";
        settings.port = server.port();
        settings.trustedCertificates = LocalHttpsServer::certificate();
        return settings;
    }

private:
    const LocalHttpsServer& server;
};

// The steps of a run without windows; the upload is the application's own.
class QuietSteps : public CRunSteps {
public:
    bool AcceptLicenseAgreement(CPhotoApplication&) override { return true; }
    bool RunMainWindow(CPhotoApplication&, CGenericDialog*, bool) override { return false; }
    void ShowRunMessage(CPhotoApplication&, const std::u16string&) override {}
    bool AskDataCollection(CPhotoApplication&, bool&) override { return false; }
    void ShowAbout(CPhotoApplication&, bool) override {}
};

class LogUploadRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::platform::UseUserSettingsFile();
        fs::create_directories(folders.cache());
        ASSERT_TRUE(qv::platform::MakePrivateFolder(folders.cache(), "Qorvane/Logs/KDLR"));
        for (int i = 1; i <= 4; ++i) {
            oldLogs.push_back(logs / ("log_23010100000" + std::to_string(i) + ".yaml"));
            std::ofstream(oldLogs.back()) << "---\r\n- old run " << i << "\r\n";
        }
    }
    void TearDown() override { qv::platform::SetUserSettingsStore(nullptr); }

    // One run without windows, with sharing as given ('prDc'; none: not declared); the
    // application is gone, and its upload ended, when it returns. Its end stops the upload
    // after the log in flight, so the run lasts until the server has seen the logs expected.
    void RunWithSharing(std::optional<int32_t> sharing, size_t expected) {
        UploadingApplication application(server);
        if (sharing) {
            application.AddPreference(CValue(qv::FourCC("prDc"), u"p", u"p", u"p", -1, 1, *sharing,
                                             1, 100, 0, 0, -1, -1, u"", false));
        }
        application.SetNoUI(true);
        QuietSteps steps;
        ::Run(application, steps);
        for (int wait = 0; wait < 1000 && server.bodies().size() < expected; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::vector<bool> Remaining() const {
        std::vector<bool> remaining;
        for (const fs::path& log : oldLogs)
            remaining.push_back(fs::exists(log));
        return remaining;
    }

    qv::testing::ScopedUserFolders folders;
    fs::path logs = folders.cache() / "Qorvane" / "Logs" / "KDLR";
    std::vector<fs::path> oldLogs;
    // Accepts every log but the second run's.
    LocalHttpsServer server{[](const std::string& body) {
        return body.find("\"log\":\"" + diagnostics::EncodeBase64("---\r\n- old run 2\r\n")) !=
                       std::string::npos
                   ? LocalHttpsServer::Reply(503, "busy")
                   : LocalHttpsServer::Reply(200, "{}");
    }};
};

TEST_F(LogUploadRunTest, WithConsentTheThreeOldestLogsAreSentAndTheAcceptedDeleted) {
    RunWithSharing(1, 3);
    std::vector<std::string> bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    for (const std::string& body : bodies)
        EXPECT_NE(body.find("\"name\":\"KD\""), std::string::npos) << body;
    EXPECT_EQ(Remaining(), (std::vector<bool>{false, true, false, true}));
    // This run's own log is never sent: it stays beside the two kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(logs), fs::directory_iterator()), 3);
}

TEST_F(LogUploadRunTest, WithoutConsentNothingIsSent) {
    for (std::optional<int32_t> sharing : {std::optional<int32_t>(0), std::optional<int32_t>()}) {
        RunWithSharing(sharing, 0);
        EXPECT_TRUE(server.bodies().empty());
        EXPECT_EQ(Remaining(), (std::vector<bool>{true, true, true, true}));
    }
}

}  // namespace
