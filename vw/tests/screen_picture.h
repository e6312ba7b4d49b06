// Screens as pictures for the window system's tests: a rectangle of video
// memory as text (box-drawing characters shown as their glyphs) or as a
// picture of colours, and a fixture that starts the window system on a
// simulated 25 × 80 colour screen.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/services.h"
#include "machine/machine.h"
#include "test_support/program_start.h"
#include "vw/vw_internal.h"

namespace screen_picture {

using Picture = std::vector<std::string>;

// The glyphs the tests draw with; any other byte below 20h or above 7Eh
// shows as '?', and character 0 as '·' so that it stands out.
inline std::string Glyph(uint8_t ch) {
  static const std::map<uint8_t, std::string> glyphs = {
      {0x00, "·"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xDB, "█"},
      {0xDA, "┌"}, {0xC4, "─"}, {0xBF, "┐"}, {0xB3, "│"}, {0xC0, "└"},
      {0xD9, "┘"}, {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"},
      {0xC8, "╚"}, {0xBC, "╝"}, {0xD6, "╓"}, {0xB7, "╖"}, {0xD3, "╙"},
      {0xBD, "╜"}, {0xD5, "╒"}, {0xB8, "╕"}, {0xD4, "╘"}, {0xBE, "╛"},
  };
  auto found = glyphs.find(ch);
  if (found != glyphs.end()) return found->second;
  if (ch < 0x20 || ch > 0x7E) return "?";
  return std::string(1, static_cast<char>(ch));
}

// Characters of screen rows top..bottom, columns left..right (1-based).
inline Picture ScreenText(int top, int left, int bottom, int right) {
  Picture picture;
  for (int row = top; row <= bottom; ++row) {
    std::string line;
    for (int col = left; col <= right; ++col) {
      line += Glyph(static_cast<uint8_t>(simCell(row, col) & 0xFF));
    }
    picture.push_back(line);
  }
  return picture;
}

// Colours of the same rectangle, one letter per cell from `legend`; an
// attribute the legend does not name shows as '?'.
inline Picture ScreenColours(int top, int left, int bottom, int right,
                             const std::map<uint8_t, char>& legend) {
  Picture picture;
  for (int row = top; row <= bottom; ++row) {
    std::string line;
    for (int col = left; col <= right; ++col) {
      auto found = legend.find(simAttr(row, col));
      line += found != legend.end() ? found->second : '?';
    }
    picture.push_back(line);
  }
  return picture;
}

// The window system started on a fresh machine, as the program does it:
// the heap hands memory back to DOS first.
class WindowScreen : public ::testing::Test {
 protected:
  void SetUp() override { Start(SimConfig{}); }

  void Start(const SimConfig& config, int16_t rows = 25, int16_t cols = 80) {
    startProgram(config);
    shrinkHeap(-kHandBack);
    int16_t status = -1;
    VwInit(rows, cols, status);
    ASSERT_EQ(status, 0);
  }

  // A window whose view occupies screen rows top..bottom, columns
  // left..right (1-based), over a rows × cols buffer.
  int16_t Open(int16_t rows, int16_t cols, int16_t top, int16_t left,
               int16_t bottom, int16_t right) {
    int16_t handle = -1;
    int16_t status = -1;
    VwCreate(rows, cols, top, left, bottom, right, handle, status);
    EXPECT_EQ(status, 0);
    return handle;
  }

  static constexpr int32_t kHandBack = 200000;  // enough for every test
};

}  // namespace screen_picture
