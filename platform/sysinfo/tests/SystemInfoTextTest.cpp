/*
 * Runs the text parsers on fixed inputs, so the results do not depend on the machine. Tables pair
 * a text with its expected result and print the text on failure. Malformed lists, values at and
 * just past the limits, and ids listed under another vendor are covered along with the plain
 * cases.
 */
#include "platform/sysinfo/SystemInfoText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace qv::platform;

TEST(SystemInfoText, OsReleaseNamePrefersThePrettyName) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"ID=arch\nNAME=Arch\n", "Arch"},                           // unquoted, no pretty name
        {"PRETTY_NAME=''\nNAME='Single Quoted'", "Single Quoted"},  // empty pretty name
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ there\"\n", "Say \"hi\" \\ there"},  // escapes
        {"MY_PRETTY_NAME=\"no\"\nVERSION=1\n", ""},  // names must match whole
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseOsReleaseName(c.text), c.name) << c.text;
}

TEST(SystemInfoText, CpuListsAreCounted) {
    struct Case {
        const char* text;
        // No value means the text must be refused, which is different from a count of 0.
        std::optional<int32_t> count;
    } cases[] = {
        {"0-14\n", 15},
        {"5", 1},
        {"0-3,8-11\n", 8},
        {"0,2,4-5", 4},
        {"", std::nullopt},
        {"3-1", std::nullopt},
        {"0-", std::nullopt},
        {"a", std::nullopt},
        {"0,,1", std::nullopt},
        {"0-4294967295", std::nullopt},  // more processors than a count can hold
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountCpuList(c.text), c.count) << c.text;
}

TEST(SystemInfoText, CpuListsAreExpandedInOrder) {
    using Cpus = std::vector<int32_t>;
    EXPECT_EQ(ExpandCpuList("0-3,8-9\n"), (Cpus{0, 1, 2, 3, 8, 9}));
    EXPECT_EQ(ExpandCpuList("7"), (Cpus{7}));
    // The order of the text is kept; the numbers are not sorted.
    EXPECT_EQ(ExpandCpuList("2,0"), (Cpus{2, 0}));
    // This is exactly kMaxListedCpus numbers, the longest list accepted; "0-65536" below is one
    // too many.
    EXPECT_EQ(ExpandCpuList("0-65535")->size(), 65536u);
    // In the last text each range of 40001 fits alone but both together do not, which shows that
    // the limit applies to the running total.
    for (const char* bad : {"", "3-1", "1,", "x", "0-65536", "0-4294967295", "0-40000,0-40000"})
        EXPECT_EQ(ExpandCpuList(bad), std::nullopt) << bad;
}

TEST(SystemInfoText, PciNamesAreLookedUpByVendorThenDevice) {
    // The layout sets traps: a subsystem line stands before the wanted 46a6, and 2206 comes after
    // the block of vendor 1002, so a search that ran on past that block would find it. The "C 03"
    // line has blanks in the right place but is no four-digit number.
    const std::string database =
        "# comment\n"
        "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
        "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
        "8086  Intel Corporation\n"
        "\t0d57  Host bridge\n"
        "\t\t8086 46a6  a subsystem line, not a device\n"
        "\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]\n"
        "10de  NVIDIA Corporation\n"
        "\t2206  GA102 [GeForce RTX 3080]\n"
        "C 03  Display controller\n";
    // Every lookup gets a new stream, since the one before has been read forward.
    auto find = [&](uint32_t vendor, uint32_t device) {
        std::istringstream in(database);
        return FindPciDeviceName(in, vendor, device);
    };
    EXPECT_EQ(find(0x8086, 0x46a6), "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]");
    // Reaching this entry means passing over two other vendors and their indented lines.
    EXPECT_EQ(find(0x10de, 0x2206), "NVIDIA Corporation GA102 [GeForce RTX 3080]");
    EXPECT_EQ(find(0x1002, 0x2206), "");  // that device belongs to another vendor
    EXPECT_EQ(find(0x1234, 0x0001), "");
}

}  // namespace
