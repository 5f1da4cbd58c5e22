// The Kelvadi 3 plug-in as the host sees it: loaded from its file and driven through its
// entry point by the in-memory host.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/KDFilterObject.h"
#include "foundation/FourCC.h"
#include "plugin/CPSPluginApplication.h"
#include "plugin/HostEntry.h"
#include "plugin/HostSamples.h"
#include "plugin/tests/PlanarDocument.h"
#include "plugin/tests/SelectionCheck.h"
#include "products/grain/KelvadiProduct.h"
#include "products/grain/tests/EngineOrder.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

using qv::pluginhost::Document;
using qv::pluginhost::TestHost;

// The plug-in's settings, presets and logs go to the fixture's own folders; the product on a
// test application beside it gives the values a first run starts with.
class KelvadiPluginTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        // No window may wait for a user: the host has no display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            unsetenv(name);
        }
        FilmGrainApplicationTest::SetUp();
        application.LoadPresets(true);
        application.GetSession()->LoadLastUsed();
    }

    std::unique_ptr<TestHost> Load(Document document, bool silent = true) {
        auto host = std::make_unique<TestHost>(std::move(document));
        EXPECT_TRUE(host->Load(QV_KELVADI3_PLUGIN)) << host->Error();
        host->SetSilent(silent);
        return host;
    }
};

// The engine's own run with the values on the document's pixels as the plug-in hands them
// over (planar R, G, B and the transparency, framework samples); the document's planes
// afterwards, as the host would hold them.
std::vector<uint8_t> EngineResult(Document document, const CValueList& values) {
    const bool sixteen = document.depth == 16;
    const int32_t planes = document.transparency.empty() ? 3 : 4;
    const int32_t format =
        sixteen ? (planes == 4 ? 0x1A10 : 0x0A0B) : (planes == 4 ? 0x1608 : 0x0603);
    qv::parallel::x_device* device =
        CreateFilterDevice(u"Reference", qv::filter::processor::kd::BuildCPU_VLKernels);
    std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                  .SetDevice(device)
                                                  .SetWidth(document.width)
                                                  .SetHeight(document.height)
                                                  .SetFormat(format)
                                                  .Build());
    EXPECT_TRUE(image);
    plugintest::TransferPlanes(*image, planes, document, true);
    GetObjectRegistry().SetDevice(device);  // for the engine's scratch
    KDFilterObject* engine = KDFilterCreate();
    KDFilterImage* holder = KDFilterCreateImage(image.get());
    EXPECT_TRUE(KDFilterSetSource(engine, holder));
    EXPECT_TRUE(KDFilterSetTarget(engine, holder));
    KDFilterReleaseImage(&holder);
    EXPECT_TRUE(KDFilterPrepare(engine));
    const auto& keys = kdproduct::kEngineOrder;
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(keys)); ++index) {
        EXPECT_TRUE(KDFilterSetParameter(engine, index,
                                         values.GetLevelValue(-1, kdproduct::KeyOf(keys[index]))));
    }
    EXPECT_TRUE(KDFilterRunSync(engine, nullptr));
    KDFilterDestroy(&engine);
    GetObjectRegistry().ReleaseAll();
    plugintest::TransferPlanes(*image, document.planes, document, false);
    image.reset();
    DeleteDevice(device);
    return document.pixels;
}

TEST_F(KelvadiPluginTest, SilentRunWritesWhatTheEngineMakes) {
    struct Case {
        int32_t depth;
        int32_t planes;
        bool transparency;
    };
    for (const Case c :
         {Case{8, 3, false}, Case{16, 3, false}, Case{8, 1, false}, Case{16, 3, true}}) {
        Document document = qv::pluginhost::MakeSyntheticDocument(330, 341, c.depth, c.planes);
        if (c.transparency) {
            qv::pluginhost::AddTransparency(document);
        }
        const std::vector<uint8_t> expected = EngineResult(document, Values());
        auto host = Load(document);
        EXPECT_EQ(host->RunAllSelectors(), 0);
        // A grey layer takes the first plane of the result.
        EXPECT_EQ(host->GetDocument().pixels, expected) << c.depth << " " << c.planes;
        EXPECT_NE(host->GetDocument().pixels, document.pixels);
        EXPECT_EQ(host->GetDocument().transparency, document.transparency);
        EXPECT_EQ(host->OpenSuites(), 0);
    }
}

// What a run through the window records, played back without the window, filters as the
// engine does with the recorded values.
TEST_F(KelvadiPluginTest, RecordedSettingsPlayBackToTheSamePixels) {
    const Document document = qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3);
    const std::vector<uint8_t> lastUsed = EngineResult(document, Values());
    Values().SetValue(qv::FourCC("kdBs"), 40);
    Values().SetValue(qv::FourCC("kdMs"), -60);
    Values().SetValue(qv::FourCC("kdMh"), 25);
    const std::vector<uint8_t> expected = EngineResult(document, Values());
    ASSERT_NE(expected, lastUsed);

    // The recording side: the plug-in application over a host record, with these values.
    qv::pluginhost::Descriptor recorded;
    {
        TestHost recorder(document);
        int16_t result = 0;
        qv::plugin::HostEntry& entry = qv::plugin::CurrentEntry();
        entry = qv::plugin::HostEntry{};
        entry.filter = &recorder.Record();
        entry.basic = recorder.Record().sSPBasic;
        entry.result = &result;
        qv::plugin::CPSPluginApplication plugin(kelvadi::kStandaloneProduct,
                                                qv::filter::processor::kd::BuildCPU_VLKernels,
                                                &recorder.Record(), {u"Kelvadi", true});
        ASSERT_TRUE(plugin.SetFunction(new kelvadi::CVLFunction(&plugin)));
        plugin.GetSession()->values.AssignValues(Values());
        ASSERT_TRUE(plugin.WriteHostScript());
        qv::plugin::ReleaseHostSuites();
        entry = qv::plugin::HostEntry{};
        ASSERT_NE(recorder.RecordedDescriptor(), nullptr);
        recorded = *recorder.RecordedDescriptor();
    }
    EXPECT_EQ(recorded.Integer(qv::FourCC("pdOu"), -1), 0);

    auto host = Load(document);
    host->SetPlayedDescriptor(recorded);
    ASSERT_EQ(host->Call(pshost::kFilterSelectorStart), 0);
    EXPECT_EQ(host->GetDocument().pixels, expected);
    EXPECT_EQ(host->OpenSuites(), 0);

    // The played values are now the last used (saved after the call has answered): the next
    // run without a recording, straight after, filters with them.
    auto next = Load(document);
    ASSERT_EQ(next->Call(pshost::kFilterSelectorStart), 0);
    EXPECT_EQ(next->GetDocument().pixels, expected);
}

TEST_F(KelvadiPluginTest, PixelsOutsideTheSelectionStayByteForByte) {
    for (const int32_t depth : {8, 16}) {
        Document document = qv::pluginhost::MakeSyntheticDocument(400, 330, depth, 3);
        qv::pluginhost::AddEllipseSelection(document);
        auto host = Load(document);
        ASSERT_EQ(host->RunAllSelectors(), 0);
        const plugintest::SelectionChanges changes =
            plugintest::CompareAroundSelection(document, host->GetDocument());
        EXPECT_EQ(changes.changedOutside, 0u) << depth;
        EXPECT_GT(changes.outside, 10000u);
        EXPECT_GT(changes.changedInside, 10000u);
    }
}

TEST_F(KelvadiPluginTest, AFailedStripeFailsTheRunAndIsReported) {
    const Document document = qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3);
    // Stripe 2 is a read; the 11 chunks of 32 rows are read, then written from stripe 11 on.
    for (const int32_t stripe : {2, 13}) {
        auto host = Load(document);
        host->FailStripe(stripe, -36);
        EXPECT_EQ(host->Call(pshost::kFilterSelectorStart), -36) << stripe;
        const auto& log = host->Log();
        EXPECT_NE(std::find(log.begin(), log.end(), "failed stripe " + std::to_string(stripe)),
                  log.end());
        if (stripe == 2) {
            EXPECT_EQ(host->GetDocument().pixels, document.pixels);
        }
        // Nothing is asked of the host after the failed stripe.
        EXPECT_EQ(log[log.size() - 2], "failed stripe " + std::to_string(stripe));
    }
}

TEST_F(KelvadiPluginTest, SelectorsOtherThanStartTouchOnlyWhatTheyOwn) {
    auto host = Load(qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3));
    pshost::FilterRecord& record = host->Record();
    record.bufferSpace = record.maxSpace = 1234;
    record.inRect = record.outRect = record.maskRect = {1, 2, 3, 4};
    const pshost::FilterRecord before = record;
    EXPECT_EQ(host->Call(pshost::kFilterSelectorParameters), 0);
    EXPECT_EQ(host->Call(pshost::kFilterSelectorFinish), 0);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
    EXPECT_EQ(host->Call(pshost::kFilterSelectorPrepare), 0);
    EXPECT_EQ(record.bufferSpace, 0);
    EXPECT_EQ(record.maxSpace, 0);
    EXPECT_EQ(host->Call(pshost::kFilterSelectorContinue), 0);
    for (const pshost::VRect& rect : {record.inRect, record.outRect, record.maskRect}) {
        EXPECT_EQ(rect.top | rect.left | rect.bottom | rect.right, 0);
    }
    EXPECT_EQ(host->Call(pshost::kFilterSelectorAbout), 0);
}

TEST_F(KelvadiPluginTest, BadRecordsAreAnsweredNotCrashedOn) {
    auto host = Load(qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3));
    void* library = dlopen(QV_KELVADI3_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto entry = reinterpret_cast<pshost::PluginMainProc>(dlsym(library, "PluginMain"));
    ASSERT_NE(entry, nullptr);
    int16_t result = 0;
    entry(pshost::kFilterSelectorStart, nullptr, nullptr, &result);
    EXPECT_EQ(result, pshost::kParamErr);
    entry(pshost::kFilterSelectorPrepare, nullptr, nullptr, nullptr);  // no result slot
    // A record without callbacks or buffers: the run cannot read, and says so.
    host->Record().advanceState = nullptr;
    host->Record().progressProc = nullptr;
    host->Record().propertyProcs = nullptr;
    host->Record().sSPBasic = nullptr;
    EXPECT_NE(host->Call(pshost::kFilterSelectorStart), 0);
    dlclose(library);
}

TEST_F(KelvadiPluginTest, SmallDocumentsAreNotFiltered) {
    const Document document = qv::pluginhost::MakeSyntheticDocument(319, 1000, 8, 3);
    auto host = Load(document);
    EXPECT_NE(host->Call(pshost::kFilterSelectorStart), 0);
    EXPECT_EQ(host->GetDocument().pixels, document.pixels);
}

}  // namespace

namespace {

// The document read from a TIFF file, as plugin-host runs it on one: the file's samples come
// back exactly, and the run on them writes what the engine makes.
TEST_F(KelvadiPluginTest, TiffDocumentsRunAsTheEngineDoes) {
    for (const int32_t depth : {8, 16}) {
        const Document original = qv::pluginhost::MakeSyntheticDocument(330, 340, depth, 3);
        const std::string path =
            (folders.root() / ("doc" + std::to_string(depth) + ".tif")).string();
        std::string error;
        ASSERT_TRUE(qv::pluginhost::WriteDocument(path, original, error)) << error;
        Document document;
        ASSERT_TRUE(qv::pluginhost::ReadDocument(path, document, error)) << error;
        ASSERT_EQ(document.pixels, original.pixels) << depth;
        const std::vector<uint8_t> expected = EngineResult(document, Values());
        auto host = Load(document);
        EXPECT_EQ(host->RunAllSelectors(), 0);
        EXPECT_EQ(host->GetDocument().pixels, expected) << depth;
    }
}

}  // namespace

namespace {

// A Lab document is filtered as the RGB pixels the host's conversion gives (the test host's
// stand-in turns every component c into 255 - c, both ways), stripe rows' padding included.
TEST_F(KelvadiPluginTest, LabDocumentsAreFilteredAsTheirRgbPixels) {
    Document document = qv::pluginhost::MakeSyntheticDocument(330, 333, 8, 3);
    document.lab = true;
    Document rgb = document;
    rgb.lab = false;
    for (uint8_t& sample : rgb.pixels) {
        sample = static_cast<uint8_t>(255 - sample);
    }
    std::vector<uint8_t> expected = EngineResult(rgb, Values());
    for (uint8_t& sample : expected) {
        sample = static_cast<uint8_t>(255 - sample);
    }
    auto host = Load(document);
    EXPECT_EQ(host->RunAllSelectors(), 0);
    EXPECT_TRUE(host->GetDocument().pixels == expected);
}

}  // namespace

namespace {

struct Stripe {
    int32_t top = 0;
    int32_t bottom = 0;
};

// The stripes of a Start's log, as its reads of the first plane name them, top to bottom.
std::vector<Stripe> ReadStripes(const std::vector<std::string>& log) {
    std::vector<Stripe> stripes;
    for (const std::string& line : log) {
        int32_t left = 0;
        int32_t right = 0;
        int32_t plane = 0;
        Stripe stripe;
        if (std::sscanf(line.c_str(), "read %d,%d-%d,%d plane %d", &left, &stripe.top, &right,
                        &stripe.bottom, &plane) == 5 &&
            plane == 0) {
            stripes.push_back(stripe);
        }
    }
    return stripes;
}

// The host's calls of a silent Start that succeeds, from its first read on: every stripe read
// top to bottom, plane by plane with the transparency last, then every stripe written back the
// same way, the progress told after every second stripe and the last.
std::vector<std::string> SucceedingStartCalls(const std::vector<Stripe>& stripes, int32_t width,
                                              int32_t readPlanes, int32_t writtenPlanes) {
    std::vector<std::string> calls;
    const auto rect = [width](const Stripe& stripe) {
        return "0," + std::to_string(stripe.top) + "-" + std::to_string(width) + "," +
               std::to_string(stripe.bottom);
    };
    for (const Stripe& stripe : stripes) {
        for (int32_t plane = 0; plane < readPlanes; ++plane) {
            calls.push_back("read " + rect(stripe) + " plane " + std::to_string(plane));
        }
    }
    const auto count = static_cast<int32_t>(stripes.size());
    for (int32_t done = 1; done <= count; ++done) {
        for (int32_t plane = 0; plane < writtenPlanes; ++plane) {
            calls.push_back("write " + rect(stripes[done - 1]) + " plane " + std::to_string(plane));
        }
        if (done % 2 == 0 || done == count) {
            calls.push_back("progress " + std::to_string(done) + "/" + std::to_string(count));
        }
    }
    calls.push_back("result Start 0");
    return calls;
}

// Whether rows [first, end) of every plane and of the transparency are the same in a and b.
bool SameRows(const Document& a, const Document& b, int32_t first, int32_t end) {
    const size_t row = static_cast<size_t>(a.width) * a.SampleBytes();
    const size_t rows = static_cast<size_t>(end - first) * row;
    for (int32_t plane = 0; plane < a.planes; ++plane) {
        const size_t at = plane * a.PlaneBytes() + first * row;
        if (std::memcmp(a.pixels.data() + at, b.pixels.data() + at, rows) != 0) {
            return false;
        }
    }
    const size_t at = first * row;
    return a.transparency.empty() ||
           std::memcmp(a.transparency.data() + at, b.transparency.data() + at, rows) == 0;
}

// The documents the failure cases run on: plain 8-bit RGB, and 16 bits with a selection and
// a transparent layer.
std::vector<Document> FailureDocuments() {
    std::vector<Document> documents = {qv::pluginhost::MakeSyntheticDocument(330, 341, 8, 3),
                                       qv::pluginhost::MakeSyntheticDocument(330, 341, 16, 3)};
    qv::pluginhost::AddEllipseSelection(documents[1]);
    qv::pluginhost::AddTransparency(documents[1]);
    return documents;
}

TEST_F(KelvadiPluginTest, TheHostIsCalledStripeAfterStripeReadsFirst) {
    for (Document document : FailureDocuments()) {
        auto host = Load(document);
        ASSERT_EQ(host->Call(pshost::kFilterSelectorStart), 0);
        const std::vector<std::string>& log = host->Log();
        const std::vector<Stripe> stripes = ReadStripes(log);
        // The stripes cover the document once, top to bottom.
        ASSERT_GT(stripes.size(), 2u);
        int32_t top = 0;
        for (const Stripe& stripe : stripes) {
            EXPECT_EQ(stripe.top, top);
            EXPECT_GT(stripe.bottom, stripe.top);
            top = stripe.bottom;
        }
        EXPECT_EQ(top, document.height);
        const int32_t readPlanes = document.planes + (document.transparency.empty() ? 0 : 1);
        const std::vector<std::string> expected =
            SucceedingStartCalls(stripes, document.width, readPlanes, document.planes);
        const auto first = std::find(log.begin(), log.end(),
                                     "read 0,0-" + std::to_string(document.width) + "," +
                                         std::to_string(stripes[0].bottom) + " plane 0");
        ASSERT_NE(first, log.end());
        EXPECT_EQ(std::vector<std::string>(first, log.end()), expected) << document.depth;
    }
}

// A stripe the host fails, read or written, at the top, in the middle or at the bottom, or
// a cancel answered to a read or a write while the engine runs: the run answers the host's
// code, asks nothing more of it, and every stripe of the document is either wholly written
// or wholly as it was: the stripes above a failed write are the result, the rest untouched.
TEST_F(KelvadiPluginTest, AFailedOrCancelledStripeLeavesNoStripeHalfWritten) {
    struct Case {
        const char* what;
        bool write;
        int32_t stripe;  // of the reads or of the writes; -1: the last
        pshost::OSErr code;
    };
    const Case cases[] = {
        {"first read", false, 0, -36},
        {"middle read", false, 5, -36},
        {"last read", false, -1, -36},
        {"first write", true, 0, -36},
        {"middle write", true, 5, -36},
        {"last write", true, -1, -36},
        {"cancelled read", false, 7, pshost::kUserCanceledErr},
        {"cancelled write", true, 3, pshost::kUserCanceledErr},
    };
    for (const Document& document : FailureDocuments()) {
        auto reference = Load(document);
        ASSERT_EQ(reference->Call(pshost::kFilterSelectorStart), 0);
        const Document& result = reference->GetDocument();
        const std::vector<Stripe> stripes = ReadStripes(reference->Log());
        const auto count = static_cast<int32_t>(stripes.size());
        ASSERT_GT(count, 6);
        ASSERT_FALSE(SameRows(result, document, 0, stripes[5].top));
        for (const Case& c : cases) {
            const int32_t index = c.stripe < 0 ? count - 1 : c.stripe;
            // The host counts the stripes of its reads and writes together.
            const int32_t failing = index + (c.write ? count : 0);
            auto host = Load(document);
            host->FailStripe(failing, c.code);
            EXPECT_EQ(host->Call(pshost::kFilterSelectorStart), c.code) << c.what;
            const std::vector<std::string>& log = host->Log();
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(log[log.size() - 2], "failed stripe " + std::to_string(failing)) << c.what;
            const int32_t resultRows = c.write ? stripes[index].top : 0;
            EXPECT_TRUE(SameRows(host->GetDocument(), result, 0, resultRows)) << c.what;
            EXPECT_TRUE(SameRows(host->GetDocument(), document, resultRows, document.height))
                << c.what << " " << document.depth;
            EXPECT_EQ(host->OpenSuites(), 0);
        }
    }
}

}  // namespace
