// The real brask-tool binary: mo3 tune, tone and info, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/mo3/mo3.h"
#include "tests/mo3/openmpt_render.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace brask::mo3 {
namespace {

using RunResult = test::CommandRun;

// The binary's path is quoted here but the arguments are appended as they stand, so callers put
// quotes round their own paths.
RunResult runTool(const std::string& arguments) {
    return test::runCommand(std::string("'") + BRASK_TOOL + "' mo3 " + arguments);
}

TEST(Mo3Tool, TuneWritesTheCastleTune) {
    test::TempDir dir;
    const std::string path = dir.str() + "/tune.mo3";
    const RunResult run = runTool("tune '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The bytes are kept because they are used twice: to load the module, and to compare with what
    // the writer makes in this process.
    const std::vector<std::uint8_t> file = test::readBytes(path);
    test::RenderedModule rendered(file);
    ASSERT_TRUE(rendered.loaded());
    EXPECT_EQ(rendered.type(), "mo3");
    EXPECT_EQ(rendered.channels(), 5);
    EXPECT_NEAR(rendered.duration(), 40.96, 1e-3);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both byte vectors; the size is
    // reported instead.
    EXPECT_TRUE(file == writeMo3(castleTune())) << "the binary wrote " << file.size() << " bytes";
    EXPECT_NE(run.out.find("40.96 s"), std::string::npos) << run.out;
}

TEST(Mo3Tool, ToneWritesTheNotesGiven) {
    test::TempDir dir;
    const std::string path = dir.str() + "/tone.mo3";
    // Besides notes, the command takes ... for a row that holds and ^^^ for a row that cuts.
    const RunResult run = runTool("tone '" + path + "' E-4 ... ^^^ A#5 C-2");
    ASSERT_EQ(run.status, 0) << run.err;
    test::RenderedModule rendered(test::readBytes(path));
    ASSERT_TRUE(rendered.loaded());
    EXPECT_EQ(rendered.type(), "mo3");
    EXPECT_NEAR(rendered.duration(), 5 * testToneRowSeconds, 1e-6);
    const std::vector<float> audio = rendered.renderMono(5 * testToneRowSeconds);
    // One entry per argument gives what should be heard: the second row still sounds E-4, and the
    // third is silent after the cut.
    const std::vector<int> sounding = {note(Pitch::E, 4), note(Pitch::E, 4), noNote, note(Pitch::As, 5), note(Pitch::C, 2)};
    const std::size_t rowFrames = 5760;
    for (std::size_t row = 0; row < sounding.size(); ++row) {
        // The margins are those of the render tests, 576 frames at the start of a row and 12 at
        // its end, which keep the ramps out of the measurement.
        const std::size_t begin = row * rowFrames + rowFrames / 10;
        const std::size_t end = (row + 1) * rowFrames - 12;
        if (sounding[row] == noNote) {
            EXPECT_LT(test::rms(audio, begin, end), 1e-4) << "row " << row;
            continue;
        }
        const double expected = testToneFrequency(sounding[row]);
        const double measured = test::risingCrossingFrequency(audio, begin, end);
        EXPECT_NEAR(measured / expected, 1.0, 0.002) << "row " << row << ": expected " << expected << " Hz, measured " << measured;
    }
}

TEST(Mo3Tool, InfoDescribesAModule) {
    test::TempDir dir;
    const RunResult run = runTool("info '" BRASK_SOURCE_DIR "/data/sfx/tombreel.mo3'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole output is compared, so the order of the lines, the three decimals and the final
    // newline are all fixed by this test.
    EXPECT_EQ(run.out, "type: mo3\ntitle: Tombreel\nduration: 40.960\nchannels: 5\n");
}

TEST(Mo3Tool, RefusalsExitNonZeroWithAReason) {
    test::TempDir dir;
    // The text begins with the letters MO3, so the refusal has to come from more than a look at
    // the first three bytes.
    const std::string notModule = dir.write("noise.mo3", "MO3 this is not a module").string();
    // 257 is one row more than a pattern may have. Each note brings its own leading space, so the
    // string can follow the quoted path directly.
    const std::string tooLong = [] {
        std::string notes;
        for (int row = 0; row < 257; ++row) notes += " C-4";
        return notes;
    }();
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 2 marks a command line that cannot be understood, and 1 a well-formed request that
    // fails. The 257 rows fall in the second group: each note is valid, and it is the pattern's
    // length that is refused.
    const std::vector<Case> cases = {
        {"no arguments", "", 2, "usage: brask-tool mo3 COMMAND"},
        {"unknown command", "play x.mo3", 2, "usage: brask-tool mo3 COMMAND"},
        {"tone without notes", "tone '" + dir.str() + "/t.mo3'", 2, "usage: brask-tool mo3 COMMAND"},
        {"bad note", "tone '" + dir.str() + "/t.mo3' C-4 X-9", 2, "not a note: X-9"},
        {"257 rows", "tone '" + dir.str() + "/t.mo3'" + tooLong, 1, "pattern 0 rows is 257, must be 1..256"},
        {"unwritable", "tune '" + dir.str() + "/missing/dir/t.mo3'", 1, "cannot write"},
        {"missing file", "info '" + dir.str() + "/none.mo3'", 1, "cannot read"},
        {"not a module", "info '" + notModule + "'", 1, "libopenmpt cannot load it"},
    };
    for (const Case& item : cases) {
        const RunResult run = runTool(item.arguments);
        EXPECT_EQ(run.status, item.status) << item.name << ": " << run.err;
        // The reason is looked for in the error stream alone, as part of the text, so wording
        // around it may change.
        EXPECT_NE(run.err.find(item.message), std::string::npos)
            << item.name << ": expected \"" << item.message << "\" in \"" << run.err << "\"";
    }
}

}  // namespace
}  // namespace brask::mo3
