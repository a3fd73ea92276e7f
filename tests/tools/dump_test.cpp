// brask-tool dump, run as a game author would: the real binary on a file in a temporary directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

using brask::test::ToolRun;

// The redirect drops standard error, so the tests see standard output alone, which is also where
// the missing-file message has to appear.
ToolRun runTool(const std::string& arguments) { return brask::test::runBraskTool(arguments + " 2>/dev/null"); }

// Eight grid rows come first, then the start as column,row,facing. Records put the row first
// instead, so the dump swaps them: 7,2,n becomes 2 7 0.
const char* const workedExample =
    "0,0,0,0,0,0\n0,1,1,1,0,0\n0,1,0,1,0,0\n0,1,0,1,1,0\n0,1,0,0,1,0\n0,1,1,1,1,0\n0,0,1,0,0,0\n0,0,1,0,0,0\n"
    "2,7,0\n"
    "-- entrance\n7,2,n,_,-\nA long corridor leads north.^Cold air blows in your face.\n"
    "-- trap\n1,3,E,_%,-\nThe floor gives way beneath you!\n"
    "-- door\n3,1,n,o,creak\nThe door creaks open.\n";

TEST(DumpCommand, PrintsTheWorkedExampleExactly) {
    brask::test::TempDir dir;
    dir.write("game.txt", workedExample);
    const ToolRun run = runTool("dump " + dir.str() + "/game.txt");
    // The grid is flattened row by row. In slot 1, E gives facing 3, and the % leaves the trigger
    // text to become the 1 after it.
    std::string expected =
        "grid 0 0 0 0 0 0 0 1 1 1 0 0 0 1 0 1 0 0 0 1 0 1 1 0 0 1 0 0 1 0 0 1 1 1 1 0 0 0 1 0 0 0 0 0 1 0 0 0\n"
        "start 2 7 0\n"
        "count 3\n"
        "slot 0 2 7 0 0 \"_\" \"-\" \"A long corridor leads north.^Cold air blows in your face.\"\n"
        "slot 1 3 1 3 1 \"_\" \"-\" \"The floor gives way beneath you!\"\n"
        "slot 2 1 3 0 0 \"o\" \"creak\" \"The door creaks open.\"\n";
    // The dump lists 51 slots whatever the file holds, so the 48 unused ones appear as zeros and
    // empty strings.
    for (int i = 3; i < 51; ++i) expected += "slot " + std::to_string(i) + " 0 0 0 0 \"\" \"\" \"\"\n";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

TEST(DumpCommand, EscapesQuotesBackslashesAndOtherBytes) {
    brask::test::TempDir dir;
    std::string file;
    for (int y = 0; y < 8; ++y) file += "0,0,0,0,0,0\n";
    // &HFFFF must read as 65535, not -1, and facing 9 passes through unchanged. The space after
    // \x7f keeps the e of "end" out of the hex escape.
    file += "-1,&HFFFF,9\n--\n1,2,s,say \"hi\",a\\b\n\ttab\x01\xff\x7f end\r\n";
    dir.write("game.txt", file);
    const ToolRun run = runTool("dump " + dir.str() + "/game.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("start -1 65535 9\n"), std::string::npos) << run.out;
    // The tab is escaped as \x09, while the closing CR LF is not part of the text.
    EXPECT_NE(run.out.find("slot 0 2 1 2 0 \"say \\\"hi\\\"\" \"a\\\\b\" \"\\x09tab\\x01\\xff\\x7f end\"\n"), std::string::npos)
        << run.out;
}

TEST(DumpCommand, MissingFileSaysSoAndFails) {
    brask::test::TempDir dir;
    const ToolRun run = runTool("dump " + dir.str() + "/nothing.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Can't locate game file!\n");
}

}  // namespace
