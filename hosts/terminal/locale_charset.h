// Characters in a locale's own character set, for text handed to a program
// of that locale (the launched command's line).
#pragma once

#include <iconv.h>

#include <string>

namespace terminalHost {

class CharsetWriter {
 public:
  // The set as nl_langinfo(CODESET) names it; one iconv does not know (or
  // null) has no character above ASCII.
  explicit CharsetWriter(const char* codeset);
  ~CharsetWriter();
  CharsetWriter(const CharsetWriter&) = delete;
  CharsetWriter& operator=(const CharsetWriter&) = delete;

  // Whether iconv knows the set.
  bool known() const;

  // Writes `codePoint` in the set at the end of `out`, shift sequences and
  // all; false, with nothing written, when the set has no such character.
  bool write(char32_t codePoint, std::string& out);

 private:
  iconv_t converter_;
};

}  // namespace terminalHost
