// The Velisse 5 plug-in as the host sees it: loaded from its file and driven through its
// entry point by the in-memory host, on the test portrait so that the detection finds a face.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/presets/CPreset.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "plugin/tests/PlanarDocument.h"
#include "plugin/tests/SelectionCheck.h"
#include "products/portrait/tests/PortraitApplication.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

using qv::pluginhost::Document;
using qv::pluginhost::TestHost;

// The plug-in's settings go to the fixture's own folders; the product on a test application
// beside it makes the reference run with the values a first run starts with.
class VelissePluginTest : public vlproduct::PortraitApplicationTest {
protected:
    void SetUp() override {
        // No window may wait for a user: the host has no display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            unsetenv(name);
        }
        PortraitApplicationTest::SetUp();
        application.GetSession()->LoadLastUsed();
    }

    std::unique_ptr<TestHost> Load(Document document) {
        auto host = std::make_unique<TestHost>(std::move(document));
        EXPECT_TRUE(host->Load(QV_VELISSE5_PLUGIN)) << host->Error();
        host->SetSilent(true);
        return host;
    }

    // The function object's own final run on the document's pixels as the plug-in hands
    // them over (planar, framework samples); the document's planes afterwards.
    std::vector<uint8_t> FunctionResult(Document document) {
        const bool sixteen = document.depth == 16;
        std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                      .SetDevice(application.GetDevice())
                                                      .SetWidth(document.width)
                                                      .SetHeight(document.height)
                                                      .SetFormat(sixteen ? 0x0A0B : 0x0603)
                                                      .Build());
        EXPECT_TRUE(image && image->GetBuffer());
        if (!image || !image->GetBuffer()) {
            return {};
        }
        plugintest::TransferPlanes(*image, 3, document, true);
        application.source = image.get();
        function->SetFinal(true);
        EXPECT_TRUE(function->API_RunFilter(true));
        function->ReleaseFinalRun();
        application.source = nullptr;
        plugintest::TransferPlanes(*image, 3, document, false);
        return document.pixels;
    }
};

// The test portrait as an 8-bit RGB document, or widened to the host's 16-bit range.
Document Portrait(int32_t depth) {
    Document document;
    std::string error;
    EXPECT_TRUE(qv::pluginhost::ReadDocument(
        std::string(QV_TESTDATA_DIR) + "/grace_hopper_512x512.jpg", document, error))
        << error;
    if (depth == 16) {
        std::vector<uint8_t> wide(document.pixels.size() * 2);
        for (size_t i = 0; i < document.pixels.size(); ++i) {
            const auto value = static_cast<uint16_t>((document.pixels[i] * 32768 + 127) / 255);
            std::memcpy(wide.data() + 2 * i, &value, 2);
        }
        document.pixels = std::move(wide);
        document.depth = 16;
    }
    return document;
}

// The document comes from a TIFF file, as plugin-host runs on one.
TEST_F(VelissePluginTest, SilentRunWritesWhatTheFunctionObjectMakes) {
    for (const int32_t depth : {8, 16}) {
        const std::string path =
            (folders.root() / ("portrait" + std::to_string(depth) + ".tif")).string();
        std::string error;
        ASSERT_TRUE(qv::pluginhost::WriteDocument(path, Portrait(depth), error)) << error;
        Document document;
        ASSERT_TRUE(qv::pluginhost::ReadDocument(path, document, error)) << error;
        ASSERT_EQ(document.pixels, Portrait(depth).pixels) << depth;
        ASSERT_EQ(document.width, 512);
        const std::vector<uint8_t> expected = FunctionResult(document);
        auto host = Load(document);
        EXPECT_EQ(host->RunAllSelectors(), 0) << depth;
        EXPECT_TRUE(host->GetDocument().pixels == expected) << depth;
        EXPECT_NE(host->GetDocument().pixels, document.pixels) << depth;
        EXPECT_EQ(host->OpenSuites(), 0);
    }
}

TEST_F(VelissePluginTest, PixelsOutsideTheSelectionStayByteForByte) {
    for (const int32_t depth : {8, 16}) {
        Document document = Portrait(depth);
        qv::pluginhost::AddEllipseSelection(document);
        auto host = Load(document);
        ASSERT_EQ(host->RunAllSelectors(), 0) << depth;
        const plugintest::SelectionChanges changes =
            plugintest::CompareAroundSelection(document, host->GetDocument());
        EXPECT_EQ(changes.changedOutside, 0u) << depth;
        EXPECT_GT(changes.outside, 100000u);
        EXPECT_GT(changes.changedInside, 10000u) << depth;
    }
}

TEST_F(VelissePluginTest, AFailedStripeFailsTheRunAndIsReported) {
    const Document document = Portrait(8);
    // The 16 chunks of 32 rows are read as stripes 0 to 15, then written from stripe 16 on.
    for (const int32_t stripe : {2, 18}) {
        auto host = Load(document);
        host->FailStripe(stripe, -36);
        EXPECT_EQ(host->Call(pshost::kFilterSelectorStart), -36) << stripe;
        const auto& log = host->Log();
        const std::string failed = "failed stripe " + std::to_string(stripe);
        EXPECT_NE(std::find(log.begin(), log.end(), failed), log.end());
        if (stripe == 2) {
            EXPECT_EQ(host->GetDocument().pixels, document.pixels);
        }
        // Nothing is asked of the host after the failed stripe.
        EXPECT_EQ(log[log.size() - 2], failed);
    }
}

// With the colour mask and its conversion to transparency on (the conversion played as its
// classic key: the preset text carries no output options), the skin-tone mask goes into the
// layer's transparency, which it can only lower, and lowers off the skin; without the
// conversion the transparency stays.
// The colour result is the same either way.
TEST_F(VelissePluginTest, SkinToneMaskGoesIntoTheLayersTransparencyOnlyWhenAsked) {
    Document document = Portrait(8);
    qv::pluginhost::AddTransparency(document);
    std::vector<Document> results;
    for (const int32_t convert : {0, 1}) {
        Values().SetValue(qv::FourCC("vlMk"), 1);
        CPreset preset;
        for (const CValue& value : Values().entries) {
            preset.entries.push_back(static_cast<const CValueData&>(value));
        }
        std::u16string text;
        preset.WritePreset(text, &Values(), 4);
        qv::pluginhost::Descriptor played;
        qv::pluginhost::DescriptorValue flag;
        flag.type = pshost::kTypeBoolean;
        flag.integer = convert;
        played.Put(qv::FourCC("vlMt"), flag);
        played.Put(qv::FourCC("pdRw"), qv::pluginhost::DataValue(WideToAnsi(text)));
        auto host = Load(document);
        host->SetPlayedDescriptor(played);
        // The classic reading stops at the preset text, a key of no parameter (the run goes on).
        ASSERT_EQ(host->Call(pshost::kFilterSelectorStart), 0) << convert;
        results.push_back(host->GetDocument());
    }
    EXPECT_EQ(results[0].transparency, document.transparency);
    // Lowered off the skin, which is most of the portrait; kept on the skin, seen where the
    // layer was fully opaque (its left half).
    size_t lowered = 0;
    size_t keptOpaque = 0;
    for (size_t i = 0; i < document.transparency.size(); ++i) {
        ASSERT_LE(results[1].transparency[i], document.transparency[i]) << i;
        lowered += results[1].transparency[i] < document.transparency[i] ? 1 : 0;
        keptOpaque += document.transparency[i] == 255 && results[1].transparency[i] == 255 ? 1 : 0;
    }
    EXPECT_GT(lowered, document.transparency.size() / 2);
    EXPECT_GT(keptOpaque, document.transparency.size() / 50);
    EXPECT_EQ(results[1].pixels, results[0].pixels);
}

}  // namespace
