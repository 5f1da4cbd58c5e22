/*
 * Checks how a SystemSnapshot is made from SystemFacts: which facts are taken as they stand, which
 * fall back to a second source, and how the memory text is formed. Most tests feed made-up facts
 * to MakeSystemSnapshot, so their results don't depend on the machine. The last one calls
 * collect_system_info on the real system and can therefore check only the form of the result.
 */
#include "foundation/SystemSnapshot.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemSnapshot, MemoryText) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        // 34 359 738 368 / 10^9 = 34 (truncated); 34 359 738 368 x 2^-30 = 32.0 exactly.
        {34359738368u, "34 GB (32.0 GB usable)"},
        // 17 094 062 080 / 10^9 = 17; x 2^-30 = 15.92 -> 15.9.
        {17094062080u, "17 GB (15.9 GB usable)"},
        // 999 999 999 / 10^9 = 0; x 2^-30 = 0.93 -> 0.9.
        {999999999u, "0 GB (0.9 GB usable)"},
        {0, ""},  // no memory status: empty text
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeMemoryText(c.bytes), c.text) << c.bytes;
}

// Sets each fact the tests use and keeps the preferred and fallback sources apart: 32 logical
// processors against 64 hardware threads, and a brand text that differs from the processor name by
// its trailing blanks.
SystemFacts FullFacts() {
    SystemFacts facts;
    facts.osDescription = "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)";
    facts.processorName = "AMD Ryzen 9 7950X 16-Core Processor";
    facts.cpuBrand = "AMD Ryzen 9 7950X 16-Core Processor            ";
    facts.logicalProcessors = 32;
    facts.hardwareThreads = 64;
    facts.totalPhysicalMemory = 34359738368u;
    facts.videoControllers = std::vector<std::string>{"NVIDIA Corporation GA102", "8086:46a6"};
    return facts;
}

TEST(SystemSnapshot, TakesTheFactsAsReported) {
    SystemSnapshot snapshot = MakeSystemSnapshot(FullFacts());
    EXPECT_EQ(snapshot.osDescription, "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)");
    EXPECT_EQ(snapshot.processorName, "AMD Ryzen 9 7950X 16-Core Processor");
    EXPECT_EQ(snapshot.logicalProcessors, 32);
    EXPECT_EQ(snapshot.memoryText, "34 GB (32.0 GB usable)");
    EXPECT_EQ(snapshot.videoControllers,
              (std::vector<std::string>{"NVIDIA Corporation GA102", "8086:46a6"}));
}

TEST(SystemSnapshot, FallbackRules) {
    SystemFacts facts = FullFacts();
    facts.processorName.clear();
    EXPECT_EQ(MakeSystemSnapshot(facts).processorName, facts.cpuBrand);  // brand, untrimmed

    facts = FullFacts();
    // An absent count and a count of 0 are different cases: only the absent one falls back to the
    // hardware threads.
    facts.logicalProcessors.reset();
    EXPECT_EQ(MakeSystemSnapshot(facts).logicalProcessors, 64);  // hardware threads
    facts.logicalProcessors = 0;
    EXPECT_EQ(MakeSystemSnapshot(facts).logicalProcessors, 0);  // read as 0: kept

    facts = FullFacts();
    facts.videoControllers.reset();
    EXPECT_TRUE(MakeSystemSnapshot(facts).videoControllers.empty());  // unreadable: none
    // A list that was read but is empty gives one empty string, while an absent list gives no
    // element at all.
    facts.videoControllers = std::vector<std::string>{};
    EXPECT_EQ(MakeSystemSnapshot(facts).videoControllers, std::vector<std::string>{""});

    SystemSnapshot empty = MakeSystemSnapshot(SystemFacts{});
    EXPECT_EQ(empty.osDescription, "");
    EXPECT_EQ(empty.processorName, "");
    EXPECT_EQ(empty.memoryText, "");
}

TEST(SystemSnapshot, ProcessSnapshotIsMadeOnceFromTheSystem) {
    SystemSnapshot first = collect_system_info();
    // A second call has to return a snapshot equal to the first.
    EXPECT_EQ(collect_system_info(), first);
    EXPECT_GT(first.logicalProcessors, 0);
    EXPECT_NE(first.memoryText.find(" GB usable)"), std::string::npos);
    EXPECT_NE(first.osDescription.find(" (build "), std::string::npos);
}

}  // namespace
