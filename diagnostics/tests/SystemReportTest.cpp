// The system report's text from fixed facts, the hardware figures it reads, and the facts
// read from this machine.

#include <gtest/gtest.h>

#include "diagnostics/HardwareInfo.h"
#include "diagnostics/SystemReport.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {

const ReportProduct kKelvadi{u"Kelvadi", 3155, u"D", 131};

// The host and its version keep their defaults, which the report shows as a standalone host
// without version: "Lightroom Classic " and the product suffix -03.
SystemReportFacts LaptopFacts() {
    SystemReportFacts facts;
    facts.product = kKelvadi;
    facts.osDescription = "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)";
    facts.model = "ThinkPad X1 Carbon Gen 9";
    facts.memoryText = "34 GB (32.0 GB usable)";
    facts.cpuName = "  Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";  // as read: not trimmed
    facts.coreCount = 4;
    facts.logicalProcessorCount = 8;
    facts.gpus = {{u"Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]", 0},
                  {u"Advanced Micro Devices, Inc. [AMD/ATI] Navi 21", 16368}};
    return facts;
}

// The CPU line has three blanks after the colon: one belongs to the label and two lead the name as
// it was read. GPU numbers start at 1, a GPU with 0 MB is still listed, and the last line also
// ends with a line break.
TEST(SystemReportTest, EveryLineOfAStandaloneReport) {
    EXPECT_EQ(BuildSystemInfoText(LaptopFacts()),
              u"Product Info:\r\n"
              u"Kelvadi (build 3155.D131-03)\r\n"
              u"\r\n"
              u"Host Info:\r\n"
              u"Lightroom Classic \r\n"
              u"\r\n"
              u"System Info:\r\n"
              u"OS: Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)\r\n"
              u"Model: ThinkPad X1 Carbon Gen 9\r\n"
              u"RAM: 34 GB (32.0 GB usable)\r\n"
              u"CPU:   Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\r\n"
              u"CPU Cores: 4/8\r\n"
              u"GPU 1: Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics] (0 MB)\r\n"
              u"GPU 2: Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 (16368 MB)\r\n");
}

// An empty model drops its whole line, while OS, RAM and CPU keep their labels with nothing behind
// them and the core counts read 0/0. There are no GPU lines either, because each comes from an
// entry in gpus and the list is empty.
TEST(SystemReportTest, UnknownFactsLeaveOutOnlyTheModelLine) {
    SystemReportFacts facts;
    facts.product = {u"Dusmere", 6155, u"D", 131};
    EXPECT_EQ(BuildSystemInfoText(facts),
              u"Product Info:\r\n"
              u"Dusmere (build 6155.D131-03)\r\n"
              u"\r\n"
              u"Host Info:\r\n"
              u"Lightroom Classic \r\n"
              u"\r\n"
              u"System Info:\r\n"
              u"OS: \r\n"
              u"RAM: \r\n"
              u"CPU: \r\n"
              u"CPU Cores: 0/0\r\n");
}

TEST(SystemReportTest, TheHostDecidesTheHostLineAndTheProductLineSuffix) {
    struct Case {
        ReportHost host;
        const char16_t* version;
        const char16_t* hostText;
        const char16_t* productLine;
    } cases[] = {
        {ReportHost::kStandalone, u"", u"Lightroom Classic ", u"Kelvadi (build 3155.D131-03)"},
        {ReportHost::kStandalone, u"14.5.0.12", u"Lightroom Classic 14.5.0.12",
         u"Kelvadi (build 3155.D131-03)"},
        {ReportHost::kPhotoshop, u"26.1.0.121", u"Photoshop 26.1.0.121",
         u"Kelvadi (build 3155.D131)"},
        // A host whose executable could not be named is taken for Photoshop without version.
        {ReportHost::kPhotoshop, u"", u"Photoshop ", u"Kelvadi (build 3155.D131)"},
        {ReportHost::kAffinity, u"2.5.3.0", u"Affinity 2.5.3.0", u"Kelvadi (build 3155.D131-04)"},
        {ReportHost::kOtherHost, u"9.0.0.0", u"Photoshop", u"Kelvadi (build 3155.D131)"},
    };
    for (const Case& c : cases) {
        SystemReportFacts facts;
        facts.product = kKelvadi;
        facts.host = c.host;
        facts.hostVersion = c.version;
        // Ends before "System Info:", so the case does not depend on the lines below it. One
        // operand has to be a std::u16string, as two literals cannot be added.
        const std::u16string head = u"Product Info:\r\n" + std::u16string(c.productLine) +
                                    u"\r\n\r\nHost Info:\r\n" + c.hostText + u"\r\n\r\n";
        EXPECT_EQ(BuildSystemInfoText(facts).substr(0, head.size()), head);
        // The two helpers are checked on their own as well, so a failure shows whether a part or
        // the assembled report is wrong.
        EXPECT_EQ(BuildHostText(c.host, c.version), c.hostText);
        EXPECT_EQ(BuildProductLine(kKelvadi, c.host), c.productLine);
    }
}

// The report's GPU lines from the figures, as the report collects them.
std::u16string GpuLines(const HardwareInfo& hardware) {
    SystemReportFacts facts;
    for (int32_t i = 0; i < hardware.GetGpuCount(); ++i)
        facts.gpus.push_back({hardware.GetGpuName(i), hardware.GetGpuMemory(i)});
    // The GPU lines are whatever follows the core line. The search finds "CPU Cores: ", then the
    // line break that ends it, and skips its two characters. Without GPUs that position is the
    // report's end, where substr gives an empty text.
    const std::u16string report = BuildSystemInfoText(facts);
    const size_t cores = report.find(u"CPU Cores: ");
    return report.substr(report.find(u"\r\n", cores) + 2);
}

TEST(SystemReportTest, GpuLinesFollowTheControllerQuery) {
    SystemFacts none;  // a readable bus without a display controller
    // Makes the list present but empty, which is a different state from the absent list of the
    // unreadable bus below.
    none.videoControllers.emplace();
    SystemFacts unreadable;  // a bus that could not be read
    HardwareInfo hardware;
    // The names as the refresh takes them from the machine's snapshot.
    hardware.Update({4, 8, MakeSystemSnapshot(none).videoControllers, {}});
    // A present but empty list counts as one controller without name or memory, hence two blanks
    // in a row: the label's and the one before the bracket. An absent list gives no line at all.
    EXPECT_EQ(GpuLines(hardware), u"GPU 1:  (0 MB)\r\n");
    hardware.Update({4, 8, MakeSystemSnapshot(unreadable).videoControllers, {}});
    EXPECT_EQ(GpuLines(hardware), u"");
}

TEST(HardwareInfoTest, ControllersTakeTheirNamesAndMemoryByIndex) {
    HardwareInfo hardware;
    // 2 GiB read 2048 MB; the second controller has no memory figure.
    hardware.Update({4, 8, {"Radeon\u2122 Graphics", "llvmpipe"}, {2147483648u}});
    ASSERT_EQ(hardware.GetGpuCount(), 2);
    EXPECT_EQ(hardware.GetGpuName(0), u"Radeon\u2122 Graphics");
    EXPECT_EQ(hardware.GetGpuMemory(0), 2048u);
    EXPECT_EQ(hardware.GetGpuName(1), u"llvmpipe");
    EXPECT_EQ(hardware.GetGpuMemory(1), 0u);
    // The nearest indexes on either side of the valid 0 and 1; they give an empty name and 0
    // instead of failing.
    for (const int32_t outside : {-1, 2}) {
        EXPECT_EQ(hardware.GetGpuName(outside), u"");
        EXPECT_EQ(hardware.GetGpuMemory(outside), 0u);
    }
    // Memory figures beyond the names are dropped with their controllers.
    hardware.Update({4, 8, {"one"}, {1048576, 1048576}});
    EXPECT_EQ(hardware.GetGpuCount(), 1);
    EXPECT_EQ(hardware.GetGpuMemory(0), 1u);
}

TEST(HardwareInfoTest, AnUnreadableCoreCountKeepsThePreviousOne) {
    HardwareInfo hardware;
    hardware.Update({std::nullopt, 12, {}, {}});
    EXPECT_EQ(hardware.GetCoreCount(), 0);  // none before the first reading
    EXPECT_EQ(hardware.GetLogicalProcessorCount(), 12);
    hardware.Update({6, 12, {}, {}});
    // The two counts are kept separately. The missing core count leaves the 6 of the previous
    // reading, while the logical count follows to 3, so it can end up below the core count.
    hardware.Update({std::nullopt, 3, {}, {}});
    EXPECT_EQ(hardware.GetCoreCount(), 6);
    EXPECT_EQ(hardware.GetLogicalProcessorCount(), 3);
}

class FixedSource : public CSystemInfoSource {
public:
    // In the initializer the outer name is the member and the inner one the parameter.
    explicit FixedSource(ReportHost host) : host(host) {}
    ReportProduct GetReportProduct() override { return kKelvadi; }
    ReportHost GetReportHost() override { return host; }
    // Returned for every host, standalone included; the test below uses this to show when the
    // collector takes it.
    std::u16string GetHostVersionText() override { return u"26.1.0.121"; }

private:
    ReportHost host;
};

TEST(SystemReportTest, FactsAreReadFromThisMachine) {
    FixedSource standalone(ReportHost::kStandalone);
    const SystemReportFacts facts = CollectSystemReportFacts(standalone);
    EXPECT_EQ(facts.product.name, u"Kelvadi");
    EXPECT_EQ(facts.hostVersion, u"");  // no Lightroom Classic to be found here
    EXPECT_EQ(facts.osDescription, qv::platform::GetOSDescription(true));
    EXPECT_EQ(facts.model, qv::platform::GetMachineModel());
    EXPECT_FALSE(facts.memoryText.empty());
    EXPECT_GE(facts.coreCount, 1);
    EXPECT_GE(facts.logicalProcessorCount, facts.coreCount);
    // The facts must agree with the shared hardware object, not with a reading of their own.
    EXPECT_EQ(facts.coreCount, GetHardwareInfo().GetCoreCount());
    EXPECT_EQ(static_cast<int32_t>(facts.gpus.size()), GetHardwareInfo().GetGpuCount());

    // Same source class with another host: now the version text the source offers is used.
    FixedSource plugin(ReportHost::kPhotoshop);
    EXPECT_EQ(CollectSystemReportFacts(plugin).hostVersion, u"26.1.0.121");
}

}  // namespace
