// The command line cmd.exe gets, the DOS errors, and the environment.
#include "hosts/windows/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"

namespace windowsHost {
namespace {

// A DOS tail: length byte, characters, carriage return.
std::string tailOf(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text + "\r";
}

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(WindowsCommandLine, TheTailGoesToTheInterpreterAsTyped) {
  const struct {
    const char* what;
    const char* program;
    std::string tail;
    std::wstring line;
  } cases[] = {
      {"COMSPEC with /C", "C:\\WINDOWS\\system32\\cmd.exe",
       tailOf("/C echo hi> out.txt"),
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C echo hi> out.txt"},
      {"a path with blanks is quoted", "C:\\Program Files\\sh.exe",
       tailOf("/C x"), L"\"C:\\Program Files\\sh.exe\" /C x"},
      {"DOS's default interpreter is cmd.exe", "\\COMMAND.COM", tailOf("/C x"),
       L"\"cmd.exe\" /C x"},
      {"an empty tail starts it alone", "cmd.exe", tailOf(""), L"\"cmd.exe\""},
      {"code page 437 as its glyphs", "cmd.exe", tailOf("/C echo \x82\xE1"),
       L"\"cmd.exe\" /C echo \u00E9\u00DF"},
      {"NUL dropped", "cmd.exe", tailOf(std::string("/C a\0b", 6)),
       L"\"cmd.exe\" /C ab"},
  };
  for (const auto& c : cases) {
    std::wstring line;
    EXPECT_TRUE(commandLineFor(c.program, bytes(c.tail), line)) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
  }
}

TEST(WindowsCommandLine, ALineLongerThanWindowsTakesIsRefused) {
  const std::string longest(kMaxCommandLine - 2 - 3, 'p');  // quotes, " /C"
  std::wstring line;
  EXPECT_TRUE(commandLineFor(longest.c_str(), bytes(tailOf("/C")), line));
  EXPECT_EQ(line.size(), kMaxCommandLine);
  const std::string tooLong = longest + "p";
  EXPECT_FALSE(commandLineFor(tooLong.c_str(), bytes(tailOf("/C")), line));
}

TEST(WindowsCommandLine, Win32ErrorsAsDosErrors) {
  EXPECT_EQ(dosErrorOfWin32(ERROR_FILE_NOT_FOUND), kDosFileNotFound);
  EXPECT_EQ(dosErrorOfWin32(ERROR_PATH_NOT_FOUND), kDosPathNotFound);
  EXPECT_EQ(dosErrorOfWin32(ERROR_ACCESS_DENIED), kDosAccessDenied);
  EXPECT_EQ(dosErrorOfWin32(ERROR_NOT_ENOUGH_MEMORY), kDosNotEnoughMemory);
  EXPECT_EQ(dosErrorOfWin32(ERROR_BAD_EXE_FORMAT), kDosAccessDenied);
}

TEST(WindowsCommandLine, TheEnvironmentInCodePage437) {
  const wchar_t block[] =
      L"=C:=C:\\tarvo\0COMSPEC=C:\\WINDOWS\\system32\\cmd.exe\0"
      L"NAME=Jos\u00E9\0SIGN=\u20AC\0";
  const std::vector<std::string> entries = dosEnvironment(block);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], "COMSPEC=C:\\WINDOWS\\system32\\cmd.exe");
  EXPECT_EQ(entries[1], "NAME=Jos\x82");
  EXPECT_EQ(entries[2], "SIGN=?");
  EXPECT_TRUE(dosEnvironment(nullptr).empty());
}

}  // namespace
}  // namespace windowsHost
