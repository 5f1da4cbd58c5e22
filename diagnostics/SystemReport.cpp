/*
 * Gathers facts about the program, its host and the machine, then lays them out as text.
 * Collecting fills a plain struct, partly from the given source and partly from hardware figures
 * shared by the process; building the text reads that struct alone. Two small helpers turn numbers
 * into text and end the lines.
 */
#include "diagnostics/SystemReport.h"

#include "diagnostics/HostProbe.h"
#include "foundation/SystemSnapshot.h"
#include "foundation/TextHelpers.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {

template <class Integer>
std::u16string Decimal(Integer value) {
    return AnsiToWide(std::to_string(value));
}

// Appends the parts and the line end.
void Line(std::u16string& report, std::initializer_list<std::u16string_view> parts) {
    // The views may point into temporaries of the caller's braced list, which die when the calling
    // statement ends, so the parts are copied here and must not be kept.
    for (std::u16string_view part : parts)
        report += part;
    report += u"\r\n";
}

}  // namespace

SystemReportFacts CollectSystemReportFacts(CSystemInfoSource& source) {
    SystemReportFacts facts;
    facts.product = source.GetReportProduct();
    facts.host = source.GetReportHost();
    // Relies on facts.host being set just above.
    facts.hostVersion = facts.host == ReportHost::kStandalone ? GetLightroomClassicVersion().text
                                                              : source.GetHostVersionText();
    const SystemSnapshot machine = MakeSystemSnapshot(ReadSystemFacts());
    facts.osDescription = machine.osDescription;
    facts.model = qv::platform::GetMachineModel();
    facts.memoryText = machine.memoryText;
    facts.cpuName = machine.processorName;
    HardwareInfo& hardware = GetHardwareInfo();
    // The refresh comes before the getters below, so counts and controllers belong to the same
    // snapshot as the texts above.
    hardware.Refresh(machine);
    facts.coreCount = hardware.GetCoreCount();
    facts.logicalProcessorCount = hardware.GetLogicalProcessorCount();
    for (int32_t i = 0; i < hardware.GetGpuCount(); ++i)
        facts.gpus.push_back({hardware.GetGpuName(i), hardware.GetGpuMemory(i)});
    return facts;
}

std::u16string BuildProductLine(const ReportProduct& product, ReportHost host) {
    const char16_t* suffix = host == ReportHost::kStandalone ? u"-03"
                             : host == ReportHost::kAffinity ? u"-04"
                                                             : u"";
    // Numbers are not padded: a second number of 7 after the letter D reads "D7".
    return product.name + u" (build " + Decimal(product.buildNumber) + u"." + product.letter +
           Decimal(product.secondNumber) + suffix + u")";
}

std::u16string BuildHostText(ReportHost host, const std::u16string& version) {
    switch (host) {
        case ReportHost::kStandalone:
            return u"Lightroom Classic " + version;
        case ReportHost::kPhotoshop:
            return u"Photoshop " + version;
        case ReportHost::kAffinity:
            return u"Affinity " + version;
        case ReportHost::kOtherHost:
            break;
    }
    // Reached by kOtherHost through its break; the version is ignored here.
    return u"Photoshop";
}

std::u16string BuildSystemInfoText(const SystemReportFacts& facts) {
    std::u16string report;
    Line(report, {u"Product Info:"});
    Line(report, {BuildProductLine(facts.product, facts.host)});
    // An empty list still writes the line end, which makes the blank line between sections.
    Line(report, {});
    Line(report, {u"Host Info:"});
    Line(report, {BuildHostText(facts.host, facts.hostVersion)});
    Line(report, {});
    Line(report, {u"System Info:"});
    Line(report, {u"OS: ", AnsiToWide(facts.osDescription)});
    if (!facts.model.empty())
        Line(report, {u"Model: ", AnsiToWide(facts.model)});
    Line(report, {u"RAM: ", AnsiToWide(facts.memoryText)});
    Line(report, {u"CPU: ", AnsiToWide(facts.cpuName)});
    // 8 cores with 16 logical processors read "CPU Cores: 8/16".
    Line(report,
         {u"CPU Cores: ", Decimal(facts.coreCount), u"/", Decimal(facts.logicalProcessorCount)});
    for (size_t i = 0; i < facts.gpus.size(); ++i) {
        // Numbering starts at 1, so the entry at index 0 with 8192 megabytes becomes "GPU 1:
        // <name> (8192 MB)".
        Line(report, {u"GPU ", Decimal(i + 1), u": ", facts.gpus[i].name, u" (",
                      Decimal(facts.gpus[i].memoryMegabytes), u" MB)"});
    }
    return report;
}
