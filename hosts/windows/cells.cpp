#include "hosts/windows/cells.h"

#include <algorithm>

#include "hosts/shared/cp437.h"

namespace windowsHost {
namespace {

// MDA attributes: nothing shows when these bits are clear.
constexpr uint8_t kMdaVisibleBits = 0x77;
constexpr uint8_t kIntense = 0x08;
constexpr WORD kGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kReverse = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

WORD monoAttributes(uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = attribute >> 4 & 0x07;
  const WORD ink =
      (attribute & kIntense) != 0 ? kGrey | FOREGROUND_INTENSITY : kGrey;
  if (foreground == 0 && background == 7) return kReverse;
  if (foreground == 1 && background == 0) {
    return ink | COMMON_LVB_UNDERSCORE;
  }
  return ink;
}

}  // namespace

// Every character code page 437 shows is in the Basic Multilingual Plane:
// one UTF-16 unit.
wchar_t cp437ToUtf16(uint8_t ch) {
  return static_cast<wchar_t>(sharedHost::cp437ToUnicode(ch));
}

CHAR_INFO cellToCharInfo(uint16_t cell, bool mono, bool blinkShown) {
  const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
  CHAR_INFO out = {};
  out.Char.UnicodeChar = cp437ToUtf16(static_cast<uint8_t>(cell));
  if (mono && (attribute & kMdaVisibleBits) == 0) {
    out.Char.UnicodeChar = L' ';
    out.Attributes = 0;
    return out;
  }
  out.Attributes = mono ? monoAttributes(attribute)
                        : static_cast<WORD>(attribute & ~kBlinkBit);
  if ((attribute & kBlinkBit) != 0 && !blinkShown) {
    out.Char.UnicodeChar = L' ';
    out.Attributes &= static_cast<WORD>(~COMMON_LVB_UNDERSCORE);
  }
  return out;
}

DWORD cursorPercent(uint16_t cursorShape, uint8_t charHeight) {
  const int height = std::max<int>(charHeight, 1);
  const int start = cursorShape >> 8 & 0x1F;
  const int end = cursorShape & 0x1F;
  // A start below the end wraps round on a PC: a split cursor, shown here
  // as the whole cell.
  const int lines = end >= start ? end - start + 1 : height;
  return static_cast<DWORD>(std::clamp(lines * 100 / height, 1, 100));
}

}  // namespace windowsHost
