/*
 * Checks the facts on the machine that runs the tests, where exact values cannot be fixed in
 * advance. The tests use bounds, compare related calls with each other, and ask uname directly for
 * the kernel release. The video test skips itself when there is no PCI bus directory.
 */
#include "platform/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>
#include <thread>

namespace {

using namespace qv::platform;

TEST(SystemInfo, MemoryStatusIsReadFromTheMachine) {
    auto status = GetMemoryStatus();
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}

TEST(SystemInfo, OSDescriptionNamesTheSystemAndItsKernelAsTheBuild) {
    utsname system{};
    // Stops here on failure, because the release text compared below would otherwise be empty.
    ASSERT_EQ(uname(&system), 0);
    std::string name = GetOSDescription(false);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(GetOSDescription(true), name + " (build " + system.release + ")");
}

TEST(SystemInfo, CpuBrandIsTheNameTheKernelReports) {
#if defined(__x86_64__) || defined(__i386__)
    std::string brand = GetCpuBrandString();
    // Has to be an assertion that ends the test: on an empty brand the searches below give npos,
    // and substr would throw.
    ASSERT_FALSE(brand.empty());
    // The kernel shows the same brand text with its surrounding spaces trimmed.
    std::string processor = GetProcessorName();
    size_t first = brand.find_first_not_of(' ');
    size_t last = brand.find_last_not_of(' ');
    // Without a "model name" field in /proc/cpuinfo there is nothing to compare with.
    if (!processor.empty()) {
        EXPECT_EQ(brand.substr(first, last - first + 1), processor);
    }
#else
    EXPECT_EQ(GetCpuBrandString(), "");
#endif
}

TEST(SystemInfo, LogicalProcessorsOfThePackageAreAtMostAllThreads) {
    auto count = GetLogicalProcessorCount();
    ASSERT_TRUE(count.has_value());
    EXPECT_GE(*count, 1);
    EXPECT_LE(static_cast<unsigned>(*count), std::thread::hardware_concurrency());
}

TEST(SystemInfo, CoresOfThePackageAreAtMostItsLogicalProcessors) {
    auto cores = GetCoreCount();
    ASSERT_TRUE(cores.has_value());
    EXPECT_GE(*cores, 1);
    // An unreadable logical count becomes 0 and fails here, since at least one core is expected
    // above.
    EXPECT_LE(*cores, GetLogicalProcessorCount().value_or(0));
}

TEST(SystemInfo, TheMachineModelCarriesNoLineBreak) {
    const std::string model = GetMachineModel();
    // The explicit length 2 keeps the NUL in the search set; without it the string would end after
    // the line break.
    EXPECT_EQ(model.find_first_of(std::string("\n\0", 2)), std::string::npos) << model;
}

TEST(SystemInfo, VideoControllersAreListedWhenTheBusIsReadable) {
    if (!std::filesystem::is_directory("/sys/bus/pci/devices"))
        GTEST_SKIP() << "this machine shows no PCI bus";
    auto names = GetVideoControllerNames();
    ASSERT_TRUE(names.has_value());
    // A controller missing from the id database still has its numbers as a name, so an empty one
    // is wrong in either case.
    for (const auto& name : *names)
        EXPECT_FALSE(name.empty());
    // One memory figure per controller, in the same order.
    auto memory = GetVideoControllerMemory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(memory->size(), names->size());
}

}  // namespace
