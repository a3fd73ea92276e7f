// The screen: opening and closing, images, image copies, boxes, clipping, locking and presentation.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "tests/display/display_test_support.h"
#include "display/platform.h"
#include "display/screen_internal.h"

namespace brask::test {
namespace {

// Both carry alpha 0xFF, and visibleIs and visibleAreaIs compare the alpha byte too unless told
// otherwise. A pixel drawn with alpha 0 therefore does not pass as black or white.
constexpr Colour black = 0xFF000000;
constexpr Colour white = 0xFFFFFFFF;

// An image whose every pixel tells where it came from: 0xFF, then y, then x (both below 256).
std::unique_ptr<Image> numberedImage(int width, int height) {
    // createImage gives nullptr when no screen is open, and the result is used here unchecked, so
    // this helper may only be called while a screen is open.
    auto image = createImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->row(y)[x] = 0xFF000000u | (static_cast<Colour>(y) << 8) | static_cast<Colour>(x);
        }
    }
    return image;
}

// The value numberedImage stores at (x, y), so a test can state which source pixel must appear at
// a screen position. For example, numbered(3, 4) is 0xFF000403.
Colour numbered(int x, int y) { return 0xFF000000u | (static_cast<Colour>(y) << 8) | static_cast<Colour>(x); }

// --- coordinates ---

TEST(ToPixel, HalvesRoundAwayFromZero) {
    EXPECT_EQ(toPixel(0.5), 1);
    // 2.5 separates this rule from rounding halves to even, which would give 2. The negative
    // halves below rule out floor(v + 0.5), which would turn -2.5 into -2.
    EXPECT_EQ(toPixel(2.5), 3);
    EXPECT_EQ(toPixel(-0.5), -1);
    EXPECT_EQ(toPixel(-2.5), -3);
    EXPECT_EQ(toPixel(405.0), 405);
    EXPECT_EQ(toPixel(0.0), 0);
    EXPECT_EQ(toPixel(0.49), 0);
    EXPECT_EQ(toPixel(-0.49), 0);
    EXPECT_EQ(toPixel(12.7), 13);
    EXPECT_EQ(toPixel(-12.7), -13);
}

TEST(ToPixel, OutOfRangeValuesStayUsable) {
    // Converting NaN or a value outside the range of int is undefined in C++, so toPixel has to
    // deal with these before any cast. The large values are checked only against a bound: the
    // exact result is free as long as it keeps its sign and lies far off any screen.
    EXPECT_EQ(toPixel(std::nan("")), 0);
    EXPECT_GT(toPixel(1e300), 1'000'000);
    EXPECT_LT(toPixel(-1e300), -1'000'000);
    EXPECT_GT(toPixel(std::numeric_limits<double>::infinity()), 1'000'000);
}

// --- opening and closing ---

TEST(WindowTitle, FileNameWithoutDirectoryAndExtension) {
    EXPECT_EQ(detail::windowTitleFromPath("/usr/games/brask"), "brask");
    EXPECT_EQ(detail::windowTitleFromPath("/opt/brask/brask.exe"), "brask");
    EXPECT_EQ(detail::windowTitleFromPath("/home/me/game.d/brask"), "brask");  // a dot in a directory
    EXPECT_EQ(detail::windowTitleFromPath("/x/brask.tar.gz"), "brask.tar");   // only from the last dot
    EXPECT_EQ(detail::windowTitleFromPath("brask"), "brask");
    // The last dot is the first character of the file name, so cutting there leaves nothing.
    EXPECT_EQ(detail::windowTitleFromPath("/x/.hidden"), "");
    EXPECT_EQ(detail::windowTitleFromPath(""), "");
    // The directory and extension go first, then the 130 remaining characters are cut to 127. The
    // next case has exactly 127 and must come through whole.
    EXPECT_EQ(detail::windowTitleFromPath("/x/" + std::string(130, 'n') + ".bin"), std::string(127, 'n'));
    EXPECT_EQ(detail::windowTitleFromPath("/x/" + std::string(127, 'n')), std::string(127, 'n'));
}

TEST_F(ScreenTest, OpensBlackWithTheExecutableAsTitle) {
    EXPECT_TRUE(headless::windowOpen());
    EXPECT_TRUE(headless::fullScreenAsked());
    EXPECT_EQ(headless::windowTitle(), "display_tests");
    EXPECT_TRUE(headless::openedWithLockHeld());
    EXPECT_EQ(headless::visibleFrame().width, 640);
    EXPECT_EQ(headless::visibleFrame().height, 480);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
    // The frame buffer is black too: a full redraw shows nothing else.
    {
        // redrawAllRows is called with the display lock held, here and in the other tests. It
        // sends the rows of the frame buffer again, so a buffer that differed from the first
        // picture shown would come to light.
        std::lock_guard hold(detail::displayLock());
        detail::redrawAllRows();
    }
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
    ASSERT_NE(detail::screenPage(), nullptr);
    // 640 pixels of 4 bytes make 2560, already a multiple of 16, so the rows have no padding.
    EXPECT_EQ(detail::screenPage()->pitch, 2560);
    EXPECT_EQ(detail::screenFlags(), gameFlags);
}

// The title is read when a window opens and is remembered across closing. The final call also puts
// the default back, because the setting outlives this test and others in the same process expect
// the executable's name.
TEST_F(ScreenTest, AChosenTitleNamesTheNextWindowAndEmptyGivesTheExecutablesBack) {
    setWindowTitle("Dark Tower");
    EXPECT_EQ(headless::windowTitle(), "display_tests") << "the open window keeps its title";
    reopen(gameFlags);
    EXPECT_EQ(headless::windowTitle(), "Dark Tower");
    setWindowTitle("");
    reopen(gameFlags);
    EXPECT_EQ(headless::windowTitle(), "display_tests");
}

TEST_F(ScreenTest, OpenWindowedWhenFullScreenIsNotAsked) {
    // SetUp has already opened a full-screen window, so the false below can only come from this
    // second open.
    reopen(alphaPrimitives);
    EXPECT_FALSE(headless::fullScreenAsked());
}

TEST_F(ScreenTest, OpeningAgainClosesFirstAndStartsAfresh) {
    // Taken before reopen and compared as a difference. The reset of the counters inside reopen
    // leaves this count alone, otherwise the comparison with closes + 1 could not hold.
    const int closes = headless::closeCount();
    ASSERT_EQ(fillBox(0, 0, 9, 9, white), 0);
    // Moves the text cursor down a line. If the cursor survived reopening, the "y" below would
    // land under row 7 and the presented rows would not be 0 to 7.
    printLine("x");
    reopen(gameFlags);
    EXPECT_EQ(headless::closeCount(), closes + 1);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
    printLine("y");  // the text cursor is back at row 0, column 0
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 7);
}

TEST_F(ScreenTest, FailingWindowWritesOneLineAndLeavesNoScreen) {
    closeScreen();
    // Applies to the next open only. The screen from SetUp is closed first, so the checks that
    // follow see the state that the failed open leaves behind.
    headless::failNextOpen("no display to talk to");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openScreen(640, 480, 32, 2, gameFlags, 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "brask: cannot open the window: no display to talk to\n");
    EXPECT_EQ(detail::screenPage(), nullptr);
    EXPECT_EQ(detail::screenFlags(), 0);
    EXPECT_EQ(createImage(4, 4), nullptr);
    EXPECT_EQ(fillBox(0, 0, 1, 1, white), 1);
    EXPECT_EQ(drawText(0, 0, "A"), 1);
}

TEST_F(ScreenTest, SizeNotPositiveIsRefusedSilently) {
    // The size is checked before the running screen is touched. A valid open closes the old screen
    // first, but a refused one must leave it in place and never reach the platform, so the open
    // count stands still.
    const int opens = headless::openCount();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openScreen(0, 480, 32, 2, gameFlags, 0), 1);
    EXPECT_EQ(openScreen(640, -1, 32, 2, gameFlags, 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(headless::openCount(), opens);
    EXPECT_TRUE(headless::windowOpen());  // nothing else happened: the open screen stays
}

TEST_F(ScreenTest, CloseGivesTheLockBackBeforeClosingTheWindow) {
    // Two locks leave the frame nested two deep. Closing has to undo every level, not just one, or
    // the window would be closed with the lock still held.
    lockScreen();
    lockScreen();
    closeScreen();
    EXPECT_FALSE(headless::windowOpen());
    EXPECT_TRUE(headless::closedWithLockFree());
    EXPECT_EQ(detail::screenPage(), nullptr);
    closeScreen();  // closing twice is harmless
}

TEST_F(ScreenTest, HideMouseCursorReachesThePlatform) {
    EXPECT_FALSE(headless::pointerHidden());
    hideMouseCursor();
    EXPECT_TRUE(headless::pointerHidden());
}

TEST(ScreenAtExit, TheScreenIsClosedWhenTheProgramEnds) {
    // The statement runs in a child process, and the parent matches its exit code and its stderr,
    // which is why the hook prints there. std::exit runs the exit handlers and static destructors,
    // the only chance for the screen to close here as nothing calls closeScreen. Exit code 3 marks
    // an open that failed.
    EXPECT_EXIT(
        {
            headless::onClose([] { std::fputs("window closed\n", stderr); });
            if (openScreen(640, 480, 32, 2, fullScreen | alphaPrimitives, 0) == 0) {
                std::exit(0);
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "window closed");
}

TEST(ScreenAtExit, AFrameLeftLockedDoesNotHoldUpTheClose) {
    EXPECT_EXIT(
        {
            headless::onClose([] {
                // Asked from inside the close hook, so the answer describes the lock at the moment
                // the window closes. The text printed tells the two outcomes apart, and only the
                // free one matches.
                std::fputs(headless::closedWithLockFree() ? "closed, lock free\n" : "closed, lock held\n", stderr);
            });
            if (openScreen(640, 480, 32, 2, fullScreen | alphaPrimitives, 0) == 0) {
                // The frame is deliberately never unlocked, and the box leaves changed rows
                // waiting, so the program ends in the middle of a frame.
                lockScreen();
                fillBox(0, 0, 10, 10, 0xFFFFFFFF);
                std::exit(0);
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "closed, lock free");
}

// --- no screen ---

TEST(NoScreen, OperationsReportNothingToWorkOn) {
    // This test has no fixture, so it makes sure itself that no screen is open, whatever ran
    // before it. Closing without a screen is allowed.
    closeScreen();
    headless::resetCounters();
    // Built by hand because createImage refuses without a screen. One pixel takes 4 bytes, and the
    // 16-byte pitch makes the row four pixels long, hence the four values assigned below.
    Image image;
    image.width = image.height = 1;
    image.pitch = 16;
    image.pixels.assign(4, white);
    EXPECT_EQ(createImage(10, 10), nullptr);
    EXPECT_EQ(putImage(0, 0, &image, PutMode::opaque), 1);
    EXPECT_EQ(fillBox(0, 0, 10, 10, white), 1);
    EXPECT_EQ(drawText(0, 0, "A"), 1);
    EXPECT_EQ(drawText(0, 0, ""), 1);
    // One lock and two unlocks: without a screen even an unmatched unlock has to pass quietly, and
    // none of these calls may present anything.
    lockScreen();
    unlockScreen();
    unlockScreen();
    hideMouseCursor();
    EXPECT_EQ(headless::presentCount(), 0);
}

TEST_F(ScreenTest, PutImageWithoutImageReturnsOne) {
    // A missing image is reported as 1 even with a screen open, in both modes. An image that lies
    // wholly off the screen returns 0 instead.
    EXPECT_EQ(putImage(0, 0, nullptr, PutMode::opaque), 1);
    EXPECT_EQ(putImage(0, 0, nullptr, PutMode::transparent), 1);
    EXPECT_EQ(headless::presentCount(), 0);
}

// --- images ---

TEST_F(ScreenTest, CreateImageSizesPitchAndFill) {
    auto image = createImage(3, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Rows are padded to a multiple of 16 bytes: 3 pixels need 12 bytes and get 16, while 640
    // pixels need 2560 and get exactly that. Code that walks an image must step by pitch, not by
    // width.
    EXPECT_EQ(image->pitch, 16);
    auto wide = createImage(640, 480);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->pitch, 2560);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(wide->at(x, y), 0xFFFF00FFu) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(createImage(0, 5), nullptr);
    EXPECT_EQ(createImage(5, 0), nullptr);
    EXPECT_EQ(createImage(-1, 5), nullptr);
}

TEST_F(ScreenTest, FreshImageTransparentChangesNothing) {
    // The background is neither black nor the fill colour of a fresh image, so a stray write
    // shows. Skipped pixels keep their alpha of 0xFF as well, which the four-byte comparison
    // confirms.
    ASSERT_EQ(fillBox(0, 0, 639, 479, 0xFF204060), 0);
    auto image = createImage(640, 480);
    ASSERT_EQ(putImage(0, 0, image.get(), PutMode::transparent), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, 0xFF204060));
}

TEST_F(ScreenTest, FreshImageOpaquePaintsMagenta) {
    auto image = createImage(640, 480);
    // Opaque mode knows no key colour, so the fill that transparent mode skips is painted here
    // like any other.
    ASSERT_EQ(putImage(0, 0, image.get(), PutMode::opaque), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, 0xFFFF00FF));
}

TEST_F(ScreenTest, OpaqueCopiesAllFourBytes) {
    auto image = createImage(2, 1);
    // Alpha 0x12 and a pixel of all zeros are stored as they are: an opaque copy neither blends
    // nor skips, although the screen was opened with alphaPrimitives. The untouched neighbour at x
    // 102 shows that the copy stops at the image width.
    image->row(0)[0] = 0x12345678;
    image->row(0)[1] = 0x00000000;
    ASSERT_EQ(putImage(100, 200, image.get(), PutMode::opaque), 0);
    EXPECT_TRUE(visibleIs(100, 200, 0x12345678));
    EXPECT_TRUE(visibleIs(101, 200, 0x00000000));
    EXPECT_TRUE(visibleIs(102, 200, black));
}

TEST_F(ScreenTest, TransparentKeyWhateverItsAlphaAndNearMissesDrawn) {
    ASSERT_EQ(fillBox(0, 0, 639, 479, 0xFF112233), 0);
    auto image = createImage(6, 1);
    Colour* p = image->row(0);
    // The key is matched on red, green and blue alone, so the first three pixels are skipped
    // whatever their alpha. The other three miss it by one step in a single channel, which catches
    // a comparison that ignores a channel or allows a tolerance.
    p[0] = 0x00FF00FF;  // key, alpha 0
    p[1] = 0x80FF00FF;  // key, alpha 128
    p[2] = 0xFFFF00FF;  // key, alpha 255
    p[3] = 0xFFFF00FE;  // blue 254: drawn
    p[4] = 0xFFFE00FF;  // red 254: drawn
    p[5] = 0x80FF01FF;  // green 1: drawn
    ASSERT_EQ(putImage(10, 10, image.get(), PutMode::transparent), 0);
    EXPECT_TRUE(visibleIs(10, 10, 0xFF112233));
    EXPECT_TRUE(visibleIs(11, 10, 0xFF112233));
    EXPECT_TRUE(visibleIs(12, 10, 0xFF112233));
    EXPECT_TRUE(visibleIs(13, 10, 0x00FF00FE));  // written with alpha 0
    EXPECT_TRUE(visibleIs(14, 10, 0x00FE00FF));
    // The source alpha of 0x80 causes no blending: the colour arrives in full and only the alpha
    // byte is replaced by 0.
    EXPECT_TRUE(visibleIs(15, 10, 0x00FF01FF));
}

TEST_F(ScreenTest, PutImageRoundsItsPosition) {
    auto image = numberedImage(2, 2);
    ASSERT_EQ(putImage(9.5, 19.5, image.get(), PutMode::opaque), 0);
    EXPECT_TRUE(visibleIs(10, 20, numbered(0, 0)));
    EXPECT_TRUE(visibleIs(11, 21, numbered(1, 1)));
    EXPECT_TRUE(visibleIs(9, 19, black));
}

// --- clipping ---

TEST_F(ScreenTest, PutImageClippedAtTopLeft) {
    auto image = numberedImage(10, 10);
    // Three columns and four rows fall outside, so source pixel (3, 4) lands on (0, 0). That
    // leaves 7 columns, 0 to 6, and 6 rows, 0 to 5, and the presented rows must be the clipped
    // ones.
    ASSERT_EQ(putImage(-3, -4, image.get(), PutMode::opaque), 0);
    EXPECT_TRUE(visibleIs(0, 0, numbered(3, 4)));
    EXPECT_TRUE(visibleIs(6, 5, numbered(9, 9)));
    EXPECT_TRUE(visibleIs(7, 0, black));
    EXPECT_TRUE(visibleIs(0, 6, black));
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 5);
}

TEST_F(ScreenTest, PutImageClippedAtBottomRight) {
    auto image = numberedImage(10, 10);
    ASSERT_EQ(putImage(635, 475, image.get(), PutMode::transparent), 0);
    // Transparent mode writes alpha 0, so the expected value is masked. Using that mode here puts
    // its clipping to the test as well as that of the opaque copy.
    EXPECT_TRUE(visibleIs(635, 475, numbered(0, 0) & 0x00FFFFFF));
    EXPECT_TRUE(visibleIs(639, 479, numbered(4, 4) & 0x00FFFFFF));
    EXPECT_TRUE(visibleIs(634, 479, black));
    EXPECT_TRUE(visibleIs(639, 474, black));
    EXPECT_EQ(headless::lastPresentFirst(), 475);
    EXPECT_EQ(headless::lastPresentLast(), 479);
}

TEST_F(ScreenTest, PutImageClippedAtRightAndBottomOnly) {
    auto image = numberedImage(10, 10);
    // Clips one axis at a time: at x 636 four columns remain with all ten rows, and at y 477 three
    // rows remain with all ten columns. An error in one axis cannot hide behind the other.
    ASSERT_EQ(putImage(636, 100, image.get(), PutMode::opaque), 0);
    EXPECT_TRUE(visibleIs(639, 100, numbered(3, 0)));
    EXPECT_TRUE(visibleIs(639, 109, numbered(3, 9)));
    ASSERT_EQ(putImage(100, 477, image.get(), PutMode::opaque), 0);
    EXPECT_TRUE(visibleIs(109, 479, numbered(9, 2)));
}

TEST_F(ScreenTest, PutImageWhollyOffScreenDrawsNothing) {
    auto image = numberedImage(10, 10);
    // The cases sit just past each edge. At -10 the image covers -10 to -1, -10.4 rounds to the
    // same place, and 639.5 rounds to 640, the first column outside. The values of 1e9 must
    // survive the clipping arithmetic.
    for (auto [x, y] : {std::pair{640.0, 0.0}, {-10.0, 0.0}, {0.0, 480.0}, {0.0, -10.0}, {-10.4, -10.4},
                        {639.5, 100.0}, {1e9, 1e9}, {-1e9, 0.0}}) {
        EXPECT_EQ(putImage(x, y, image.get(), PutMode::opaque), 0) << x << ", " << y;
    }
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
}

TEST_F(ScreenTest, FillBoxCornersInEitherOrderFillTheSameBox) {
    // Both corners belong to the box, so 5 to 13 is 9 pixels each way. Each fill in this test uses
    // a new colour, otherwise a later call that did nothing would pass on the pixels of an earlier
    // one.
    ASSERT_EQ(fillBox(13, 13, 5, 5, white), 0);
    EXPECT_TRUE(visibleAreaIs(5, 5, 13, 13, white));
    EXPECT_TRUE(visibleIs(4, 5, black));
    EXPECT_TRUE(visibleIs(14, 13, black));
    EXPECT_TRUE(visibleIs(5, 4, black));
    EXPECT_TRUE(visibleIs(13, 14, black));
    ASSERT_EQ(fillBox(13, 5, 5, 13, 0xFF0000FF), 0);  // mixed order
    EXPECT_TRUE(visibleAreaIs(5, 5, 13, 13, 0xFF0000FF));
    ASSERT_EQ(fillBox(4.5, 12.5, 12.5, 4.5, 0xFF00FF00), 0);  // halves round away from zero
    EXPECT_TRUE(visibleAreaIs(5, 5, 13, 13, 0xFF00FF00));
    EXPECT_TRUE(visibleIs(4, 4, black));
}

TEST_F(ScreenTest, FillBoxClippedAtEveryEdge) {
    ASSERT_EQ(fillBox(-5, -5, 3, 2, white), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 3, 2, white));
    EXPECT_TRUE(visibleIs(4, 0, black));
    EXPECT_TRUE(visibleIs(0, 3, black));
    ASSERT_EQ(fillBox(630, 470, 700, 500, white), 0);
    EXPECT_TRUE(visibleAreaIs(630, 470, 639, 479, white));
    EXPECT_TRUE(visibleIs(629, 479, black));
    EXPECT_TRUE(visibleIs(639, 469, black));
    EXPECT_EQ(headless::lastPresentFirst(), 470);
    EXPECT_EQ(headless::lastPresentLast(), 479);
    // One box reaches past two opposite edges at once, so both ends of the span have to be clipped
    // in the same call.
    ASSERT_EQ(fillBox(-100, 200, 1000, 201, 0xFF0000FF), 0);  // across the whole width
    EXPECT_TRUE(visibleAreaIs(0, 200, 639, 201, 0xFF0000FF));
    ASSERT_EQ(fillBox(300, -100, 301, 1000, 0xFF00FF00), 0);  // down the whole height
    EXPECT_TRUE(visibleAreaIs(300, 0, 301, 479, 0xFF00FF00));
}

TEST_F(ScreenTest, FillBoxWhollyOffScreenDrawsNothing) {
    EXPECT_EQ(fillBox(640, 0, 700, 10, white), 0);
    // Corners are inclusive, so a box ending at -1 stops right beside the screen. Nothing to draw
    // counts as success and returns 0, without a presentation.
    EXPECT_EQ(fillBox(-10, -10, -1, -1, white), 0);
    EXPECT_EQ(fillBox(0, 480, 10, 500, white), 0);
    EXPECT_EQ(fillBox(-20, 100, -1, 200, white), 0);
    EXPECT_EQ(fillBox(100, -20, 200, -0.6, white), 0);  // -0.6 is pixel -1: just above the screen
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
    EXPECT_EQ(fillBox(100, -20, 200, -0.4, white), 0);  // -0.4 is pixel 0: the top row
    EXPECT_TRUE(visibleAreaIs(100, 0, 200, 0, white));
    EXPECT_TRUE(visibleIs(100, 1, black));
}

// --- locking and presentation ---

TEST_F(ScreenTest, DrawingOutsideALockIsVisibleAtOnce) {
    auto image = numberedImage(20, 30);
    ASSERT_EQ(putImage(50, 60, image.get(), PutMode::opaque), 0);
    // A drawing call outside a frame presents its own rows, once per call: 30 rows from 60 end at
    // 89.
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_EQ(headless::lastPresentFirst(), 60);
    EXPECT_EQ(headless::lastPresentLast(), 89);
    EXPECT_TRUE(visibleIs(50, 60, numbered(0, 0)));
    EXPECT_TRUE(visibleIs(69, 89, numbered(19, 29)));
}

TEST_F(ScreenTest, LockTwiceUnlockOnceShowsNothingSecondUnlockShowsAll) {
    lockScreen();
    lockScreen();
    ASSERT_EQ(fillBox(0, 0, 9, 9, white), 0);
    ASSERT_EQ(drawText(5, 405, "A"), 0);
    unlockScreen(-1, -1);
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
    // Still locked: more drawing stays hidden too.
    ASSERT_EQ(fillBox(600, 0, 609, 9, white), 0);
    EXPECT_EQ(headless::presentCount(), 0);
    // Only the unlock that matches the first lock presents. Its -1, -1 marks all rows, so the
    // boxes at the top and the text at row 405 go out as one run from 0 to 479 instead of one run
    // each.
    unlockScreen(-1, -1);
    EXPECT_EQ(headless::presentCount(), 1);  // every row changed: one run, all at once
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 479);
    EXPECT_TRUE(visibleAreaIs(0, 0, 9, 9, white));
    EXPECT_TRUE(visibleAreaIs(600, 0, 609, 9, white));
    EXPECT_TRUE(visibleIs(7, 405, white));  // the top of the "A"
}

TEST_F(ScreenTest, UnlockSendsOnlyTheChangedRows) {
    lockScreen();
    ASSERT_EQ(fillBox(0, 10, 9, 19, white), 0);
    ASSERT_EQ(fillBox(0, 400, 9, 409, white), 0);
    EXPECT_EQ(headless::presentCount(), 0);
    unlockScreen(500, 500);  // past the last row: marks nothing
    // Changed rows are sent as separate runs from top to bottom: 10 to 19, then 400 to 409. The
    // untouched rows between them are not sent, so the total is 20 and the last run is the lower
    // one.
    EXPECT_EQ(headless::presentCount(), 2);
    EXPECT_EQ(headless::presentedRows(), 20);
    EXPECT_EQ(headless::lastPresentFirst(), 400);
    EXPECT_EQ(headless::lastPresentLast(), 409);
    EXPECT_TRUE(visibleAreaIs(0, 10, 9, 19, white));
    EXPECT_TRUE(visibleAreaIs(0, 400, 9, 409, white));
}

TEST_F(ScreenTest, UnlockMarksTheRowsItIsGiven) {
    lockScreen();
    // Nothing was drawn in this frame. The rows named here are enough to have them presented.
    unlockScreen(100, 109);
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_EQ(headless::lastPresentFirst(), 100);
    EXPECT_EQ(headless::lastPresentLast(), 109);
    headless::resetCounters();
    lockScreen();
    unlockScreen(120, 110);  // first after last: marks nothing
    lockScreen();
    unlockScreen(-1, 5);  // first -1 means row 0
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 5);
    // Covers both unlocks since the reset: the reversed range presented nothing, and rows 100 to
    // 109 were not sent again, since their marks were cleared when they were first presented.
    EXPECT_EQ(headless::presentCount(), 1);
}

TEST_F(ScreenTest, UnlockWithoutALockOnlyMarksEveryRow) {
    unlockScreen(-1, -1);
    EXPECT_EQ(headless::presentCount(), 0);  // nothing else happens ...
    // A single pixel changes, yet the whole screen is sent because the marks from the unmatched
    // unlock are still waiting.
    ASSERT_EQ(fillBox(0, 0, 0, 0, white), 0);
    EXPECT_EQ(headless::presentCount(), 1);  // ... until the next presentation, which sends every row
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 479);
    closeScreen();
    EXPECT_TRUE(headless::closedWithLockFree());  // and no lock was left behind
}

TEST_F(ScreenTest, NestedDrawingInsideAFrameWaitsForTheLastUnlock) {
    auto image = numberedImage(8, 8);
    lockScreen();
    ASSERT_EQ(putImage(100, 100, image.get(), PutMode::opaque), 0);
    ASSERT_EQ(fillBox(20, 20, 29, 29, 0x80FFFFFF), 0);
    ASSERT_EQ(drawText(40, 40, "Z"), 0);
    printLine("hi");
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_TRUE(visibleAreaIs(0, 0, 639, 479, black));
    unlockScreen(-1, -1);
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_TRUE(visibleIs(107, 107, numbered(7, 7)));
    EXPECT_TRUE(visibleIs(0, 7, black));  // the blank bottom row of the "h" cell
    // Alpha 0x80 white over black gives 255 x 128 / 256, rounded down to 127, or 0x7F. Dividing by
    // 255 would give 0x80. Only red, green and blue are compared because the blend leaves the
    // alpha byte free.
    EXPECT_TRUE(visibleRgbIs(20, 20, 0x7F7F7F));
}

TEST_F(ScreenTest, RedrawFromAnotherThreadWaitsForTheFrame) {
    lockScreen();
    ASSERT_EQ(fillBox(0, 0, 9, 9, white), 0);
    // No fatal assertion may stand between this line and the join: it would return from the test
    // and destroy a thread that is still joinable, which ends the program.
    std::thread events([] {
        std::lock_guard hold(detail::displayLock());
        detail::redrawAllRows();
    });
    // Gives the other thread time to reach the lock. If it is slower than this, the two checks
    // below merely prove less; they do not fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(headless::presentCount(), 0);  // the event thread cannot present inside the frame
    EXPECT_TRUE(visibleIs(0, 0, black));
    // The frame now holds two runs, the box in rows 0 to 9 and these rows 20 to 29. Releasing the
    // lock lets the waiting redraw in, which adds the third presentation.
    unlockScreen(20, 29);
    events.join();
    EXPECT_EQ(headless::presentCount(), 3);  // the frame's two runs of rows, then every row for the redraw
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 479);
    EXPECT_TRUE(visibleAreaIs(0, 0, 9, 9, white));
}

TEST_F(ScreenTest, RedrawInsideAFrameOnItsOwnThreadWaitsForTheLastUnlock) {
    lockScreen();
    ASSERT_EQ(fillBox(0, 0, 9, 9, white), 0);
    {
        // The frame already holds this lock on the same thread, so the lock has to be re-entrant
        // or this would hang. Holding it is therefore no proof that presenting is allowed: the
        // redraw must also respect the open frame and only mark its rows.
        std::lock_guard hold(detail::displayLock());
        detail::redrawAllRows();
    }
    EXPECT_EQ(headless::presentCount(), 0);
    // Marks no rows of its own, so the 480 rows presented next come from the redraw request.
    unlockScreen(500, 500);
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 479);
}

TEST_F(ScreenTest, RedrawOutsideAFrameSendsEveryRow) {
    {
        std::lock_guard hold(detail::displayLock());
        detail::redrawAllRows();
    }
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_EQ(headless::presentedRows(), 480);
}

TEST_F(ScreenTest, TheLockIsHeldOnlyWhileAFrameIsOpen) {
    // Probes from a second thread because the lock is re-entrant: try_lock on the thread that owns
    // it would succeed and report it as free.
    auto heldElsewhere = [] {
        bool held = false;
        std::thread probe([&held] {
            held = !detail::displayLock().try_lock();
            if (!held) {
                // A successful probe has taken the lock, and it has to be given back by the same
                // thread before that thread ends.
                detail::displayLock().unlock();
            }
        });
        probe.join();
        return held;
    };
    EXPECT_FALSE(heldElsewhere());
    lockScreen();
    EXPECT_TRUE(heldElsewhere());
    lockScreen();
    unlockScreen();
    // The lock follows the nesting depth: one unlock of two leaves it held, and only the second
    // frees it.
    EXPECT_TRUE(heldElsewhere());
    unlockScreen();
    EXPECT_FALSE(heldElsewhere());
    ASSERT_EQ(fillBox(0, 0, 5, 5, white), 0);
    // Any lock the box took for its own drawing and presentation is released by the time the call
    // returns.
    EXPECT_FALSE(heldElsewhere());
}

}  // namespace
}  // namespace brask::test
