/*
 * Keeps the terminal's capabilities and size, but each output method returns an empty string.
 */
#include "console/terminal/render.h"

#include <utility>

TerminalCaps capsFromTerminfo(bool utf8) {
  TerminalCaps caps;
  caps.utf8 = utf8;
  return caps;
}

// The flags read caps_, not the moved-from parameter, so caps_ must be declared before them.
ScreenRenderer::ScreenRenderer(TerminalCaps caps)
    : caps_(std::move(caps)), monoCaps_(caps_.colors < 8),
      brightColors_(caps_.colors >= 16) {}
void ScreenRenderer::setTerminalSize(int rows, int cols) {
  termRows_ = rows;
  termCols_ = cols;
}
void ScreenRenderer::forget() {}
std::string ScreenRenderer::render(const PcScreen&) { return {}; }
std::string ScreenRenderer::leave(const PcScreen&) { return {}; }
std::string ScreenRenderer::clearArea(int, int) { return {}; }
