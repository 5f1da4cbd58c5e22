/*
 * Pins down the text forms of the log, from single values up to whole lines. quote_text decides on
 * quotes and escapes, value_text applies it inside lists, and the line functions put "- " and the
 * names around the result. The time functions turn a time point into a stamp or a file name.
 * Expected texts are written out in full, since one changed character alters the log format.
 */
#include "foundation/LogText.h"

#include <gtest/gtest.h>

namespace {

using namespace helper;
using namespace std::chrono;

TEST(LogText, QuotingAndEscaping) {
    // The UTF-8 word is split before its final e because a hex escape takes in every hex digit
    // that follows it, so \x9fe would be read as one number.
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"run", "run"},
        {"", ""},                                  // empty: unchanged, not quoted
        {"image opened", "\"image opened\""},      // a space: quoted
        {"a\"b,c:[d]", "a\"b,c:[d]"},              // no space: unquoted and unescaped
        {"say \"hi\"", "\"say \\\"hi\\\"\""},      // quoted: the quotes are escaped
        {"C:\\My Photos", "\"C:\\\\My Photos\""},  // and the backslash
        {"two\nlines", "\"two\\nlines\""},         // a line break is quoted and escaped
        {"tab\there\r", "\"tab\\there\\r\""},
        {std::string("bell\x07", 5), "\"bell\\x07\""},
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},  // UTF-8 bytes unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_text(c.text), c.written) << c.text;
}

// Floats get six decimals, and a text inside a list is quoted by the same rule as one standing
// alone: "two words" gets quotes, "x" does not.
TEST(LogText, ValueForms) {
    EXPECT_EQ(value_text(0.5f), "0.500000");
    EXPECT_EQ(value_text(-5), "-5");
    EXPECT_EQ(value_text(std::vector<LogValue>{}), "[]");
    EXPECT_EQ(value_text(std::vector<LogValue>{1, "two words", std::vector<LogValue>{2.25f, "x"}}),
              "[1,\"two words\",[2.250000,x]]");
}

// One entry is written bare; from two on, braces enclose them, with no space after the commas.
TEST(LogText, LineForms) {
    EXPECT_EQ(entry_line({"w", 6000}), "- w: 6000");
    EXPECT_EQ(entry_line({"name", ""}), "- name: ");
    EXPECT_EQ(message_line("noui"), "- noui");
    EXPECT_EQ(message_line("no ui"), "- \"no ui\"");
    EXPECT_EQ(entries_line({}), "");
    EXPECT_EQ(entries_line({{"w", 6000}}), "- w: 6000");
    EXPECT_EQ(entries_line({{"w", 6000}, {"h", 4000}, {"bpp", 8}}), "- {w: 6000,h: 4000,bpp: 8}");
    EXPECT_EQ(
        entry_line({"KDLR", std::vector<LogValue>{"KDLR", "3.0", 16, "32 GB (29.8 GB usable)"}}),
        "- KDLR: [KDLR,3.0,16,\"32 GB (29.8 GB usable)\"]");
}

TEST(LogText, TimesAreUtcInWholeSeconds) {
    // 2024-05-01 12:34:56.999 UTC (1714566896 seconds since 1970): the fraction is dropped.
    system_clock::time_point when = sys_days{year{2024} / May / 1} + 12h + 34min + 56s + 999ms;
    EXPECT_EQ(utc_time_stamp(when), "2024-05-01T12:34:56Z");
    EXPECT_EQ(entry_line({"run", utc_time_stamp(when)}), "- run: 2024-05-01T12:34:56Z");
    // The name holds a two-digit year, month, day, hour, minute and second without separators, so
    // names sort by time within a century.
    EXPECT_EQ(log_file_name(when), "log_240501123456.yaml");
    EXPECT_EQ(log_file_name(sys_days{year{2031} / December / 31} + 23h + 59min + 59s),
              "log_311231235959.yaml");
}

}  // namespace
