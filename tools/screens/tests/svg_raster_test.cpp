// The pictures as librsvg draws them (rsvg-convert, and with it many image
// viewers and documentation tools): every glyph in its own cell, so that the
// right-hand corners of a frame stand in the same pixel columns as its sides
// and a row of 80 glyphs fills exactly the 80 cells of the picture.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tools/screens/read_file.h"
#include "tools/screens/svg_screen.h"

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

// An 8-bit RGB or RGBA picture, row by row.
struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;

  // How much of the pixel a white glyph covers. The backgrounds here (black,
  // blue, red) each have a channel at zero, so the weakest channel is the
  // glyph's share alone.
  double whiteAt(int x, int y) const {
    const uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * channels)];
    return std::min({p[0], p[1], p[2]}) / 255.0;
  }
};

uint32_t bigEndian32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

int paeth(int a, int b, int c) {
  const int pa = abs(b - c);
  const int pb = abs(a - c);
  const int pc = abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The non-interlaced 8-bit RGB and RGBA PNG files cairo writes.
bool decodePng(const std::string& png, Raster& raster, std::string& error) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  std::string compressed;
  bool header = false;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = bigEndian32(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (length > png.size() - at - 12) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    const size_t data = at + 8;
    if (type == "IHDR" && length == 13) {
      raster.width = static_cast<int>(bigEndian32(png, data));
      raster.height = static_cast<int>(bigEndian32(png, data + 4));
      const int depth = static_cast<uint8_t>(png[data + 8]);
      const int colourType = static_cast<uint8_t>(png[data + 9]);
      const int interlace = static_cast<uint8_t>(png[data + 12]);
      raster.channels = colourType == 2 ? 3 : colourType == 6 ? 4 : 0;
      if (depth != 8 || raster.channels == 0 || interlace != 0 ||
          raster.width <= 0 || raster.height <= 0 || raster.width > 10000 ||
          raster.height > 10000) {
        error = "an unexpected PNG layout";
        return false;
      }
      header = true;
    } else if (type == "IDAT") {
      compressed += png.substr(data, length);
    }
    at = data + length + 4;
  }
  if (!header) {
    error = "no PNG header";
    return false;
  }
  const size_t stride = static_cast<size_t>(raster.width * raster.channels);
  std::vector<uint8_t> filtered((stride + 1) *
                                static_cast<size_t>(raster.height));
  uLongf size = filtered.size();
  if (uncompress(filtered.data(), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK ||
      size != filtered.size()) {
    error = "the PNG data does not inflate to its size";
    return false;
  }
  raster.pixels.assign(stride * static_cast<size_t>(raster.height), 0);
  const size_t bpp = static_cast<size_t>(raster.channels);
  for (size_t y = 0; y < static_cast<size_t>(raster.height); ++y) {
    const uint8_t filter = filtered[y * (stride + 1)];
    const uint8_t* in = &filtered[y * (stride + 1) + 1];
    uint8_t* out = &raster.pixels[y * stride];
    const uint8_t* up = y > 0 ? out - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? out[i - bpp] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= bpp ? up[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = paeth(a, b, c);
          break;
        default:
          error = "an unknown PNG filter";
          return false;
      }
      out[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  return true;
}

// Draws `svg` with rsvg-convert at one pixel per unit.
bool rasterise(const std::string& svg, Raster& raster, std::string& error) {
  char dir[] = "/tmp/tarvo-raster.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    error = "mkdtemp failed";
    return false;
  }
  const std::string svgPath = std::string(dir) + "/picture.svg";
  const std::string pngPath = std::string(dir) + "/picture.png";
  {
    std::ofstream out(svgPath, std::ios::binary);
    out << svg;
  }
  const std::string command =
      "rsvg-convert -o '" + pngPath + "' '" + svgPath + "' 2>&1";
  const int status = system(command.c_str());
  std::string png;
  const bool drawn =
      WIFEXITED(status) && WEXITSTATUS(status) == 0 && readFile(pngPath, png);
  unlink(svgPath.c_str());
  unlink(pngPath.c_str());
  rmdir(dir);
  if (!drawn) {
    error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? "rsvg-convert is missing: install librsvg2-bin (bash "
                  "scripts/setup.sh test)"
                : "rsvg-convert failed";
    return false;
  }
  return decodePng(png, raster, error);
}

// The white ink on three scan lines of a cell, `fromTop` pixels below its
// top: how much there is, and its centre in pixels from the picture's left.
struct Ink {
  double amount = 0;
  double centre = 0;
};

Ink inkIn(const Raster& raster, int row, int col, int fromTop) {
  Ink ink;
  double moment = 0;
  for (int y = row * kCellHeight + fromTop; y < row * kCellHeight + fromTop + 3;
       ++y) {
    for (int x = col * kCellWidth; x < (col + 1) * kCellWidth; ++x) {
      const double white = raster.whiteAt(x, y);
      ink.amount += white;
      moment += white * (x + 0.5);
    }
  }
  if (ink.amount > 0) ink.centre = moment / ink.amount;
  return ink;
}

// Where the vertical strokes of a box-drawing glyph are alone in its cell:
// below the horizontal strokes of a corner that opens downwards, above
// those of one that opens upwards.
constexpr int kBelow = 15;
constexpr int kAbove = 2;

// A corner, and a side of the same frame in the same column.
struct Corner {
  const char* name;
  int row, col;
  int sideRow;
  int fromTop;  // kBelow or kAbove
};

// The corner's vertical strokes are the side's: the same ink in the same
// place, all of it inside the corner's own cell.
void expectCornersOnSides(const Raster& raster,
                          const std::vector<Corner>& corners) {
  for (const Corner& c : corners) {
    SCOPED_TRACE(testing::Message()
                 << c.name << " at row " << c.row << ", column " << c.col);
    const Ink side = inkIn(raster, c.sideRow, c.col, c.fromTop);
    const Ink corner = inkIn(raster, c.row, c.col, c.fromTop);
    ASSERT_GT(side.amount, 1.0) << "no side in the cell";
    if (corner.amount < side.amount * 0.8 ||
        corner.amount > side.amount * 1.25) {
      ADD_FAILURE() << "the corner's strokes are not in its cell: "
                    << corner.amount << " of ink there, " << side.amount
                    << " in the side's";
      continue;
    }
    EXPECT_NEAR(corner.centre, side.centre, 0.5);
  }
}

// A screen in code page 437, with the frames as the program draws them.
struct Fixture {
  ScreenShot shot;

  Fixture() {
    shot.rows = 25;
    shot.cols = 80;
    shot.cells.assign(25 * 80, 0x0720);
    shot.cursorShape = 0x2000;
  }
  void put(int row, int col, const std::string& bytes, uint8_t attr) {
    for (char c : bytes) {
      shot.cells[static_cast<size_t>(row * 80 + col++)] =
          static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(c));
    }
  }
  // A frame of `width` columns and `height` rows; `box` gives its top left
  // and right corners, bottom left and right corners, top and side lines.
  void frame(int row, int col, int width, int height, const char box[6],
             const std::string& title, uint8_t attr) {
    const size_t inside = static_cast<size_t>(width - 2);
    std::string top =
        std::string(1, box[0]) + std::string(inside, box[4]) + box[1];
    top.replace(2, title.size(), title);
    put(row, col, top, attr);
    for (int r = row + 1; r < row + height - 1; ++r) {
      put(r, col, std::string(1, box[5]) + std::string(inside, ' ') + box[5],
          attr);
    }
    put(row + height - 1, col,
        std::string(1, box[2]) + std::string(inside, box[4]) + box[3], attr);
  }
};

constexpr char kDouble[6] = {'\xC9', '\xBB', '\xC8',
                             '\xBC', '\xCD', '\xBA'};  // ╔╗╚╝═║
constexpr char kSingleSides[6] = {'\xD5', '\xB8', '\xD4',
                                  '\xBE', '\xCD', '\xB3'};  // ╒╕╘╛═│

TEST(SvgRaster, FramesAndRowsAcrossTheWholeScreen) {
  Fixture f;
  // The banner's frame over all 80 columns, white on blue, its title broken
  // by two blanks; the input window's, white on red, with text inside.
  f.frame(0, 0, 80, 4, kDouble, "[ Tarvo Active!  Ver 1.0 ]", 0x1F);
  f.frame(5, 5, 68, 4, kSingleSides, "[ Your Time And Event Input Window ]",
          0x4F);
  f.put(6, 11, "Current Time Is 12:00:06        And Today Is 12-20-2026", 0x4F);
  // A side line in every column, white on black.
  f.put(12, 0, std::string(80, '\xBA'), 0x0F);

  Raster raster;
  std::string error;
  ASSERT_TRUE(rasterise(SvgPicture(f.shot, "fixture"), raster, error)) << error;
  EXPECT_EQ(raster.width, 80 * kCellWidth);
  EXPECT_EQ(raster.height, 25 * kCellHeight);

  expectCornersOnSides(raster, {
                                   {"╔", 0, 0, 1, kBelow},
                                   {"╗", 0, 79, 1, kBelow},
                                   {"╚", 3, 0, 2, kAbove},
                                   {"╝", 3, 79, 2, kAbove},
                                   {"╒", 5, 5, 6, kBelow},
                                   {"╕", 5, 72, 6, kBelow},
                                   {"╘", 8, 5, 7, kAbove},
                                   {"╛", 8, 72, 7, kAbove},
                               });

  // Each of the 80 glyphs of one run stands where the first one does in its
  // cell: no drift along the row, and the last one inside the picture.
  const Ink first = inkIn(raster, 12, 0, kBelow);
  ASSERT_GT(first.amount, 1.0);
  for (int col = 1; col < 80; ++col) {
    SCOPED_TRACE(testing::Message() << "column " << col);
    const Ink ink = inkIn(raster, 12, col, kBelow);
    EXPECT_NEAR(ink.amount, first.amount, first.amount * 0.2);
    EXPECT_NEAR(ink.centre - col * kCellWidth, first.centre, 0.5);
  }
}

// The committed picture of both windows, as a reader's viewer shows it.
TEST(SvgRaster, WindowsPicture) {
  std::string svg;
  ASSERT_TRUE(readFile(TARVO_SCREENS_DIR "/windows.svg", svg));
  Raster raster;
  std::string error;
  ASSERT_TRUE(rasterise(svg, raster, error)) << error;
  EXPECT_EQ(raster.width, 80 * kCellWidth);
  EXPECT_EQ(raster.height, 25 * kCellHeight);
  // The banner's top and the input window's frame; the rest of the banner
  // lies under the input window.
  expectCornersOnSides(raster, {
                                   {"╔", 0, 7, 1, kBelow},
                                   {"╗", 0, 72, 1, kBelow},
                                   {"╒", 2, 5, 3, kBelow},
                                   {"╕", 2, 72, 3, kBelow},
                                   {"╘", 15, 5, 14, kAbove},
                                   {"╛", 15, 72, 14, kAbove},
                               });
}

}  // namespace
