// The clock and the date as DOS gives them, as text.
#include <stdint.h>

#include "console/services.h"
#include "console/services_internal.h"
#include "console/services_state.h"
#include "machine/machine.h"

namespace consoleInternal {
namespace {

void appendDigits(String255& text, uint16_t value, uint8_t digits) {
  uint8_t at = static_cast<uint8_t>(text.length + digits);
  for (uint8_t i = 0; i < digits; ++i) {
    text.chars[at - 1 - i] = static_cast<uint8_t>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  }
  text.length = at;
}

// Three numbers joined by a separator ("HH:MM:SS", "MM-DD-YYYY"): two digits
// each but the last, which has lastDigits; only the low digits show.
String255 threeFields(uint16_t first, uint16_t second, uint16_t third,
                      uint8_t separator, uint8_t lastDigits) {
  String255 text{};
  appendDigits(text, first, 2);
  appendChar(text, separator);
  appendDigits(text, second, 2);
  appendChar(text, separator);
  appendDigits(text, third, lastDigits);
  return text;
}

}  // namespace
}  // namespace consoleInternal

using namespace consoleInternal;

String255 clockTime() {
  stepBoundary();
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;
  dosGetTime(hours, minutes, seconds, hundredths);
  uint16_t h = hours;
  uint16_t m = minutes;
  uint16_t s = seconds;
  // Rounded to the nearest second; the hour is not wrapped, so the last
  // half second of the day reads 24:00:00.
  if (hundredths >= 50) {
    if (++s >= 60) {
      s = 0;
      if (++m >= 60) {
        m = 0;
        ++h;
      }
    }
  }
  return threeFields(h, m, s, ':', 2);
}

String255 clockDate() {
  stepBoundary();
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  dosGetDate(year, month, day);
  return threeFields(month, day, year, '-', 4);
}
