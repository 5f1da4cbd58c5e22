#pragma once
// What the system report asks of the application object: the product it is and the host
// it runs in. The system-information dialog finds it on its application; an application
// without it gets an empty report.

#include <cstdint>
#include <string>

// The host a product runs in: the standalone program (whose host is Lightroom Classic),
// or a filter plug-in loaded by Photoshop, by Affinity or by another host.
enum class ReportHost { kStandalone, kPhotoshop, kAffinity, kOtherHost };

// The product's build constants: "Kelvadi", 3155, "D", 131 read "Kelvadi (build 3155.D131".
struct ReportProduct {
    std::u16string name;
    int32_t buildNumber = 0;
    std::u16string letter;
    int32_t secondNumber = 0;
};

class CSystemInfoSource {
public:
    virtual ~CSystemInfoSource() = default;
    virtual ReportProduct GetReportProduct() = 0;
    virtual ReportHost GetReportHost() = 0;
    // A plug-in host's version text ("{}.{}.{}.{}"); the standalone host's version is
    // probed by the report itself.
    virtual std::u16string GetHostVersionText() { return {}; }
};
