// The Dusmere 6 plug-in as the host sees it: loaded from its file and driven through its
// entry point by the in-memory host.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/folders/tests/ScopedUserFolders.h"
#include "plugin/tests/SelectionCheck.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

using qv::pluginhost::Document;
using qv::pluginhost::TestHost;

class DusmerePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No window may wait for a user: the host has no display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            unsetenv(name);
        }
    }
    qv::testing::ScopedUserFolders folders;
};

TEST_F(DusmerePluginTest, SilentRunDenoisesTheSelectionOnly) {
    for (const int32_t depth : {8, 16}) {
        Document document = qv::pluginhost::MakeSyntheticDocument(352, 330, depth, 3);
        // Noise for the filter to find: a fixed pseudo-random pattern over every sample.
        uint32_t state = 12345;
        for (size_t i = 0; i < document.pixels.size(); i += document.SampleBytes()) {
            state = state * 1103515245u + 12345u;
            document.pixels[i + document.SampleBytes() - 1] ^= static_cast<uint8_t>(state >> 29);
        }
        qv::pluginhost::AddEllipseSelection(document);
        TestHost host(document);
        ASSERT_TRUE(host.Load(QV_DUSMERE6_PLUGIN)) << host.Error();
        host.SetSilent(true);
        ASSERT_EQ(host.RunAllSelectors(), 0) << depth;
        const plugintest::SelectionChanges changes =
            plugintest::CompareAroundSelection(document, host.GetDocument());
        EXPECT_EQ(changes.changedOutside, 0u) << depth;
        EXPECT_GT(changes.changedInside, 10000u) << depth;
        EXPECT_EQ(host.OpenSuites(), 0);
    }
}

}  // namespace
