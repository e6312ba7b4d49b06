// The command line cmd.exe gets, the DOS errors, and the environment.
#include "hosts/windows/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"

namespace windowsHost {
namespace {

// A DOS tail: length byte, characters, carriage return.
std::string tailOf(const std::string& text) {
  // The length byte counts the text without the carriage return: "/C x" gives 4, and an empty text
  // gives 0 followed by the return.
  return std::string(1, static_cast<char>(text.size())) + text + "\r";
}

const uint8_t* bytes(const std::string& text) {
  // The pointer borrows the string's storage. A temporary such as tailOf("/C x") lives until the
  // end of the full expression, long enough for the call it is passed to.
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Stands in for the folder launchCommand asks the system for; it has no trailing backslash, so the
// separator before cmd.exe has to be added.
const std::wstring kSystem = L"C:\\WINDOWS\\system32";

// The tail is a std::string, not a C string, so that a NUL can sit inside it: the explicit length
// 6 keeps the "b" after the NUL in "/C a\0b".
TEST(WindowsCommandLine, TheTailGoesToTheInterpreterAsTyped) {
  const std::string longest(124, 'x');  // the longest line the core takes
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
      {"a share's path", "\\\\server\\tools\\sh.exe", tailOf("/C x"),
       L"\"\\\\server\\tools\\sh.exe\" /C x"},
      {"DOS's default interpreter is the system's cmd.exe", "\\COMMAND.COM",
       tailOf("/C x"), L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C x"},
      {"an empty tail starts it alone", "C:\\cmd.exe", tailOf(""),
       L"\"C:\\cmd.exe\""},
      {"code page 437 as its glyphs", "C:\\cmd.exe", tailOf("/C echo \x82\xE1"),
       L"\"C:\\cmd.exe\" /C echo \u00E9\u00DF"},
      {"NUL dropped", "C:\\cmd.exe", tailOf(std::string("/C a\0b", 6)),
       L"\"C:\\cmd.exe\" /C ab"},
      {"a 124-character line whole, 127 characters of tail", "C:\\cmd.exe",
       tailOf("/C " + longest),
       L"\"C:\\cmd.exe\" /C " + std::wstring(longest.begin(), longest.end())},
  };
  for (const auto& c : cases) {
    CommandLine command;
    EXPECT_TRUE(commandLineFor(c.program, bytes(c.tail), kSystem, command))
        << c.what;
    EXPECT_EQ(command.line, c.line) << c.what;
    // The program is the bare path and the line opens with the same path in quotes, hence the 2
    // extra characters. launchCommand hands both to CreateProcessW, so they must name the same
    // file.
    EXPECT_EQ(L"\"" + command.program + L"\"",
              command.line.substr(0, command.program.size() + 2))
        << c.what;
  }
}

// Without its folder a name would be looked for in the current one first,
// where a planted cmd.exe would run.
TEST(WindowsCommandLine, AnInterpreterNotNamedByItsWholePathIsRefused) {
  // "C:cmd.exe" depends on the drive's current folder and "\cmd.exe" on the current drive, so
  // neither is a whole path. "\COMMAND.COM" has no drive either, but is accepted above as a
  // special name.
  for (const char* program :
       {"cmd.exe", "tools\\sh.exe", "C:cmd.exe", "\\cmd.exe", ""}) {
    CommandLine command;
    EXPECT_FALSE(
        commandLineFor(program, bytes(tailOf("/C x")), kSystem, command))
        << program;
  }
}

// The path is 3 + (kMaxCommandLine - 8) characters; two quotes and the three of " /C" bring the
// line to exactly kMaxCommandLine, which is still accepted. One more "p" goes over.
TEST(WindowsCommandLine, ALineLongerThanWindowsTakesIsRefused) {
  // Quotes and " /C" besides the program.
  const std::string longest =
      "C:\\" + std::string(kMaxCommandLine - 5 - 3, 'p');
  CommandLine command;
  EXPECT_TRUE(
      commandLineFor(longest.c_str(), bytes(tailOf("/C")), kSystem, command));
  EXPECT_EQ(command.line.size(), kMaxCommandLine);
  const std::string tooLong = longest + "p";
  EXPECT_FALSE(
      commandLineFor(tooLong.c_str(), bytes(tailOf("/C")), kSystem, command));
}

// The mapping is not one to one: a file that is no valid program gives the same DOS error as a
// denied access.
TEST(WindowsCommandLine, Win32ErrorsAsDosErrors) {
  EXPECT_EQ(dosErrorOfWin32(ERROR_FILE_NOT_FOUND), kDosFileNotFound);
  EXPECT_EQ(dosErrorOfWin32(ERROR_PATH_NOT_FOUND), kDosPathNotFound);
  EXPECT_EQ(dosErrorOfWin32(ERROR_ACCESS_DENIED), kDosAccessDenied);
  EXPECT_EQ(dosErrorOfWin32(ERROR_NOT_ENOUGH_MEMORY), kDosNotEnoughMemory);
  EXPECT_EQ(dosErrorOfWin32(ERROR_BAD_EXE_FORMAT), kDosAccessDenied);
}

// Each entry ends in a NUL, and the literal's own final NUL closes the block. Of five entries
// three remain: the one starting with "=" is dropped, and so is the second COMSPEC, since the
// first one wins whatever its case. Names are put in capitals, values keep theirs, and the euro
// sign, which code page 437 lacks, becomes "?".
TEST(WindowsCommandLine, TheEnvironmentInCodePage437) {
  const wchar_t block[] =
      L"=C:=C:\\tarvo\0ComSpec=C:\\WINDOWS\\system32\\cmd.exe\0"
      L"Name=Jos\u00E9\0SIGN=\u20AC\0COMSPEC=C:\\planted\\cmd.exe\0";
  const std::vector<std::string> entries = dosEnvironment(block);
  // An ASSERT, so that a short list ends the test before the indexing below reads past it.
  ASSERT_EQ(entries.size(), 3u);
  // Windows spells it ComSpec; DOS, and the interpreter's look-up, COMSPEC.
  EXPECT_EQ(entries[0], "COMSPEC=C:\\WINDOWS\\system32\\cmd.exe");
  EXPECT_EQ(entries[1], "NAME=Jos\x82");
  EXPECT_EQ(entries[2], "SIGN=?");
  EXPECT_TRUE(dosEnvironment(nullptr).empty());
}

}  // namespace
}  // namespace windowsHost
