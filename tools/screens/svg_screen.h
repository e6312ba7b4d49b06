// PC text screens as SVG: each cell a fixed 10 × 20 box, backgrounds as
// rectangles, the characters of code page 437 as their Unicode glyphs, in
// the sixteen colours of a colour adapter or the green of a monochrome one.
// Blinking cells blink; an animation shows frames with their own timing.
// No script anywhere: the pictures move with SMIL alone.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "machine/emulated/emulated_machine.h"  // PcScreen

// One screen as the adapter shows it.
struct ScreenShot {
  int rows = 0;
  int cols = 0;
  bool mono = false;            // monochrome adapter attributes
  std::vector<uint16_t> cells;  // character low, attribute high, row by row
  int cursorRow = 0;            // 0-based
  int cursorCol = 0;
  uint16_t cursorShape = 0;  // start line high, end line low; bit 13 hides it
  int charHeight = 16;       // scan lines per cell
};

ScreenShot TakeScreenShot(const PcScreen& screen);

// A whole picture of one screen; `title` names it for readers of the file.
std::string SvgPicture(const ScreenShot& shot, const std::string& title);

// Frames of an animation: each shows from its start (microseconds) until the
// next one starts; the last until `endMicros`, then it starts over.
struct TimedShot {
  uint64_t startMicros;
  ScreenShot shot;
};
std::string SvgAnimation(const std::vector<TimedShot>& frames,
                         uint64_t endMicros, const std::string& title);
