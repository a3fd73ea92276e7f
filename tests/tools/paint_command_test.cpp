// brask-tool paint: the sample castle's pictures are exactly what the tool draws from data/, and
// the tool's views show what the castle holds: the wall look chosen by each cell's value, the marks
// of paint.txt, light that falls off with distance, and side passages several cells deep. Pictures
// are read back through the game's own decoder (brask-tool decode).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using brask::test::runBraskTool;
using brask::test::TempDir;

std::set<std::string> fileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(PaintCommand, RebuildsTheSampleCastlesPicturesByteForByte) {
    TempDir dir;
    const auto run = runBraskTool("paint " BRASK_SOURCE_DIR "/data/game.txt " + dir.str() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "102 pictures written to " + dir.str() + "\n") << "paint.txt gave warnings, or the castle grew";
    const fs::path committed = fs::path(BRASK_SOURCE_DIR) / "data/img";
    std::set<std::string> drawn = fileNames(dir.path());
    ASSERT_EQ(drawn.erase("painted.txt"), 1u) << "paint keeps a record of what it wrote";
    ASSERT_EQ(drawn, fileNames(committed)) << "data/img holds other pictures than the tool draws";
    for (const std::string& name : fileNames(committed)) {
        EXPECT_TRUE(brask::test::readFile(committed / name) == brask::test::readFile(dir.path() / name)) << "data/img/" << name;
    }
}

// ---- a corridor to look at --------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

struct Picture {
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x]; }
};

// Through the game's decoder: brask-tool decode writes a 640 x 480 PAM with alpha.
Picture decoded(const fs::path& bmp, const TempDir& scratch) {
    const std::string pam = scratch.str() + "/view.pam";
    const auto run = runBraskTool("decode " + bmp.string() + " " + pam);
    EXPECT_EQ(run.out, "0\n") << bmp;
    const std::string bytes = brask::test::readFile(pam);
    const std::string& text = bytes;
    const std::size_t start = text.find("ENDHDR\n") + 7;
    Picture picture;
    for (std::size_t i = start; i + 3 < bytes.size() && picture.pixels.size() < 640 * 480; i += 4) {
        picture.pixels.push_back({static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]),
                                  static_cast<unsigned char>(bytes[i + 2])});
    }
    EXPECT_EQ(picture.pixels.size(), 640u * 480u);
    return picture;
}

enum class Look { stone, brick, wood, moss, dark };

Look lookOf(Rgb c) {
    if (c.r + c.g + c.b < 60) return Look::dark;
    if (c.g > c.r) return Look::moss;
    if (c.r > 1.8 * c.g) return Look::brick;
    if (c.r > 1.3 * c.g && c.g > 1.4 * c.b) return Look::wood;
    return Look::stone;
}

// The share of each look in a rectangle.
double share(const Picture& p, Look look, int x0, int y0, int x1, int y1) {
    int count = 0, all = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x, ++all) count += lookOf(p.at(x, y)) == look;
    }
    return static_cast<double>(count) / all;
}

double brightness(const Picture& p, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    int all = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x, ++all) sum += p.at(x, y).r + p.at(x, y).g + p.at(x, y).b;
    }
    return sum / all;
}

// A corridor in column 4 from row 1 to row 7, its top cell's value `topValue`, with a passage two
// cells long going west at row `sideRow` (none when it is 0).
std::string corridor(int topValue, int sideRow = 0) {
    std::ostringstream text;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            int value = 0;
            if (x == 4 && y >= 1) value = y == 1 ? topValue : 1;
            if (y == sideRow && (x == 2 || x == 3)) value = 1;
            text << value << (x < 5 ? "," : "\n");
        }
    }
    text << "4,7,0\n";
    return text.str();
}

class PaintedCorridor : public ::testing::Test {
protected:
    fs::path paint(const std::string& gameText, const std::string& marks = {}) {
        const fs::path castle = dir.path() / std::to_string(painted++);
        fs::create_directories(castle);
        std::ofstream(castle / "game.txt") << gameText;
        if (!marks.empty()) std::ofstream(castle / "paint.txt") << marks;
        const auto run = runBraskTool("paint " + (castle / "game.txt").string() + " " + (castle / "img").string() + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.out;
        lastOutput = run.out;
        return castle / "img";
    }
    Picture view(const fs::path& img, const char* name) { return decoded(img / name, dir); }

    TempDir dir;
    int painted = 0;
    std::string lastOutput;
};

// The dead end at the corridor's top, seen face on from its own cell: its wall fills the middle.
TEST_F(PaintedCorridor, EachCellsValueChoosesItsWalls) {
    const struct {
        int value;
        Look look;
        double atLeast;
    } cases[] = {{1, Look::stone, 0.8}, {2, Look::brick, 0.6}, {4, Look::wood, 0.6}, {3, Look::moss, 0.05}, {7, Look::stone, 0.8}};
    for (const auto& c : cases) {
        const Picture p = view(paint(corridor(c.value)), "1_4_n.bmp");
        const double found = share(p, c.look, 220, 80, 420, 330);
        EXPECT_GE(found, c.atLeast) << "cell value " << c.value;
    }
    // Moss grows from the floor up: none near the top of the wall.
    const Picture mossy = view(paint(corridor(3)), "1_4_n.bmp");
    EXPECT_LT(share(mossy, Look::moss, 220, 80, 420, 120), share(mossy, Look::moss, 220, 290, 420, 330));
}

TEST_F(PaintedCorridor, ADoorAskedForIsDrawnOnItsWallFromNearAndFar) {
    const fs::path plain = paint(corridor(1));
    const fs::path marked = paint(corridor(1), "# a door at the top\n1,4,n,door\n");
    EXPECT_EQ(lastOutput.find("warning"), std::string::npos) << lastOutput;
    EXPECT_LT(share(view(plain, "1_4_n.bmp"), Look::wood, 290, 180, 350, 320), 0.05);
    EXPECT_GT(share(view(marked, "1_4_n.bmp"), Look::wood, 290, 180, 350, 320), 0.7);
    // Three cells back the same wall is smaller, and the door still stands in its middle.
    EXPECT_GT(share(view(marked, "4_4_n.bmp"), Look::wood, 312, 190, 328, 225), 0.6);
    // Other walls are left alone.
    EXPECT_TRUE(brask::test::readFile(plain / "7_4_s.bmp") == brask::test::readFile(marked / "7_4_s.bmp"));
}

TEST_F(PaintedCorridor, MarksThatCannotStandAreNamedWithTheirLines) {
    paint(corridor(1), "# marks\n9,9,n,door\n6,4,n,door\n1,4,n,dragon\n1,4,n\n1,4,n,window\n");
    EXPECT_NE(lastOutput.find("paint.txt:2: warning: the cell is not walkable"), std::string::npos) << lastOutput;
    EXPECT_NE(lastOutput.find("paint.txt:3: warning: there is no wall on that side of the cell"), std::string::npos)
        << lastOutput;
    EXPECT_NE(lastOutput.find("paint.txt:4: warning: unknown mark \"dragon\""), std::string::npos) << lastOutput;
    EXPECT_NE(lastOutput.find("paint.txt:5: warning: expected row,column,facing,mark"), std::string::npos) << lastOutput;
    EXPECT_EQ(lastOutput.find("paint.txt:6:"), std::string::npos) << lastOutput;
}

// The same wall, from its own cell and from six cells away: the torch lights the near one.
TEST_F(PaintedCorridor, LightFallsOffWithDistance) {
    const fs::path img = paint(corridor(1));
    const double nearWall = brightness(view(img, "1_4_n.bmp"), 250, 120, 390, 300);
    const double farWall = brightness(view(img, "7_4_n.bmp"), 316, 200, 324, 225);
    EXPECT_GT(nearWall, 2.5 * farWall) << nearWall << " against " << farWall;
    EXPECT_GT(farWall, 20.0) << "the far wall should still be seen";
}

// From the corridor's foot, facing north: a passage opening to the west three and five cells ahead
// shows, in the left half of the view only.
TEST_F(PaintedCorridor, SideOpeningsShowSeveralCellsAhead) {
    const Picture without = view(paint(corridor(1)), "7_4_n.bmp");
    for (const int sideRow : {4, 2}) {
        const Picture with = view(paint(corridor(1, sideRow)), "7_4_n.bmp");
        int left = 0, right = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const Rgb a = with.at(x, y), b = without.at(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) ++(x < 320 ? left : right);
            }
        }
        EXPECT_GT(left, 100) << "the opening " << 7 - sideRow << " cells ahead does not show";
        EXPECT_EQ(right, 0) << "an opening to the west changed the east side";
    }
}

int differingPixels(const Picture& a, const Picture& b, int x0 = 0, int y0 = 0, int x1 = 639, int y1 = 479) {
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            count += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    }
    return count;
}

// Every mark shows on the wall it is asked for, a label changes what a labelled mark shows, and
// marks on one wall are drawn one over the other. One castle holds all the marks, each on a wall
// of its own, seen face on.
TEST_F(PaintedCorridor, EveryMarkShowsAndMarksStack) {
    const struct {
        const char* mark;
        const char* otherLabel;  // the same mark with other words, where it takes words
        int atLeast;             // pixels that differ from the bare wall
    } cases[] = {
        {"door", nullptr, 20000},     {"portcullis", nullptr, 20000},  {"window", nullptr, 3000},
        {"shelves", nullptr, 30000},  {"hearth", nullptr, 10000},      {"altar", nullptr, 3000},
        {"banner", nullptr, 5000},    {"well", nullptr, 5000},         {"warning", "warning,KEEP OUT", 500},
        {"arrow-left", "arrow-right", 300}, {"arrow-right,EXIT", "arrow-right,WELL", 300},
        {"hatch", nullptr, 2000},     {"lever", nullptr, 1000},        {"doorway", nullptr, 20000},
        {"door\n1,4,n,hatch", "door", 2000},
    };
    // Case i on the east (even i) or west wall of row 1 + i / 2; the last on the corridor's top.
    const auto wallOf = [](std::size_t i) {
        if (i == 14) return std::pair<std::string, std::string>("1,4,n,", "1_4_n.bmp");
        const std::string row = std::to_string(1 + i / 2);
        const char* facing = i % 2 ? "w" : "e";
        return std::pair<std::string, std::string>(row + ",4," + facing + ",", row + "_4_" + facing + ".bmp");
    };
    std::string marks, otherMarks;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        marks += wallOf(i).first + cases[i].mark + "\n";
        otherMarks += wallOf(i).first + (cases[i].otherLabel ? cases[i].otherLabel : cases[i].mark) + "\n";
    }
    const fs::path bare = paint(corridor(1));
    const fs::path marked = paint(corridor(1), marks);
    EXPECT_EQ(lastOutput.find("warning:"), std::string::npos) << lastOutput;
    const fs::path other = paint(corridor(1), otherMarks);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = wallOf(i).second;
        const Picture drawn = view(marked, name.c_str());
        EXPECT_GE(differingPixels(drawn, view(bare, name.c_str())), cases[i].atLeast) << cases[i].mark;
        if (cases[i].otherLabel) {
            EXPECT_GT(differingPixels(drawn, view(other, name.c_str())), 200) << cases[i].mark << " against "
                                                                               << cases[i].otherLabel;
        }
    }
}

// The well stands on the floor in front of its wall. Seen along the wall from the next cell, much of
// it covers what lies off the wall (floor, the air before it), where an open doorway painted on the
// same stretch of wall changes nothing.
TEST_F(PaintedCorridor, TheWellStandsOutFromItsWall) {
    const Picture bare = view(paint(corridor(1)), "5_4_n.bmp");
    const Picture well = view(paint(corridor(1), "4,4,e,well\n"), "5_4_n.bmp");
    const Picture doorway = view(paint(corridor(1), "4,4,e,doorway\n"), "5_4_n.bmp");
    int offTheWall = 0, all = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const Rgb b = bare.at(x, y), w = well.at(x, y), d = doorway.at(x, y);
            const bool byWell = b.r != w.r || b.g != w.g || b.b != w.b;
            const bool byDoorway = b.r != d.r || b.g != d.g || b.b != d.b;
            all += byWell;
            offTheWall += byWell && !byDoorway;
        }
    }
    EXPECT_GT(all, 3000);
    EXPECT_GT(offTheWall, all / 4) << "the well is painted flat on its wall";
    // Turned away from it in its own cell, the player does not see it.
    const fs::path bareImg = paint(corridor(1));
    const fs::path wellImg = paint(corridor(1), "4,4,e,well\n");
    EXPECT_EQ(differingPixels(view(bareImg, "4_4_w.bmp"), view(wellImg, "4_4_w.bmp")), 0);
}

// The title carries the castle's name: the default one, or the one asked for, shrunk to fit.
TEST_F(PaintedCorridor, TheTitleCarriesTheCastlesName) {
    const auto titled = [&](const std::string& option) {
        const fs::path castle = dir.path() / ("titled" + std::to_string(painted++));
        fs::create_directories(castle);
        std::ofstream(castle / "game.txt") << corridor(1);
        const auto run = runBraskTool("paint " + option + " " + (castle / "game.txt").string() + " " + (castle / "img").string());
        EXPECT_EQ(run.status, 0) << option;
        return castle / "img";
    };
    const fs::path plain = titled("");
    const fs::path named = titled("--title 'CASTLE BRASK'");
    const fs::path keep = titled("--title 'The Sunken Keep'");
    const fs::path longName = titled("--title 'The Castle of the Forty Seven Winding Stairs'");
    EXPECT_TRUE(brask::test::readBytes(plain / "kestrand.bmp") == brask::test::readBytes(named / "kestrand.bmp"));
    const Picture brask = decoded(plain / "kestrand.bmp", dir);
    const Picture sunken = decoded(keep / "kestrand.bmp", dir);
    EXPECT_GT(differingPixels(brask, sunken, 40, 110, 599, 250), 3000) << "the name on the banner";
    EXPECT_EQ(differingPixels(brask, sunken, 0, 260, 639, 479), 0) << "only the banner changes";
    EXPECT_TRUE(brask::test::readBytes(plain / "1_4_n.bmp") == brask::test::readBytes(keep / "1_4_n.bmp"));
    // A long name is drawn smaller, all of it inside the banner.
    const Picture lengthy = decoded(longName / "kestrand.bmp", dir);
    EXPECT_EQ(differingPixels(brask, lengthy, 0, 0, 43, 479) + differingPixels(brask, lengthy, 596, 0, 639, 479), 0);
    EXPECT_GT(differingPixels(brask, lengthy, 44, 114, 595, 246), 2000);
}

TEST_F(PaintedCorridor, TheSameCastleGivesTheSameBytes) {
    const std::string marks = "1,4,n,hearth\n4,4,e,banner\n";
    const fs::path first = paint(corridor(3, 4), marks);
    const fs::path second = paint(corridor(3, 4), marks);
    for (const std::string& name : fileNames(first)) {
        EXPECT_TRUE(brask::test::readFile(first / name) == brask::test::readFile(second / name)) << name;
    }
}

}  // namespace
