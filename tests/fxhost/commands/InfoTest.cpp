// fxhost info on what a plug-in may or may not tell beyond its record.
#include "HostTestSupport.h"

namespace {

using InfoTest = HostTest;

// STANDIN_MANY answers with a name, vendor and product, VEVARA_PLUGIN_PATH with none, and both the
// text and the JSON output are checked for each.
TEST_F(InfoTest, ShowsNameVendorAndProductOnlyWhereThePluginAnswers) {
    RunResult r = run({"info", STANDIN_MANY});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nname           Many Outs\nvendor         Vevara Tests\nproduct        Stand-ins\n"),
              std::string::npos)
        << r.out;
    r = run({"info", STANDIN_MANY, "--json"});
    EXPECT_NE(r.out.find("\"name\": \"Many Outs\",\n  \"vendor\": \"Vevara Tests\",\n  \"product\": \"Stand-ins\","),
              std::string::npos)
        << r.out;

    // Ours does not answer: the lines are left out, not shown empty.
    r = run({"info", VEVARA_PLUGIN_PATH, "--raw"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The leading newline, and in JSON the two-space indent, match only a line starting with the
    // key, so "name" in the parameter table's header row does not count.
    for (const char* line : {"\nname", "\nvendor", "\nproduct"})
        EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    r = run({"info", VEVARA_PLUGIN_PATH, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* key : {"\n  \"name\"", "\n  \"vendor\"", "\n  \"product\""})
        EXPECT_EQ(r.out.find(key), std::string::npos) << key << "\n" << r.out;
}

TEST_F(InfoTest, ParameterColumnsStayAlignedPastLongNames) {
    const RunResult r = run({"info", STANDIN_MANY});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t header = r.out.find("  idx  name");
    const size_t row = r.out.find("    0  Gain of every carrying output");
    ASSERT_NE(header, std::string::npos) << r.out;
    ASSERT_NE(row, std::string::npos) << r.out;
    // Each offset is measured from the start of its matched line, so equal offsets mean the value
    // column starts at the same place in the header and in a row with a long name.
    EXPECT_EQ(r.out.find("value", header) - header, r.out.find("0.500000", row) - row) << r.out;
}

}  // namespace
