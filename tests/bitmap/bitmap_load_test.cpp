// loadBitmap on the headless screen: the screen check, file opening, path rules, loading into an
// Image and onto the screen under the screen lock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "tests/bitmap/bitmap_test_support.h"
#include "display/display.h"
#include "display/headless/headless.h"
#include "files/files.h"
#include "tests/support/temp_dir.h"

namespace brask {
namespace {

using test::BmpFields;
using test::Bytes;
using test::buildBmp;
using test::hex;
using test::packRows;

Colour pictureColour(int x, int y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF); }

// A bottom-up 24-bit picture of pictureColour.
Bytes picture(int w, int h) {
    BmpFields fields;
    fields.width = w;
    fields.height = h;
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < w; ++x) row.push_back(pictureColour(x, y) & 0xFFFFFF);
        rows.push_back(row);
    }
    fields.pixels = packRows(rows, 24);
    return buildBmp(fields);
}

std::string asText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Compares a w x h area of an Image, or of what the window shows when image is null.
::testing::AssertionResult areaIs(const Image* image, int left, int top, int w, int h,
                                  const std::function<Colour(int, int)>& expected) {
    long wrong = 0;
    std::string first;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            const Colour got = image != nullptr ? image->at(x, y) : headless::visiblePixel(x, y);
            const Colour want = expected(x, y);
            if (got != want && wrong++ == 0) {
                first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " + hex(want) +
                        ", actual " + hex(got);
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

Colour fillColour(int, int) { return 0xFFFF00FF; }
Colour black(int, int) { return 0xFF000000; }

TEST(LoadBitmapWithoutScreen, GivesOneAndReadsNothing) {
    test::TempDir dir;
    const std::string path = dir.write("p.bmp", asText(picture(4, 4))).string();
    Image image;
    image.width = 4;
    image.height = 4;
    image.pitch = 16;
    image.pixels.assign(16, 0xFFFF00FF);
    EXPECT_EQ(loadBitmap(path, &image), bitmapNoTarget);
    EXPECT_EQ(loadBitmap(path, nullptr), bitmapNoTarget);
    EXPECT_TRUE(areaIs(&image, 0, 0, 4, 4, fillColour));
}

class LoadBitmap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openScreen(640, 480, 32, 2, fullScreen | alphaPrimitives, 0), 0);
        image_ = createImage(640, 480);
        ASSERT_NE(image_, nullptr);
        headless::resetCounters();
    }
    void TearDown() override { closeScreen(); }

    std::string write(const std::string& name, const Bytes& bytes) { return dir_.write(name, asText(bytes)).string(); }

    test::TempDir dir_;
    std::unique_ptr<Image> image_;
};

TEST_F(LoadBitmap, IntoAnImage) {
    const std::string path = write("view.bmp", picture(640, 480));
    ASSERT_EQ(loadBitmap(path, image_.get()), bitmapLoaded);
    EXPECT_TRUE(areaIs(image_.get(), 0, 0, 640, 480, pictureColour));
    EXPECT_EQ(headless::presentCount(), 0) << "loading into an image presents nothing";
}

TEST_F(LoadBitmap, SmallPictureIntoAFreshImageKeepsTheFillAroundIt) {
    const std::string path = write("small.bmp", picture(320, 200));
    ASSERT_EQ(loadBitmap(path, image_.get()), bitmapLoaded);
    EXPECT_TRUE(areaIs(image_.get(), 0, 0, 320, 200, pictureColour));
    EXPECT_TRUE(areaIs(image_.get(), 320, 0, 320, 480, fillColour));
    EXPECT_TRUE(areaIs(image_.get(), 0, 200, 320, 280, fillColour));
}

TEST_F(LoadBitmap, OntoTheScreenShowsItAndMarksEveryRow) {
    const std::string path = write("title.bmp", picture(800, 600));
    ASSERT_EQ(loadBitmap(path, nullptr), bitmapLoaded);
    EXPECT_TRUE(areaIs(nullptr, 0, 0, 640, 480, pictureColour));
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 479);
}

TEST_F(LoadBitmap, OntoTheScreenInsideAFrameShowsNothingBeforeTheFrameEnds) {
    const std::string path = write("title.bmp", picture(640, 480));
    lockScreen();
    ASSERT_EQ(loadBitmap(path, nullptr), bitmapLoaded);
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_TRUE(areaIs(nullptr, 0, 0, 640, 480, black));
    unlockScreen(-1, -1);
    EXPECT_TRUE(areaIs(nullptr, 0, 0, 640, 480, pictureColour));
}

TEST_F(LoadBitmap, CutOffFileOntoTheScreenKeepsItsRowsAndStillMarksEveryRow) {
    // 640 x 480 bottom-up, 1920 bytes a row: 100 whole rows and part of the next are there, so
    // picture rows 379..479 show and the rows above stay black.
    Bytes file = picture(640, 480);
    const std::size_t dataStart = file.size() - 1920u * 480;
    file.resize(dataStart + 1920u * 101 - 5);
    const std::string path = write("cut.bmp", file);
    ASSERT_EQ(loadBitmap(path, nullptr), bitmapUnreadable);
    EXPECT_TRUE(areaIs(nullptr, 0, 380, 640, 100, pictureColour));
    EXPECT_TRUE(areaIs(nullptr, 0, 0, 640, 380, black));
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 479);
}

TEST_F(LoadBitmap, RefusedFileLeavesTargetAndScreenAlone) {
    Bytes notBitmap = picture(8, 8);
    notBitmap[1] = 'A';  // "BA"
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"ba.bmp", notBitmap}, {"empty.bmp", {}}, {"text.bmp", {'h', 'e', 'l', 'l', 'o'}},
                 {"only_b.bmp", {'B'}}};
    for (const auto& c : cases) {
        const std::string path = write(c.name, c.bytes);
        EXPECT_EQ(loadBitmap(path, image_.get()), bitmapUnreadable) << c.name;
        EXPECT_EQ(loadBitmap(path, nullptr), bitmapUnreadable) << c.name;
    }
    EXPECT_TRUE(areaIs(image_.get(), 0, 0, 640, 480, fillColour));
    EXPECT_TRUE(areaIs(nullptr, 0, 0, 640, 480, black));
    EXPECT_EQ(headless::presentCount(), 0);
}

TEST_F(LoadBitmap, WhatCannotBeOpenedGivesTwo) {
    const std::string missing = (dir_.path() / "missing.bmp").string();
    const std::string directory = (dir_.path() / "a_directory.bmp").string();
    std::filesystem::create_directory(directory);
    EXPECT_EQ(loadBitmap(missing, image_.get()), bitmapCannotOpen);
    EXPECT_EQ(loadBitmap(directory, image_.get()), bitmapCannotOpen);
    EXPECT_EQ(loadBitmap(directory, nullptr), bitmapCannotOpen);
    EXPECT_EQ(loadBitmap("", image_.get()), bitmapCannotOpen);
    EXPECT_TRUE(areaIs(image_.get(), 0, 0, 640, 480, fillColour));
    EXPECT_EQ(headless::presentCount(), 0);
}

TEST_F(LoadBitmap, FifoGivesTwoWithoutWaitingForAWriter) {
    const std::string fifo = (dir_.path() / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Run on another thread so that a reader that blocks fails the test instead of hanging it.
    auto result = std::async(std::launch::async, [&] { return loadBitmap(fifo, image_.get()); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "loadBitmap blocked on a FIFO";
    EXPECT_EQ(result.get(), bitmapCannotOpen);
}

TEST_F(LoadBitmap, ImageWithoutRoomForItsRowsGivesOne) {
    const std::string path = write("p.bmp", picture(4, 4));
    Image broken;
    broken.width = 4;
    broken.height = 4;
    broken.pitch = 16;
    broken.pixels.assign(12, 0xFFFF00FF);  // three rows' worth
    EXPECT_EQ(loadBitmap(path, &broken), bitmapNoTarget);
    Image empty;
    EXPECT_EQ(loadBitmap(path, &empty), bitmapNoTarget);
    EXPECT_TRUE(areaIs(&broken, 0, 0, 4, 3, fillColour));
}

TEST_F(LoadBitmap, BackslashesAreDirectorySeparators) {
    write("img/pic.bmp", picture(4, 2));
    const std::string path = dir_.str() + "\\img\\pic.bmp";
    ASSERT_EQ(loadBitmap(path, image_.get()), bitmapLoaded);
    EXPECT_TRUE(areaIs(image_.get(), 0, 0, 4, 2, pictureColour));
}

// A castle zip's folder is held in memory under the zip's own path, and the game names its pictures
// by that path with "/" joined on; the loader turns separators into the platform's own before it
// opens the name, and the held folder must still answer. Each spelling fails on one platform
// unless both separators lead into the held folder: a folder whose name holds a backslash (a legal
// name on Linux) on Linux, the plain one on Windows.
TEST_F(LoadBitmap, PicturesHeldInMemoryLoadByTheGamesNames) {
    const std::string dir = dir_.str();
    const struct {
        std::string folder;  // as held
        std::string path;    // as the game names a picture in it
    } cases[] = {
        {dir + "/Castle Brask.zip", dir + "/Castle Brask.zip/img/pic.bmp"},
        {dir + "/my\\castle.zip", dir + "/my\\castle.zip/img/pic.bmp"},
        {dir + "/castle.zip", dir + "\\castle.zip\\img\\pic.bmp"},
    };
    const Bytes bytes = picture(4, 2);
    for (const auto& c : cases) {
        files::holdInMemory(c.folder, {{"img/pic.bmp", bytes}});
        auto image = createImage(640, 480);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(loadBitmap(c.path, image.get()), bitmapLoaded) << c.path;
        EXPECT_TRUE(areaIs(image.get(), 0, 0, 4, 2, pictureColour)) << c.path;
        EXPECT_EQ(loadBitmap(c.folder + "/img/missing.bmp", image.get()), bitmapCannotOpen) << c.folder;
    }
    files::holdInMemory("/no-such-held-folder", {});
}

TEST_F(LoadBitmap, PathsLongerThan1023BytesAreTakenWhole) {
    // Nested directories bring the file's full name well past 1023 bytes: the whole name is opened,
    // so a name that only shares its first 1023 bytes with the file does not find it.
    std::string path = dir_.str();
    while (path.size() < 1500) path += "/" + std::string(200, 'd');
    path += "/picture.bmp";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary);
        const Bytes bytes = picture(4, 2);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(loadBitmap(path, image_.get()), bitmapLoaded);
    EXPECT_TRUE(areaIs(image_.get(), 0, 0, 4, 2, pictureColour));
    EXPECT_EQ(loadBitmap(path + "-and-more.bmp", image_.get()), bitmapCannotOpen);
    EXPECT_EQ(loadBitmap(path.substr(0, 1023), image_.get()), bitmapCannotOpen);
}

TEST_F(LoadBitmap, SuccessiveLoadsOfDifferentSizesEachReadTheirOwnFile) {
    // The file buffer is reused between loads: a short file after a long one must not see the
    // long one's bytes.
    const std::string big = write("big.bmp", picture(640, 480));
    Bytes cut = picture(640, 480);
    cut.resize(cut.size() - 1920u * 479);  // one row left: picture row 479
    const std::string small = write("cut.bmp", cut);
    ASSERT_EQ(loadBitmap(big, image_.get()), bitmapLoaded);
    auto second = createImage(640, 480);
    ASSERT_EQ(loadBitmap(small, second.get()), bitmapUnreadable);
    EXPECT_TRUE(areaIs(second.get(), 0, 479, 640, 1, pictureColour));
    EXPECT_TRUE(areaIs(second.get(), 0, 0, 640, 479, fillColour));
}

}  // namespace
}  // namespace brask
