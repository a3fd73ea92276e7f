// The BMP Suite files (tests/data/bmp/g, q, b): good files give the picture they describe, the
// others a clean result or a picture, and nothing writes outside its target.
//
// The suite's pictures share one design, 127 x 64 pixels in most files: four vertical bands 32
// pixels wide whose top-left pixels are pure red, green, blue and a grey; the bottom row black; the
// letters "BMP" in white with a black outline, the stem of the B white at (27, 30) and its outline
// black at (26, 30). Paletted and grey versions take their colours from their own colour tables.
// Besides the probes, each good picture is compared whole: with stb_image where its rules agree
// with ours (red, green and blue), or with the decoded picture of the plain file it re-encodes.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tests/bitmap/bitmap_test_support.h"
#include "display/display.h"

namespace brask {
namespace {

using test::Bytes;
using test::Target;
using test::hex;

const std::string dataDir = BRASK_BMP_DATA_DIR;

Bytes suiteFile(const std::string& name) { return test::readFile(dataDir + "/" + name); }

struct Probe {
    int x, y;
    Colour expected;
};

// The common probes of the design at alpha a: bands, bottom row, letter and outline.
std::vector<Probe> designProbes(int height, Colour a) {
    return {{0, 0, a | 0xFF0000}, {32, 0, a | 0x00FF00},      {64, 0, a | 0x0000FF},
            {0, height - 1, a},   {27, 30, a | 0xFFFFFF}, {26, 30, a}};
}

enum class Whole { stb, sibling, none };

struct GoodFile {
    std::string name;
    int width, height;
    std::vector<Probe> probes;
    Whole whole = Whole::stb;
    std::string sibling;  // for Whole::sibling: the file whose decoded picture this one must equal
    std::optional<Colour> alpha;  // the alpha of every pixel
    bool grey = false;            // red, green and blue equal in every pixel
};

constexpr Colour opaque = 0xFF000000;

GoodFile good(std::string name, int width, int height, std::vector<Probe> probes) {
    GoodFile f;
    f.name = std::move(name);
    f.width = width;
    f.height = height;
    f.probes = std::move(probes);
    f.alpha = opaque;
    return f;
}
GoodFile sameAs(GoodFile f, std::string sibling) {
    f.whole = Whole::sibling;
    f.sibling = std::move(sibling);
    return f;
}
GoodFile grey(GoodFile f) {
    f.grey = true;
    return f;
}
GoodFile alphaZero(GoodFile f) {
    f.alpha = 0;
    return f;
}

std::vector<GoodFile> goodFiles() {
    const std::vector<Probe> design = designProbes(64, opaque);
    const std::vector<Probe> greyDesign = {{0, 63, opaque}, {27, 30, 0xFFFFFFFF}, {26, 30, opaque}};
    // The narrower pictures keep the bands and letters; their bottom rows differ.
    const std::vector<Probe> narrower = {{0, 0, 0xFFFF0000}, {32, 0, 0xFF00FF00}, {64, 0, 0xFF0000FF},
                                         {27, 30, 0xFFFFFFFF}, {26, 30, opaque}};
    return {
        // 1 bit: white and black (in either table order), or the file's own green and blue.
        good("g/pal1.bmp", 127, 64, {{0, 0, 0xFFFFFFFF}, {0, 63, opaque}, {27, 30, 0xFFFFFFFF}, {26, 30, opaque}}),
        good("g/pal1wb.bmp", 127, 64, {{0, 0, 0xFFFFFFFF}, {0, 63, opaque}, {27, 30, 0xFFFFFFFF}, {26, 30, opaque}}),
        good("g/pal1bg.bmp", 127, 64,
             {{0, 0, 0xFF40FF40}, {0, 63, 0xFF4040FF}, {27, 30, 0xFF40FF40}, {26, 30, 0xFF4040FF}}),
        good("g/pal4.bmp", 127, 64, design),
        grey(good("g/pal4gs.bmp", 127, 64, greyDesign)),
        sameAs(good("g/pal4rle.bmp", 127, 64, design), "g/pal4.bmp"),
        good("g/pal8.bmp", 127, 64, design),
        sameAs(good("g/pal8-0.bmp", 127, 64, design), "g/pal8.bmp"),
        grey(good("g/pal8gs.bmp", 127, 64, greyDesign)),
        good("g/pal8nonsquare.bmp", 127, 32, {{0, 0, 0xFFFF0000}, {32, 0, 0xFF00FF00}, {64, 0, 0xFF0000FF}, {0, 31, opaque}}),
        sameAs(good("g/pal8os2.bmp", 127, 64, design), "g/pal8.bmp"),
        sameAs(good("g/pal8rle.bmp", 127, 64, design), "g/pal8.bmp"),
        sameAs(good("g/pal8topdown.bmp", 127, 64, design), "g/pal8.bmp"),
        sameAs(good("g/pal8v4.bmp", 127, 64, design), "g/pal8.bmp"),
        sameAs(good("g/pal8v5.bmp", 127, 64, design), "g/pal8.bmp"),
        good("g/pal8w124.bmp", 124, 61, narrower),
        good("g/pal8w125.bmp", 125, 62, narrower),
        good("g/pal8w126.bmp", 126, 63, narrower),
        good("g/rgb16.bmp", 127, 64, design),
        sameAs(good("g/rgb16bfdef.bmp", 127, 64, design), "g/rgb16.bmp"),
        good("g/rgb16-565.bmp", 127, 64, design),
        sameAs(good("g/rgb16-565pal.bmp", 127, 64, design), "g/rgb16-565.bmp"),
        good("g/rgb24.bmp", 127, 64, design),
        sameAs(good("g/rgb24pal.bmp", 127, 64, design), "g/rgb24.bmp"),
        // 32 bits, no compression: the fourth byte is the alpha, 0 throughout this file.
        alphaZero(good("g/rgb32.bmp", 127, 64, designProbes(64, 0))),
        // 32 bits with bit fields and a 40-byte header: no alpha mask, so alpha 0.
        alphaZero(good("g/rgb32bf.bmp", 127, 64, designProbes(64, 0))),
        alphaZero(sameAs(good("g/rgb32bfdef.bmp", 127, 64, designProbes(64, 0)), "g/rgb32bf.bmp")),
    };
}

// Decodes a suite file into a fresh 640 x 480 target.
struct Decoded {
    int result;
    Target target{640, 480};
};

Decoded decodeSuiteFile(const std::string& name) {
    Decoded d{-1};
    const Bytes file = suiteFile(name);
    d.result = decodeBitmap(file, d.target.view());
    return d;
}

class GoodSuiteFile : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodSuiteFile, LoadsThePictureItDescribes) {
    const GoodFile& f = GetParam();
    const Decoded d = decodeSuiteFile(f.name);
    ASSERT_EQ(d.result, bitmapLoaded);
    for (const Probe& p : f.probes) EXPECT_TRUE(test::pixelIs(d.target, p.x, p.y, p.expected));

    // Outside the picture the target keeps its fill; no row gap is written.
    EXPECT_TRUE(test::areaMatches(d.target, 640 - f.width, 480, [](int, int) { return Target::fill; }, f.width, 0));
    EXPECT_TRUE(test::areaMatches(d.target, f.width, 480 - f.height, [](int, int) { return Target::fill; }, 0, f.height));
    EXPECT_TRUE(d.target.gapsUntouched());

    if (f.alpha) {
        EXPECT_TRUE(test::areaMatches(d.target, f.width, f.height,
                                         [&](int x, int y) { return (d.target.at(x, y) & 0x00FFFFFF) | *f.alpha; }))
            << "alpha";
    }
    if (f.grey) {
        EXPECT_TRUE(test::areaMatches(d.target, f.width, f.height, [&](int x, int y) {
            const Colour c = d.target.at(x, y);
            return (c & 0xFF000000) | (c & 0xFF) * 0x010101;
        })) << "grey";
    }

    if (f.whole == Whole::sibling) {
        const Decoded s = decodeSuiteFile(f.sibling);
        ASSERT_EQ(s.result, bitmapLoaded) << f.sibling;
        EXPECT_TRUE(test::areaMatches(d.target, f.width, f.height, [&](int x, int y) { return s.target.at(x, y); }))
            << "against " << f.sibling;
    } else if (f.whole == Whole::stb) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels = stbi_load((dataDir + "/" + f.name).c_str(), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(w, f.width);
        EXPECT_EQ(h, f.height);
        // Red, green and blue from stb_image; the alpha as our decoder gave it (its rules differ).
        EXPECT_TRUE(test::areaMatches(d.target, f.width, f.height, [&](int x, int y) {
            const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
            return (d.target.at(x, y) & 0xFF000000) | Colour{p[0]} << 16 | Colour{p[1]} << 8 | p[2];
        })) << "against stb_image";
        stbi_image_free(pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, GoodSuiteFile, ::testing::ValuesIn(goodFiles()), [](const auto& info) {
    std::string name = info.param.name.substr(2, info.param.name.size() - 6);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

// Questionable and bad files: the result this reader gives, and for some the picture.
struct OtherFile {
    std::string name;
    int result;
    std::vector<Probe> probes;
    std::string sameAs;         // the picture equals this file's decoded picture
    bool holesKeepFill = false;  // pixels the file leaves unset keep the fill (with sameAs: the others
                                 // equal that picture)
};

std::vector<OtherFile> otherFiles() {
    const std::vector<Probe> none;
    return {
        // Bit counts, compressions and sizes this reader refuses.
        {"b/badbitcount.bmp", 3, none, ""},
        {"b/badplanes.bmp", 3, none, ""},
        {"b/badwidth.bmp", 3, none, ""},
        {"b/reallybig.bmp", 3, none, ""},
        {"b/rletopdown.bmp", 3, none, ""},
        {"q/rgb24jpeg.bmp", 3, none, ""},
        {"q/rgb24png.bmp", 3, none, ""},
        {"q/rgb24rle24.bmp", 3, none, ""},
        {"q/rgba32abf.bmp", 3, none, ""},
        {"q/rgba64.bmp", 3, none, ""},
        {"q/pal1huffmsb.bmp", 3, none, ""},
        // Cut off inside the rows: the rows that are there stay (the bottom of the picture).
        {"b/shortfile.bmp", 3, {{0, 63, opaque}, {0, 0, Target::fill}}, ""},
        // Runs that leave the picture: stop with 3, keeping what was set before (in two of them, the
        // plain picture's pixels; the other two have tables of their own).
        {"b/badrle.bmp", 3, none, "", true},
        {"b/badrlebis.bmp", 3, none, "g/pal8.bmp", true},
        {"b/badrleter.bmp", 3, none, "g/pal8.bmp", true},
        {"b/badrle4.bmp", 3, none, "", true},
        {"b/badrle4bis.bmp", 3, none, "g/pal4.bmp", true},
        {"b/badrle4ter.bmp", 3, none, "g/pal4.bmp", true},
        // Fields this reader does not use are wrong: the picture is right.
        {"b/badbitssize.bmp", 0, none, "g/pal1.bmp"},
        {"b/baddens1.bmp", 0, none, "g/pal1.bmp"},
        {"b/baddens2.bmp", 0, none, "g/pal1.bmp"},
        {"b/badfilesize.bmp", 0, none, "g/pal1.bmp"},
        {"b/badheadersize.bmp", 0, none, "g/pal1.bmp"},
        {"b/badpalettesize.bmp", 0, none, "g/pal8.bmp"},
        {"b/pal8badindex.bmp", 0, {{0, 63, opaque}}, ""},
        // Masks 8-8-0: no blue at all.
        {"b/rgb16-880.bmp", 0, {{0, 0, 0xFFFF0000}, {32, 0, 0xFF00FF00}, {64, 0, opaque}, {27, 30, 0xFFFFFF00}}, ""},
        // Table and header variants of the plain 8-bit picture.
        {"q/pal8offs.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8oversizepal.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2-hs.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2-sz.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2sp.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2v2.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2v2-16.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2v2-40sz.bmp", 0, none, "g/pal8.bmp"},
        {"q/pal8os2v2-sz.bmp", 0, none, "g/pal8.bmp"},
        {"q/rgb24largepal.bmp", 0, none, "g/rgb24.bmp"},
        // A table of one colour: every pixel takes it.
        {"q/pal1p1.bmp", 0, {{0, 0, 0xFF4040FF}, {0, 63, 0xFF4040FF}, {27, 30, 0xFF4040FF}, {26, 30, 0xFF4040FF}}, ""},
        // Run-length files that skip pixels (delta) or stop early (end of bitmap): what they set is
        // the plain picture, what they skip keeps the fill; the letters' insides are skipped.
        {"q/pal8rletrns.bmp", 0, {{27, 30, Target::fill}}, "g/pal8.bmp", true},
        {"q/pal4rletrns.bmp", 0, {{27, 30, Target::fill}}, "g/pal4.bmp", true},
        {"q/pal8rlecut.bmp", 0, {{0, 0, Target::fill}}, "g/pal8.bmp", true},
        {"q/pal4rlecut.bmp", 0, {{0, 0, Target::fill}}, "g/pal4.bmp", true},
        // 2 bits: four pixels a byte.
        {"q/pal2.bmp", 0, {{0, 63, opaque}, {27, 30, 0xFFFFFFFF}, {26, 30, opaque}}, ""},
        {"q/pal2color.bmp", 0, {{0, 63, opaque}, {27, 30, 0xFFFFFFFF}, {26, 30, opaque}}, ""},
        // Narrow channels scale by the rule: 2-bit red 3 is 0xC0, 3-bit green 7 is 0xE0, 1-bit blue 0x80.
        {"q/rgb16-231.bmp", 0, {{0, 0, 0xFFC00000}, {32, 0, 0xFF00E000}, {64, 0, 0xFF000080}, {27, 30, 0xFFC0E080}}, ""},
        {"q/rgb16-3103.bmp", 0, {{0, 63, opaque}, {26, 30, opaque}}, ""},
        // 16 bits: alpha 255 whatever the alpha mask.
        // The letters of the alpha pictures are green, transparent where alpha counts.
        {"q/rgba16-4444.bmp", 0, {{0, 0, 0xFFFF0000}, {0, 63, opaque}, {27, 30, 0xFF00FF00}, {26, 30, opaque}}, ""},
        {"q/rgba16-5551.bmp", 0, {{0, 0, 0xFFFF0000}, {32, 0, 0xFF00FF00}, {64, 0, 0xFF0000FF}, {0, 63, opaque}}, ""},
        {"q/rgba16-1924.bmp", 0, {{0, 63, opaque}, {26, 30, opaque}}, ""},
        {"q/rgb16faketrns.bmp", 0, {{0, 0, 0xFFFF0000}, {0, 63, opaque}}, ""},
        // 32 bits: bit fields with a 124-byte header carry alpha; 52 bytes carry none (alpha 0).
        {"q/rgb32h52.bmp", 0, designProbes(64, 0), "g/rgb32bf.bmp"},
        {"q/rgb32-xbgr.bmp", 0, designProbes(64, 0), "g/rgb32bf.bmp"},
        {"q/rgb32-111110.bmp", 0, {{0, 63, 0}, {26, 30, 0}}, ""},
        {"q/rgb32-7187.bmp", 0, {{0, 63, 0}, {26, 30, 0}}, ""},
        {"q/rgb32fakealpha.bmp", 0, {{0, 63, 0}}, ""},
        {"q/rgba32h56.bmp", 0, {{0, 0, 0xFFFF0000}, {0, 63, opaque}, {26, 30, opaque}, {27, 30, 0x0000FF00}}, ""},
        {"q/rgba32-1.bmp", 0, {{0, 0, 0xFFFF0000}, {0, 63, opaque}, {26, 30, opaque}, {27, 30, 0x0000FF00}}, ""},
        {"q/rgba32-2.bmp", 0, {{0, 0, 0xFFFF0000}, {0, 63, opaque}, {26, 30, opaque}}, ""},
        // 2-bit alpha 3 scales to 0xC0 (c << 6; no second copy below 4 bits).
        {"q/rgba32-1010102.bmp", 0, {{0, 0, 0xC0FF0000}, {0, 63, 0xC0000000}, {27, 30, 0x0000FF00}}, ""},
        {"q/rgba32-61754.bmp", 0, {{0, 63, opaque}}, ""},
        {"q/rgba32-81284.bmp", 0, {{0, 63, opaque}}, ""},
    };
}

class OtherSuiteFile : public ::testing::TestWithParam<OtherFile> {};

TEST_P(OtherSuiteFile, GivesItsResultAndPicture) {
    const OtherFile& f = GetParam();
    const Decoded d = decodeSuiteFile(f.name);
    EXPECT_EQ(d.result, f.result);
    EXPECT_TRUE(d.target.gapsUntouched());
    if (d.result == bitmapUnreadable && f.probes.empty() && !f.holesKeepFill) {
        EXPECT_TRUE(d.target.allFill()) << "a refused file must leave the target alone";
    }
    for (const Probe& p : f.probes) EXPECT_TRUE(test::pixelIs(d.target, p.x, p.y, p.expected));
    if (!f.sameAs.empty()) {
        const Decoded s = decodeSuiteFile(f.sameAs);
        ASSERT_EQ(s.result, bitmapLoaded);
        EXPECT_TRUE(test::areaMatches(d.target, 640, 480, [&](int x, int y) {
            const Colour got = d.target.at(x, y);
            return f.holesKeepFill && got == Target::fill ? got : s.target.at(x, y);
        })) << "against " << f.sameAs;
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, OtherSuiteFile, ::testing::ValuesIn(otherFiles()), [](const auto& info) {
    std::string name = info.param.name.substr(0, info.param.name.size() - 4);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(SuiteCoverage, EveryFileHasItsCase) {
    std::set<std::string> covered;
    for (const GoodFile& f : goodFiles()) covered.insert(f.name);
    for (const OtherFile& f : otherFiles()) covered.insert(f.name);
    for (const char* dir : {"g", "q", "b"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dataDir + "/" + dir)) {
            const std::string name = std::string(dir) + "/" + entry.path().filename().string();
            EXPECT_TRUE(covered.count(name)) << name << " has no case";
        }
    }
}

// Every file under tests/data/bmp (the suite, and inputs the fuzzer found), into a small and a
// full-size target: a clean result, and nothing written between the rows.
TEST(EveryDataFile, DecodesCleanlyIntoSmallAndFullTargets) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const Bytes bytes = test::readFile(entry.path().string());
        for (const auto& [w, h] : {std::pair{16, 9}, std::pair{640, 480}}) {
            Target target(w, h);
            const int result = decodeBitmap(bytes, target.view());
            EXPECT_TRUE(result == bitmapLoaded || result == bitmapUnreadable) << entry.path() << ": " << result;
            EXPECT_TRUE(target.gapsUntouched()) << entry.path();
        }
    }
    EXPECT_GE(files, 87);
}

}  // namespace
}  // namespace brask
