// Running the whole program on the simulated PC, with scripted keys, and
// reading what it left on the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tarvo.h"
#include "hosts/sim/sim_host.h"
#include "machine/machine.h"
#include "test_support/program_start.h"

namespace tarvo_test {

// Keys typed at given ticks, one tick apart.
class Keys {
 public:
  explicit Keys(uint32_t tick = 0) : tick_(tick) {}
  Keys& at(uint32_t tick) {
    tick_ = tick;
    return *this;
  }
  Keys& type(const std::string& text) {
    for (char c : text) {
      keys_.push_back(
          {tick_++, static_cast<uint16_t>(static_cast<uint8_t>(c))});
    }
    return *this;
  }
  Keys& press(uint16_t key) {
    keys_.push_back({tick_++, key});
    return *this;
  }
  Keys& line(const std::string& text) { return type(text).press(kKeyEnter); }
  const std::vector<SimKey>& list() const { return keys_; }

 private:
  uint32_t tick_;
  std::vector<SimKey> keys_;
};

inline int RunTarvo(const SimConfig& config) {
  loadProgram(config);
  return simRun(tarvoStart);
}

// Code page 437 as the pictures below spell it: ASCII as itself, the frame
// glyphs as their Unicode box-drawing characters, anything else as '?'.
inline std::string Glyph(uint8_t ch) {
  switch (ch) {
    case 0xC9:
      return "╔";
    case 0xBB:
      return "╗";
    case 0xC8:
      return "╚";
    case 0xBC:
      return "╝";
    case 0xCD:
      return "═";
    case 0xBA:
      return "║";
    case 0xD5:
      return "╒";
    case 0xB8:
      return "╕";
    case 0xD4:
      return "╘";
    case 0xBE:
      return "╛";
    case 0xB3:
      return "│";
    case 0xC4:
      return "─";
    default:
      break;
  }
  if (ch >= 0x20 && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  return "?";
}

// One letter per colour the program uses.
inline char ColourLetter(uint8_t attr) {
  switch (attr) {
    case 0x07:
      return '.';  // light grey on black: the blank screen
    case 0x1F:
      return 'b';  // bright white on blue: the banner's frame
    case 0x7F:
      return 'w';  // bright white on light grey
    case 0x4F:
      return 'r';  // bright white on red: the input window
    case 0x82:
      return 'g';  // blinking green on black
    case 0x84:
      return 'R';  // blinking red on black
    case 0x05:
      return 'm';  // magenta on black
    default:
      return '?';
  }
}

inline std::string TrimRight(std::string s, char blank) {
  while (!s.empty() && s.back() == blank) s.pop_back();
  return s;
}

// A screen row as text, trailing blanks dropped.
inline std::string RowPicture(int row) {
  std::string text;
  std::string cells = simRowText(row);
  for (char c : cells) text += Glyph(static_cast<uint8_t>(c));
  return TrimRight(text, ' ');
}

// A screen row as colour letters, trailing blank-screen cells dropped.
inline std::string RowColours(int row) {
  std::string letters;
  for (int col = 1; col <= 80; ++col)
    letters += ColourLetter(simAttr(row, col));
  return TrimRight(letters, '.');
}

// Whether `actual` matches `expected`, where '#' in expected stands for any
// digit (times and dates that move with the clock).
inline bool Matches(const std::string& expected, const std::string& actual) {
  if (expected.size() != actual.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '#' ? !(actual[i] >= '0' && actual[i] <= '9')
                           : expected[i] != actual[i]) {
      return false;
    }
  }
  return true;
}

// Compares rows first.. with a picture, characters and colours.
inline void ExpectScreen(int first, const std::vector<std::string>& text,
                         const std::vector<std::string>& colours) {
  int row = first;
  for (const std::string& line : text) {
    EXPECT_PRED2(Matches, line, RowPicture(row)) << "row " << row;
    ++row;
  }
  row = first;
  for (const std::string& line : colours) {
    EXPECT_EQ(line, RowColours(row)) << "colours of row " << row;
    ++row;
  }
}

// A run of one colour letter.
inline std::string Paint(int count, char letter) {
  return std::string(static_cast<size_t>(count), letter);
}

// The banner, rows 1–6, as it shows when nothing covers it.
inline const std::vector<std::string>& BannerPicture() {
  static const std::vector<std::string> picture = {
      "       ╔═[ Tarvo Active!  Ver 1.0 "
      "]═════════════════════════════════════╗",
      "       ║                                                                "
      "║",
      "       ║     Tarvo Timed Event Program                                  "
      "║",
      "       ║                                                                "
      "║",
      "       ║    Questions? Write to the Tarvo project maintainers           "
      "║",
      "       "
      "╚════════════════════════════════════════════════════════════════╝",
  };
  return picture;
}

inline const std::vector<std::string>& BannerColours() {
  static const std::string frame = Paint(7, '.') + Paint(66, 'b');
  static const std::string text = Paint(7, '.') + "b" + Paint(64, 'w') + "b";
  static const std::vector<std::string> colours = {frame, text, text,
                                                   text,  text, frame};
  return colours;
}

// The screen's rows that show something, for a failure message.
inline std::string ScreenDump() {
  std::string dump;
  PcScreen screen = pcScreen();
  for (int row = 1; row <= screen.rows; ++row) {
    dump += std::to_string(row) + ": " + RowPicture(row) + "\n";
  }
  return dump;
}

inline int FindRow(const std::string& text) {
  PcScreen screen = pcScreen();
  for (int row = 1; row <= screen.rows; ++row) {
    if (simRowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace tarvo_test
