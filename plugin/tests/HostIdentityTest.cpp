/*
 * Checks that a host is told by the file name ending its executable path, whatever the folders and
 * the letter case, and that an unreadable version leaves the caller's outputs alone. The fixture
 * feeds fixed paths through a replaceable path source and clears it after each test; the last test
 * uses the default source, so it depends on the test binary's own name.
 */
#include "plugin/HostIdentity.h"

#include <gtest/gtest.h>

namespace qv::plugin {
namespace {

class HostIdentityTest : public ::testing::Test {
protected:
    void TearDown() override { SetHostExecutablePathSource({}); }
    void Host(std::u16string path) {
        SetHostExecutablePathSource([path] { return path; });
    }
};

TEST_F(HostIdentityTest, HostsAreToldByTheirExecutableName) {
    struct Case {
        std::u16string path;
        bool photoshop;
        bool affinity;
    };
    const Case cases[] = {
        {u"C:\\Program Files\\Adobe\\Photoshop.exe", true, false},
        {u"/opt/editor/PHOTOSHOP.EXE", true, false},
        {u"/opt/editor/photoShop.exe", true, false},
        {u"/opt/affinity/Photo.exe", false, true},
        {u"/opt/affinity/Affinity.exe", false, true},
        {u"/usr/bin/gimp", false, false},
        {u"hotoshop.exe", false, false},  // shorter than the name
        {u"", true, true},                // an unreadable path
    };
    for (const Case& c : cases) {
        Host(c.path);
        // Start values other than 0 and empty, so that a function that clears its outputs fails
        // too.
        int32_t version = -7;
        std::u16string text = u"kept";
        EXPECT_EQ(IsPhotoshopHost(&version, &text), c.photoshop);
        EXPECT_EQ(IsAffinityHost(&version, &text), c.affinity);
        // No version resource to read: the outputs stay as they were.
        EXPECT_EQ(version, -7);
        EXPECT_EQ(text, u"kept");
    }
}

TEST_F(HostIdentityTest, TheDefaultPathIsThisProcesssExecutable) {
    const std::u16string path = GetHostExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find(u"qv_plugin_tests"), std::u16string::npos);
}

}  // namespace
}  // namespace qv::plugin
