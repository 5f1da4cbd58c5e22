#pragma once
// The system report: the product, its host and the machine as plain text, one fact a line,
// every line ended with CR LF. The facts are gathered apart from the writing, so the text
// can be written from any set of facts. The collected texts are narrow (ANSI code page)
// and empty when their source could not be read; the report converts them as it writes.

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/CSystemInfoSource.h"
#include "diagnostics/HardwareInfo.h"

struct SystemReportFacts {
    ReportProduct product;
    ReportHost host = ReportHost::kStandalone;
    std::u16string hostVersion;  // Lightroom Classic's in a standalone program, else the host's
    std::string osDescription;   // with the build
    std::string model;           // empty: no model line
    std::string memoryText;
    std::string cpuName;
    int32_t coreCount = 0;
    int32_t logicalProcessorCount = 0;
    std::vector<GpuEntry> gpus;
};

// Reads the facts now: the source's product and host, Lightroom Classic's version for a
// standalone program, and the machine (refreshing the process-wide hardware figures).
SystemReportFacts CollectSystemReportFacts(CSystemInfoSource& source);

// "Kelvadi (build 3155.D131-03)": "-03" for a standalone program, "-04" in Affinity,
// nothing in Photoshop or another host.
std::u16string BuildProductLine(const ReportProduct& product, ReportHost host);
// "Lightroom Classic <version>" (the space kept without a version), "Photoshop <version>",
// "Affinity <version>", or "Photoshop" alone for another host.
std::u16string BuildHostText(ReportHost host, const std::u16string& version);

// The report text: Product Info, Host Info and System Info with OS, Model (only when
// known), RAM, CPU, CPU Cores and a line per graphics controller.
std::u16string BuildSystemInfoText(const SystemReportFacts& facts);
