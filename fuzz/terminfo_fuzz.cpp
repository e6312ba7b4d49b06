// Drives the renderer's terminfo strings (hosts/terminal/capabilities.h)
// and checks what they promise: a string with numbers (cup, setaf, rep ...)
// that ParamString compiles fills in as tiparm fills it in, for any numbers
// (ParamString checks only a few against tiparm), and its length is
// theirs; withoutPadding only takes text away. The strings it does not
// compile it hands to tiparm, and they are only run. FuzzInput: a byte gives
// the count of numbers (1 or 2) and of the sets of numbers filled in (1 to 4);
// each number is two bytes, and a third when the byte's top bit is set (a
// colour as red, green and blue); then the string, up to a zero byte. The
// renderer's strings take numbers only, so a string's %s and %l (text) are read
// as %d, as is a printf format that ends in anything but a number's conversion,
// a third or later number as the second, and the variables that outlast a call
// (%PA .. %gZ) as the ones that do not: tiparm then reads no more than the
// numbers given, and every call starts the same. A number a string shows as a
// character (%c) is below 256, as the renderer's are (a glyph's byte, a row or
// column), but a constant may carry it further. A difference prints both
// and aborts.

#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "hosts/terminal/capabilities.h"

// terminfo comes last: its capability macros would clash with names above.
#include <curses.h>
#include <term.h>

using terminalHost::ParamString;
using terminalHost::withoutPadding;

namespace {

std::string stringFrom(FuzzInput& in) {
  std::string text;
  while (!in.empty()) {
    const char c = static_cast<char>(in.byte());
    if (c == 0) break;
    text += c;
  }
  return text;
}

// A string without padding as the renderer could meet it: numbers only,
// two at most.
std::string numbersOnly(std::string format) {
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    const char next = format[i + 1];
    if (next == '%') {
      ++i;
    } else if (next == 's' || next == 'l') {
      format[i + 1] = 'd';
    } else if (strchr(":# .0123456789", next) != nullptr) {
      // A printf format (%:-3d, %02x): it ends in a number's conversion,
      // or tiparm hands printf a number for whatever else it ends in.
      size_t end = i + 1;
      while (end < format.size() && format[end] != 0 &&
             strchr(":-+# .0123456789", format[end]) != nullptr) {
        ++end;
      }
      if (end == format.size()) {
        format += 'd';
      } else if (strchr("doxX", format[end]) == nullptr) {
        format[end] = 'd';
      }
      i = end;
    } else if (next == 'p' || next == 'P' || next == 'g') {
      // A number's place, or a variable: one that outlasts the call
      // (A to Z) is made one that does not.
      if (i + 2 == format.size()) format += next == 'p' ? '1' : 'a';
      char& name = format[i + 2];
      if (next == 'p' && (name < '1' || name > '2')) {
        name = name >= '3' && name <= '9' ? '2' : '1';
      } else if (next != 'p' && name >= 'A' && name <= 'Z') {
        name = static_cast<char>(name - 'A' + 'a');
      } else if (next != 'p' && (name < 'a' || name > 'z')) {
        name = 'a';
      }
      i += 2;
    }
  }
  return format;
}

bool showsCharacter(const std::string& format) {
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (format[i + 1] == 'c') return true;
    if (format[i + 1] == '%') ++i;
  }
  return false;
}

int numberFrom(FuzzInput& in) {
  int value = in.word();
  if ((value & 0x8000) != 0) value = (value & 0x7FFF) | in.byte() << 15;
  return value;
}

void fail(const char* what, const std::string& format, int first, int second,
          const std::string& mine, const std::string& theirs) {
  std::fprintf(stderr, "%s: \"%s\" with %d, %d: %zu bytes, tiparm's %zu\n",
               what, format.c_str(), first, second, mine.size(), theirs.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = {data, size, 0};
  const uint8_t shape = in.byte();
  const int parameters = 1 + (shape & 1);
  const int sets = 1 + (shape >> 1) % 4;
  int numbers[4][2] = {};
  for (int set = 0; set < sets; ++set) {
    numbers[set][0] = numberFrom(in);
    numbers[set][1] = parameters > 1 ? numberFrom(in) : 0;
  }
  const std::string raw = stringFrom(in);
  const std::string unpadded = withoutPadding(raw.c_str());
  if (unpadded.size() > raw.size()) fail("padding", raw, 0, 0, unpadded, raw);
  const std::string format = numbersOnly(unpadded);
  if (format.empty()) return 0;
  if (showsCharacter(format)) {
    for (auto& set : numbers) set[0] &= 0xFF, set[1] &= 0xFF;
  }
  const ParamString filled(format, parameters);
  for (int set = 0; set < sets; ++set) {
    const int first = numbers[set][0], second = numbers[set][1];
    const std::string mine = filled(first, second);
    // A string ParamString did not compile is tiparm's own answer.
    if (!filled.compiled()) continue;
    // A compiled string has no padding of its own: a "$<" in tiparm's
    // bytes is a number's character, and stays.
    const char* bytes = tiparm(format.c_str(), first, second);
    const std::string theirs = bytes == nullptr ? "" : bytes;
    // A character whose low byte is 0 (256 as a VT52 row plus its offset)
    // ends tiparm's text there; ParamString sends 80h in its place, as
    // tiparm does for 0 itself, and goes on.
    const bool cutShort = theirs.size() < mine.size() &&
                          mine[theirs.size()] == '\x80' &&
                          mine.compare(0, theirs.size(), theirs) == 0;
    if (mine != theirs && !cutShort) {
      fail("filled in", format, first, second, mine, theirs);
    }
    if (filled.length(first, second) != mine.size()) {
      fail("length", format, first, second, mine, theirs);
    }
  }
  return 0;
}
