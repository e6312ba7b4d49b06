#include "hosts/terminal/locale_charset.h"

#include <stdint.h>

namespace terminalHost {
namespace {

const iconv_t kNoConverter =
    reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

constexpr size_t kNoConversion = static_cast<size_t>(-1);

// The longest one character takes in any set iconv writes, with the shift
// sequences of the stateful ones around it.
constexpr size_t kMostBytes = 32;

}  // namespace

CharsetWriter::CharsetWriter(const char* codeset)
    : converter_(codeset == nullptr ? kNoConverter
                                    : iconv_open(codeset, "UTF-32BE")) {}

CharsetWriter::~CharsetWriter() {
  if (known()) iconv_close(converter_);
}

bool CharsetWriter::known() const { return converter_ != kNoConverter; }

bool CharsetWriter::write(char32_t codePoint, std::string& out) {
  if (!known()) return false;
  const uint32_t cp = codePoint;
  char in[4] = {static_cast<char>(cp >> 24), static_cast<char>(cp >> 16),
                static_cast<char>(cp >> 8), static_cast<char>(cp)};
  char bytes[kMostBytes];
  char* inPtr = in;
  char* outPtr = bytes;
  size_t inLeft = sizeof in, outLeft = sizeof bytes;
  bool written =
      iconv(converter_, &inPtr, &inLeft, &outPtr, &outLeft) != kNoConversion;
  // Back to the initial shift state, so that each character stands alone
  // (and a failed one leaves nothing behind).
  written =
      iconv(converter_, nullptr, nullptr, &outPtr, &outLeft) != kNoConversion &&
      written;
  if (!written) {
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  out.append(bytes, static_cast<size_t>(outPtr - bytes));
  return true;
}

}  // namespace terminalHost
