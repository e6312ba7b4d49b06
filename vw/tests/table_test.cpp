// The window table: colour and dimension rules, starting and stopping,
// creating, closing and reordering windows, and what DOS memory looks like
// after each.

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "vw/tests/table_support.h"

namespace {

// --- Colour and dimension rules ---------------------------------------------

TEST(ColourRules, PackColorBuildsTheAttribute) {
  struct Case {
    int16_t fg, bg;
    uint8_t attr;
  };
  // Foreground bits 0–3 stay in place, bit 4 becomes the blink bit 7, and the background moves up
  // four bits. 31 on 0 gives 0x0F plus 0x80, which is 0x8F, and 7 on 8 reaches the same blink bit
  // through the background, giving 0x87.
  const Case cases[] = {
      {15, 1, 0x1F},        {31, 0, 0x8F}, {16, 7, 0xF0},
      {7, 8, 0x87},         {0, 0, 0x00},  {7, 0, 0x07},
      {14, 4, 0x4E},        {47, 0, 0x0F},  // foreground bits 5-7 are ignored
      {0x10F, 0x101, 0x1F},                 // only the low eight bits count
      {-1, -1, 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackColor(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
  }
}

TEST(ColourRules, UnpackColorGivesBlinkAsForegroundPlus16) {
  struct Case {
    uint8_t attr;
    int16_t fg, bg;
  };
  const Case cases[] = {
      {0x8F, 31, 0}, {0xF0, 16, 7}, {0x87, 23, 0}, {0x1F, 15, 1}, {0x00, 0, 0},
  };
  for (const Case& c : cases) {
    // The outputs start at -1, which no case expects, so one left unwritten fails the comparison.
    int16_t fg = -1;
    int16_t bg = -1;
    UnpackColor(c.attr, fg, bg);
    EXPECT_EQ(fg, c.fg) << std::hex << int(c.attr);
    EXPECT_EQ(bg, c.bg) << std::hex << int(c.attr);
  }
}

TEST(ColourRules, PackAndUnpackAreInverseOnTheCallersRange) {
  // Backgrounds stop at 7 because bit 7 always comes back as blink: 7 on 8 packs to 0x87, which
  // unpacks to 23 on 0.
  for (int16_t fg = 0; fg < 32; ++fg) {
    for (int16_t bg = 0; bg < 8; ++bg) {
      int16_t backFg = -1;
      int16_t backBg = -1;
      UnpackColor(PackColor(fg, bg), backFg, backBg);
      EXPECT_EQ(backFg, fg);
      EXPECT_EQ(backBg, bg);
    }
  }
}

TEST(ColourRules, MapAttributeInMonochrome) {
  VwResetState();
  VwSetMono(1);
  struct Case {
    uint8_t in, out;
  };
  // The luminance ranks of the two colours choose between light on dark (0x07) and dark on light
  // (0x70). In 0x47 the background ranks 2 against 7, giving 0x07; in 0x21 it ranks 3 against 1,
  // giving 0x70. Intensity and blink are carried over where the text stays light: 0x1E becomes
  // 0x0F and 0x9E becomes 0x8F.
  const Case cases[] = {
      {0x1E, 0x0F}, {0x70, 0x70}, {0x47, 0x07}, {0x21, 0x70}, {0x63, 0x07},
      {0x36, 0x70},                // brown ranks below cyan
      {0x11, 0x00}, {0x77, 0x00},  // equal ranks: blink and intensity dropped
      {0x91, 0x00}, {0xF7, 0x00}, {0x9E, 0x8F}, {0x07, 0x07}, {0xF8, 0x8F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapAttribute(c.in), c.out) << std::hex << int(c.in);
  }
  // The colour mode is a global that VwInit leaves alone, so it is put back here for the tests
  // that follow.
  VwResetState();
}

TEST(ColourRules, MapAttributeInColourLeavesEveryAttribute) {
  VwResetState();
  for (int attr = 0; attr < 256; ++attr) {
    EXPECT_EQ(MapAttribute(static_cast<uint8_t>(attr)), attr);
  }
}

TEST(ColourRules, SetMonoCountsAllSixteenBits) {
  struct Case {
    int16_t flag;
    uint8_t colorMode;
  };
  // 256 and 0x4000 have a zero low byte and would count as "off" if that byte alone were tested.
  // The stored flag is the reverse of the argument: colorMode 1 means colour.
  const Case cases[] = {{0, 1}, {1, 0}, {256, 0}, {-1, 0}, {0x4000, 0}};
  for (const Case& c : cases) {
    VwResetState();
    VwSetMono(c.flag);
    EXPECT_EQ(vw.colorMode, c.colorMode) << c.flag;
  }
  VwResetState();
}

TEST(DimensionRule, AcceptsOneTo255Only) {
  struct Case {
    int16_t value;
    bool valid;
  };
  // 0x0101 and -255 both have 1 as their low byte, so a check made after narrowing to eight bits
  // would let them through.
  const Case cases[] = {{0, false},    {1, true},       {80, true},
                        {255, true},   {256, false},    {-1, false},
                        {-255, false}, {0x0101, false}, {32767, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CheckDimension(c.value), c.valid) << c.value;
  }
}

TEST(MemoryNeeded, SizesAndRefusals) {
  struct Case {
    int16_t rows, cols;
    int16_t status;
    int32_t bytes;  // read only on status 0
  };
  // The size is two bytes for each cell plus 16, not rounded up: 15 × 75 gives 2250 + 16 = 2266.
  // The sum has to stay below 64 KB: 178 × 184 gives 65520, while 180 × 182 gives 65520 + 16 =
  // 65536 and is refused, although VwCreate accepts a window of that size.
  const Case cases[] = {
      {25, 80, 0, 4016}, {43, 80, 0, 6896},    {15, 75, 0, 2266},
      {20, 70, 0, 2816}, {178, 184, 0, 65520}, {1, 1, 0, 18},
      {181, 181, -1, 0},  // VwCreate would still take it
      {180, 182, -1, 0}, {255, 255, -1, 0},    {0, 80, -1, 0},
      {80, 0, -1, 0},    {256, 1, -1, 0},      {-1, 5, -1, 0},
  };
  for (const Case& c : cases) {
    int32_t bytes = -7;
    int16_t status = -7;
    VwMemoryNeeded(c.rows, c.cols, bytes, status);
    EXPECT_EQ(status, c.status) << c.rows << "x" << c.cols;
    if (c.status == 0) {
      EXPECT_EQ(bytes, c.bytes) << c.rows << "x" << c.cols;
    }
  }
}

TEST(ResetState, PutsEveryGlobalBack) {
  // These values all differ from the ones expected after the reset; a field that already held its
  // start value would pass even if the reset skipped it.
  vw.colorMode = 0;
  vw.snowCheck = 1;
  vw.luminanceRank[3] = 9;
  vw.scanLines = 14;
  vw.frameTable[6][2] = 'x';
  vw.frameTable[0][0] = 'y';
  vw.compositeSegment = 0x1234;
  vw.statusPort = 0x3BA;
  vw.videoSegment = 0xB000;
  vw.inUse[3] = 1;
  vw.zOrder[0] = 0;
  vw.windows[5].rows = 9;
  VwResetState();

  EXPECT_EQ(vw.colorMode, 1);
  EXPECT_EQ(vw.snowCheck, 0);
  const uint8_t ranks[8] = {0, 1, 3, 6, 2, 4, 5, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(vw.luminanceRank[i], ranks[i]);
  EXPECT_EQ(vw.scanLines, 0);
  const uint8_t single[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
  const uint8_t doubled[8] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};
  const uint8_t doubleSides[8] = {0xD6, 0xC4, 0xB7, 0xBA,
                                  0xBA, 0xD3, 0xC4, 0xBD};
  const uint8_t doubleEnds[8] = {0xD5, 0xCD, 0xB8, 0xB3,
                                 0xB3, 0xD4, 0xCD, 0xBE};
  const uint8_t* builtIn[4] = {single, doubled, doubleSides, doubleEnds};
  for (int style = 0; style < kFrameStyles; ++style) {
    for (int part = 0; part < 8; ++part) {
      // Styles past the four built-in ones start with zeros, and one of those used as a border
      // before VwSetFrame defines it draws character 0.
      const uint8_t expected = style < 4 ? builtIn[style][part] : 0;
      EXPECT_EQ(vw.frameTable[style][part], expected)
          << style + 1 << "/" << part;
    }
  }
  EXPECT_EQ(vw.compositeSegment, 0);
  EXPECT_EQ(vw.statusPort, 0x03DA);
  EXPECT_EQ(vw.videoSegment, 0xB800);
  for (int h = 0; h < kRecordCount; ++h) {
    EXPECT_EQ(vw.inUse[h], 0);
    EXPECT_EQ(vw.zOrder[h], kEndOfList);
    // Comparing raw bytes covers all the fields of the record, including ones added later.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&vw.windows[h]);
    for (size_t i = 0; i < sizeof(WindowRecord); ++i) EXPECT_EQ(bytes[i], 0);
  }
}

// --- Starting and stopping ---------------------------------------------------

using InitTest = BareMachineTest;

TEST_F(InitTest, Statuses) {
  struct Case {
    int16_t rows, cols, status;
  };
  // 181 × 181 is 32761 cells, one more than the 32760 of 180 × 182, which is the largest size
  // accepted.
  const Case cases[] = {
      {0, 80, kVwInitBadDimension},
      {256, 80, kVwInitBadDimension},
      {-1, 80, kVwInitBadDimension},
      {25, 0, kVwInitBadDimension},
      {25, 256, kVwInitBadDimension},
      {25, -80, kVwInitBadDimension},
      {181, 181, kVwInitTooLarge},
      {255, 255, kVwInitTooLarge},
      {180, 182, 0},
      {25, 80, 0},
      {43, 80, 0},
      {1, 1, 0},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    const uint16_t before = largestFreeBlock();
    int16_t status = -99;
    VwInit(c.rows, c.cols, status);
    EXPECT_EQ(status, c.status) << c.rows << "x" << c.cols;
    EXPECT_EQ(vw.inUse[0] != 0, c.status == 0);
    EXPECT_TRUE(ZOrderIsSound());
    if (c.status != 0) {
      EXPECT_EQ(largestFreeBlock(), before) << "a refused start kept memory";
      continue;
    }
    // Two blocks of the buffer's paragraphs, each behind its own header.
    const uint16_t paragraphs =
        static_cast<uint16_t>((c.rows * c.cols * 2 + 15) / 16);
    // For 25 × 80 that is 4000 bytes or 250 paragraphs, so the two blocks with their headers take
    // 2 × 251 = 502. The second block is the composite buffer in which a refresh builds the
    // picture.
    EXPECT_EQ(largestFreeBlock(), before - 2 * (paragraphs + 1));
    VwShutdown();
    EXPECT_EQ(largestFreeBlock(), before);
  }
}

TEST_F(InitTest, LeavesABlankScreenWindowWithScrollingOn) {
  Start(25, 80);
  const WindowRecord& screen = vw.windows[0];
  EXPECT_EQ(screen.rows, 25);
  EXPECT_EQ(screen.cols, 80);
  EXPECT_EQ(screen.viewRows, 25);
  EXPECT_EQ(screen.viewCols, 80);
  EXPECT_EQ(screen.attr, 7);
  EXPECT_EQ(screen.autoScroll, 1);
  EXPECT_EQ(screen.curRow, 0);
  EXPECT_EQ(screen.curCol, 0);
  EXPECT_NE(screen.buffer, 0);
  EXPECT_NE(vw.compositeSegment, 0);
  // The composite must be a block of its own: a refresh draws the other windows into it, and
  // sharing the screen window's buffer would overwrite that window's text.
  EXPECT_NE(vw.compositeSegment, screen.buffer);
  EXPECT_TRUE(BufferIsAll(0, kBlankCell));
  EXPECT_EQ(ZOrder(), std::vector<int>{0});
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(InitTest, VideoSegmentAndStatusPortFollowTheCrtcPort) {
  struct Case {
    uint16_t crtc, status, segment;
  };
  // In both cases the status port lies six above the CRTC port: 0x3D4 leads to 0x3DA and 0x3B4 to
  // 0x3BA.
  const Case cases[] = {{0x3D4, 0x3DA, 0xB800}, {0x3B4, 0x3BA, 0xB000}};
  for (const Case& c : cases) {
    SimConfig config;
    config.crtcPort = c.crtc;
    PowerOn(config);
    Start();
    EXPECT_EQ(vw.statusPort, c.status);
    EXPECT_EQ(vw.videoSegment, c.segment);
  }
}

TEST_F(InitTest, KeepsColourModeAndSnowCheck) {
  // Both settings are made after power-on and before the start, and VwInit must not put them back
  // to their defaults.
  VwSetMono(1);
  vw.snowCheck = 1;
  Start();
  EXPECT_EQ(vw.colorMode, 0);
  EXPECT_EQ(vw.snowCheck, 1);
}

TEST_F(InitTest, RefusedBlocksLeaveDosAsItWas) {
  // 25 x 80 takes two blocks of 250 paragraphs; the first needs a header
  // paragraph split off the free block, the second may fit it exactly.
  struct Case {
    uint16_t freeParagraphs;
    const char* what;
  };
  // With 100 paragraphs the first block of 250 already fails. With 300 the first takes 251 and
  // leaves 49, and with 500 it leaves 249; in both cases the block already obtained has to go back
  // to DOS, or the free size would differ afterwards.
  const Case cases[] = {{100, "first block refused"},
                        {300, "second block refused"},
                        {500, "one paragraph short"}};
  for (const Case& c : cases) {
    SimConfig config;
    config.freeParagraphs = c.freeParagraphs;
    PowerOn(config);
    const uint16_t before = largestFreeBlock();
    int16_t status = -99;
    VwInit(25, 80, status);
    EXPECT_EQ(status, kVwInitNoMemory) << c.what;
    EXPECT_EQ(vw.inUse[0], 0) << c.what;
    EXPECT_EQ(largestFreeBlock(), before) << c.what;
    EXPECT_TRUE(ZOrderIsSound());
    int16_t top = -1;
    VwTopWindow(top);
    EXPECT_EQ(top, 0);
  }
  SimConfig config;
  // 501 is the smallest size that works: 250 and a header for the first block, then exactly 250
  // left for the second.
  config.freeParagraphs = 501;
  PowerOn(config);
  Start();
}

TEST_F(InitTest, SecondStartWhileRunningIsRefused) {
  Start(25, 80);
  const uint16_t free = largestFreeBlock();
  const uint16_t screenBuffer = vw.windows[0].buffer;
  int16_t status = -99;
  // The second call asks for 43 rows, so a start that went ahead would show in the row count, the
  // buffer segment or the free memory.
  VwInit(43, 80, status);
  EXPECT_EQ(status, kVwInitAlreadyRunning);
  EXPECT_EQ(vw.windows[0].rows, 25);
  EXPECT_EQ(vw.windows[0].buffer, screenBuffer);
  EXPECT_EQ(largestFreeBlock(), free);
}

TEST_F(InitTest, ShutdownFreesEveryBlockAndEmptiesTheLists) {
  const uint16_t before = largestFreeBlock();
  Start();
  for (int h = 1; h <= 5; ++h)
    ASSERT_EQ(Create(static_cast<int16_t>(h * 3), 10), h);
  // From 0 1 2 3 4 5, closing 1 and 4 leaves 0 2 3 5. Raising 2 gives 0 3 5 2 and raising 5 gives
  // 0 3 2 5, so the shutdown meets a list out of handle order, with gaps in the handles.
  VwClose(1);
  VwClose(4);
  VwToFront(2);
  VwToFront(5);
  ASSERT_EQ(ZOrder(), (std::vector<int>{0, 3, 2, 5}));

  VwShutdown();
  for (int h = 0; h < kRecordCount; ++h) {
    EXPECT_EQ(vw.inUse[h], 0);
    EXPECT_EQ(vw.zOrder[h], kEndOfList);
  }
  EXPECT_EQ(largestFreeBlock(), before);
  int16_t top = -1;
  VwTopWindow(top);
  EXPECT_EQ(top, 0);
}

TEST_F(InitTest, ShutdownLeavesAnUnderlineCursor) {
  struct Case {
    uint8_t charHeight;
    uint16_t shape;
  };
  // The underline covers the last two scan lines of the cell, height - 2 to height - 1: 14 and 15
  // for a height of 16, 6 and 7 for a height of 8.
  const Case cases[] = {{16, 0x0E0F}, {14, 0x0C0D}, {8, 0x0607}};
  for (const Case& c : cases) {
    SimConfig config;
    config.charHeight = c.charHeight;
    // The machine starts with a shape that none of the cases expects, so the underline seen at the
    // end cannot be left over from power-on.
    config.cursorShape = 0x0001;
    PowerOn(config);
    Start();
    ASSERT_EQ(vw.scanLines, c.charHeight);
    VwShutdown();
    uint8_t row = 0;
    uint8_t col = 0;
    uint16_t shape = 0;
    biosGetCursor(row, col, shape);
    EXPECT_EQ(shape, c.shape) << int(c.charHeight);
  }
}

TEST_F(InitTest, ShutdownWithoutACellHeightLeavesTheCursorAlone) {
  // The underline starts at height - 2, which would be negative for both of these heights.
  const uint8_t heights[] = {0, 1};
  for (uint8_t lines : heights) {
    PowerOn(SimConfig{});
    Start();
    // Set after Start, because VwInit stores the height it finds on the machine.
    vw.scanLines = lines;
    uint8_t row = 0;
    uint8_t col = 0;
    uint16_t before = 0;
    biosGetCursor(row, col, before);
    VwShutdown();
    uint16_t after = 0;
    biosGetCursor(row, col, after);
    EXPECT_EQ(after, before) << int(lines);
  }
}

TEST_F(InitTest, SecondShutdownReleasesNothing) {
  Start();
  VwShutdown();
  // DOS hands the places of the screen and composite buffers out again.
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t largest = 0;
  uint8_t error = 0;
  ASSERT_TRUE(dosAllocate(250, first, largest, error));
  ASSERT_TRUE(dosAllocate(250, second, largest, error));
  // A shutdown that still used the old segments would release the two blocks just allocated, and
  // the dosRelease calls below would then fail.
  VwShutdown();
  EXPECT_TRUE(dosRelease(first, error)) << "a block was released twice";
  EXPECT_TRUE(dosRelease(second, error)) << "a block was released twice";
}

TEST_F(InitTest, RestartsAfterShutdown) {
  Start(25, 80);
  Create(5, 5);
  VwShutdown();
  Start(43, 80);
  EXPECT_EQ(vw.windows[0].rows, 43);
  EXPECT_EQ(ZOrder(), std::vector<int>{0});
  // Handle 1 is given out again because the shutdown cleared the table; a stale entry would push
  // the new window to handle 2.
  EXPECT_EQ(Create(5, 5), 1);
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(InitTest, NothingRunsBeforeInit) {
  int16_t handle = 77;
  int16_t status = -99;
  // When nothing is running the handle is not touched and keeps its 77, unlike a refusal for bad
  // dimensions, which has already stored a slot number by then.
  VwCreate(5, 5, 1, 1, 5, 5, handle, status);
  EXPECT_EQ(status, kVwCreateNotRunning);
  EXPECT_EQ(handle, 77);
  EXPECT_EQ(vw.zOrder[0], kEndOfList);
  VwClose(0);
  VwClose(1);
  VwToFront(1);
  VwTopWindow(handle);
  EXPECT_EQ(handle, 0);
  VwShutdown();
  EXPECT_TRUE(ZOrderIsSound());
  EXPECT_EQ(ResolveHandle(0), nullptr);
}

// --- Creating windows ------------------------------------------------------

using CreateTest = BareMachineTest;

TEST_F(CreateTest, Statuses) {
  struct Case {
    int16_t rows, cols, top, left, bottom, right, status;
  };
  // The view's edges are inclusive, so equal edges make a view of one cell, and a right or bottom
  // edge one less than its opposite is the first pair refused. Edges are held to 1–255 like the
  // buffer's size, but not to the buffer or the screen.
  const Case cases[] = {
      {5, 5, 1, 1, 5, 5, 0},
      {5, 5, 3, 7, 3, 7, 0},  // one cell: right equal to left
      {0, 5, 1, 1, 5, 5, kVwCreateBadDimension},
      {5, 256, 1, 1, 5, 5, kVwCreateBadDimension},
      {5, 5, 1, 6, 5, 5, kVwCreateBadDimension},  // right below left
      {5, 5, 6, 1, 5, 5, kVwCreateBadDimension},  // bottom below top
      {5, 5, 0, 1, 5, 5, kVwCreateBadDimension},
      {5, 5, 1, -1, 5, 5, kVwCreateBadDimension},
      {5, 5, 1, 1, 256, 5, kVwCreateBadDimension},
      {5, 5, 1, 1, 5, 300, kVwCreateBadDimension},
      {180, 182, 1, 1, 5, 5, 0},  // 32760 cells, the most one block holds
      {181, 181, 1, 1, 5, 5, kVwCreateTooLarge},
      {255, 255, 1, 1, 5, 5, kVwCreateTooLarge},
      // A view larger than the buffer and past the screen is accepted.
      {2, 2, 1, 1, 255, 255, 0},
  };
  for (const Case& c : cases) {
    PowerOn(SimConfig{});
    Start();
    const uint16_t before = largestFreeBlock();
    int16_t handle = 77;
    int16_t status = -99;
    VwCreate(c.rows, c.cols, c.top, c.left, c.bottom, c.right, handle, status);
    EXPECT_EQ(status, c.status)
        << c.rows << "x" << c.cols << " " << c.top << "," << c.left << "-"
        << c.bottom << "," << c.right;
    // The handle names the free slot even after a refusal, so callers have to go by the status and
    // not by the handle.
    EXPECT_EQ(handle, 1) << "written before the arguments are examined";
    EXPECT_EQ(vw.inUse[1] != 0, c.status == 0);
    if (c.status != 0) {
      EXPECT_EQ(largestFreeBlock(), before);
    }
    EXPECT_TRUE(ZOrderIsSound());
  }
}

TEST_F(CreateTest, RefusedBufferLeavesNoWindow) {
  SimConfig config;
  // The screen and composite buffers take 2 × (250 + 1) = 502 paragraphs, which leaves one free
  // block of 50.
  config.freeParagraphs = 502 + 50;  // the screen with headers, then 50
  PowerOn(config);
  Start();
  int16_t handle = 77;
  int16_t status = -99;
  VwCreate(20, 70, 4, 7, 15, 72, handle, status);  // 175 paragraphs
  EXPECT_EQ(status, kVwCreateNoMemory);
  EXPECT_EQ(vw.inUse[handle], 0);
  EXPECT_EQ(ZOrder(), std::vector<int>{0});
  VwCreate(6, 68, 4, 7, 8, 72, handle, status);  // 51 paragraphs
  EXPECT_EQ(status, kVwCreateNoMemory);
  EXPECT_EQ(vw.inUse[handle], 0);
  // 5 × 80 cells are 800 bytes, or 50 paragraphs. They fill the free block exactly, so no
  // paragraph is needed for the header of a remainder.
  VwCreate(5, 80, 4, 7, 8, 72, handle, status);  // 50 paragraphs
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 1}));
}

TEST_F(CreateTest, SetsUpTheRecordAndABlankBuffer) {
  Start();
  const int16_t h = Create(15, 75, 2, 9, 5, 72);
  ASSERT_EQ(h, 1);
  const WindowRecord& w = vw.windows[h];
  EXPECT_EQ(w.rows, 15);
  EXPECT_EQ(w.cols, 75);
  // The inclusive edges give 5 - 2 + 1 = 4 rows and 72 - 9 + 1 = 64 columns. The record keeps the
  // position 0-based, so row 2, column 9 is stored as 1 and 8.
  EXPECT_EQ(w.viewRows, 4);
  EXPECT_EQ(w.viewCols, 64);
  EXPECT_EQ(w.screenRow, 1);
  EXPECT_EQ(w.screenCol, 8);
  EXPECT_EQ(w.viewTop, 0);
  EXPECT_EQ(w.viewLeft, 0);
  EXPECT_EQ(w.attr, 7);
  EXPECT_EQ(w.autoScroll, 0);
  EXPECT_EQ(w.hidden, 0);
  EXPECT_EQ(w.titleLen, 0);
  EXPECT_EQ(w.shadowChar, 0);
  EXPECT_EQ(w.frameType, 0);
  EXPECT_TRUE(BufferIsAll(h, kBlankCell));
}

TEST_F(CreateTest, BlankBufferFollowsMonochromeMapping) {
  Start();
  VwSetMono(1);
  const int16_t h = Create(3, 3);
  // A cell holds the attribute in its high byte and the character, here a space, in its low byte.
  EXPECT_TRUE(
      BufferIsAll(h, static_cast<uint16_t>(MapAttribute(7) << 8 | 0x20)));
}

TEST_F(CreateTest, ReusedSlotStartsWithoutAFrame) {
  Start();
  const int16_t h = Create(5, 5);
  VwBorder(h, 2, 14, 1);
  ASSERT_EQ(vw.windows[h].frameType, 2);
  VwTitle(h, textOf("old"), 15, 1);
  VwShadow(h, textOf("x"), 8, 0);
  VwSetHidden(h, 1);
  VwClose(h);
  // The new window has to land in the same slot; in any other the checks below would look at a
  // record that was never used.
  ASSERT_EQ(Create(6, 6), h);
  int16_t frame = -1;
  int16_t fg = -1;
  int16_t bg = -1;
  VwGetBorder(h, frame, fg, bg);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(vw.windows[h].titleLen, 0);
  EXPECT_EQ(vw.windows[h].shadowChar, 0);
  EXPECT_EQ(vw.windows[h].hidden, 0);
}

// --- Handles and the z-order list --------------------------------------------

class ZOrderTest : public BareMachineTest {
 protected:
  // The base class goes first because it loads the fresh machine from which Start then takes its
  // memory.
  void SetUp() override {
    BareMachineTest::SetUp();
    Start();
  }

  // Opens windows until the handles 1..count are open.
  static void OpenWindows(int count) {
    // Expects that no window is open yet, since the handles are compared with 1, 2, 3 and so on. A
    // failed ASSERT_EQ ends this helper but not the test that called it.
    for (int i = 1; i <= count; ++i) ASSERT_EQ(Create(2, 2), i);
  }
};

TEST_F(ZOrderTest, HandlesAreReusedLowestFirstAndGoOnTop) {
  OpenWindows(3);
  VwClose(2);
  EXPECT_TRUE(ZOrderIsSound());
  // The lowest free handle is reused, but its place in the list is the top and not the one the
  // closed window had: 0 1 3 becomes 0 1 3 2.
  EXPECT_EQ(Create(2, 2), 2);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(ZOrderTest, CloseKeepsTheListCompact) {
  OpenWindows(3);
  VwClose(2);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 1, 3}));
  EXPECT_TRUE(ZOrderIsSound());
  VwClose(3);
  VwClose(1);
  EXPECT_EQ(ZOrder(), std::vector<int>{0});
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(ZOrderTest, FullList) {
  // Fifteen windows and the screen window fill the list, so it has no terminator, and code that
  // walks it must stop at the table's end.
  OpenWindows(15);
  EXPECT_TRUE(ZOrderIsSound());
  int16_t handle = 77;
  int16_t status = -99;
  VwCreate(2, 2, 1, 1, 2, 2, handle, status);
  EXPECT_EQ(status, kVwCreateNoSlot);
  // With no slot free there is no number to store, so the handle keeps its old value.
  EXPECT_EQ(handle, 77);

  VwToFront(4);
  EXPECT_EQ(vw.zOrder[15], 4);
  EXPECT_TRUE(ZOrderIsSound());
  VwTopWindow(handle);
  EXPECT_EQ(handle, 4);

  // Closing 7 moves the entries behind it down by one: 4 goes from place 15 to 14, and the freed
  // last place must get a terminator or 4 would be listed twice.
  VwClose(7);
  EXPECT_EQ(vw.zOrder[15], kEndOfList);
  EXPECT_EQ(vw.zOrder[14], 4);
  EXPECT_TRUE(ZOrderIsSound());
  VwCreate(2, 2, 1, 1, 2, 2, handle, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(handle, 7);
  EXPECT_EQ(vw.zOrder[15], 7);
}

TEST_F(ZOrderTest, ToFrontMovesToTheTop) {
  OpenWindows(3);
  VwToFront(1);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_TRUE(ZOrderIsSound());
  int16_t top = -1;
  VwTopWindow(top);
  EXPECT_EQ(top, 1);
  VwToFront(1);  // already on top
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 2, 3, 1}));
  VwToFront(3);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(ZOrderTest, RefusedHandlesChangeNothing) {
  OpenWindows(3);
  VwClose(2);
  const std::vector<int> order = ZOrder();
  const uint16_t free = largestFreeBlock();
  // 0 is the screen window, which can be neither closed nor raised, 2 is already closed, and 16 is
  // the first number past the table. 256 and -32768 have a zero low byte and would reach the
  // screen window if the handle were narrowed to eight bits.
  const int16_t refused[] = {0, 16, -1, 2, 255, 256, -32768};
  for (int16_t handle : refused) {
    VwClose(handle);
    VwToFront(handle);
    EXPECT_EQ(ZOrder(), order) << handle;
    EXPECT_EQ(largestFreeBlock(), free) << handle;
    EXPECT_NE(vw.inUse[0], 0);
  }
  EXPECT_TRUE(ZOrderIsSound());
}

TEST_F(ZOrderTest, TopWindowIsTheScreenWhenAlone) {
  int16_t top = -1;
  VwTopWindow(top);
  EXPECT_EQ(top, 0);
  VwSetHidden(Create(2, 2), 1);
  VwTopWindow(top);
  EXPECT_EQ(top, 1) << "hidden windows count";
}

TEST_F(ZOrderTest, StaysSoundThroughAnyReordering) {
  // A fixed pseudo-random walk through create, close and to-front.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    // The 32-bit product wraps, which is well defined for unsigned numbers, so the walk is the
    // same on each run. The result comes from the upper half because the low bits of such a
    // generator repeat after a short cycle.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  // Taken after the fixture's start, so the screen and composite buffers are already left out of
  // the figure.
  const uint16_t free = largestFreeBlock();
  for (int step = 0; step < 2000; ++step) {
    const int16_t handle =
        static_cast<int16_t>(static_cast<int>(next(17)) - 1);  // -1..15
    switch (next(3)) {
      case 0: {
        int16_t h = 0;
        int16_t status = 0;
        // The status is not looked at: once all slots are taken the call is refused, and the list
        // must stay sound then too.
        VwCreate(static_cast<int16_t>(1 + next(20)),
                 static_cast<int16_t>(1 + next(80)), 1, 1, 2, 2, h, status);
        break;
      }
      case 1:
        VwClose(handle);
        break;
      default:
        VwToFront(handle);
        break;
    }
    ASSERT_TRUE(ZOrderIsSound()) << "step " << step;
  }
  // Handles that are not open are ignored, so the loop need not know which windows the walk left
  // behind. As the largest free block is compared, the freed buffers must also have merged again.
  for (int16_t h = 1; h < kRecordCount; ++h) VwClose(h);
  EXPECT_EQ(largestFreeBlock(), free) << "every closed buffer went back";
}

TEST_F(ZOrderTest, ResolveHandleFollowsTheInUseFlags) {
  OpenWindows(2);
  // Handle 0 resolves like an open window while the system runs, although VwClose and VwToFront
  // refuse it.
  EXPECT_EQ(ResolveHandle(0), &vw.windows[0]);
  EXPECT_EQ(ResolveHandle(2), &vw.windows[2]);
  EXPECT_EQ(ResolveHandle(3), nullptr);
  EXPECT_EQ(ResolveHandle(16), nullptr);
  EXPECT_EQ(ResolveHandle(-1), nullptr);
  VwShutdown();
  EXPECT_EQ(ResolveHandle(0), nullptr);
}

}  // namespace
