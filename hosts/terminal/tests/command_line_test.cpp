// What a launch asks for, as Linux takes it.
#include "hosts/terminal/command_line.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"

namespace terminalHost {
namespace {

using sharedHost::writeUtf8;

// A DOS command tail: a length byte, the characters, a carriage return.
std::vector<uint8_t> dosTail(const std::string& line) {
  const std::string bytes = static_cast<char>(line.size()) + line + '\r';
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(CommandArguments, SlashCBecomesDashC) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"/C echo hi", {"/bin/sh", "-c", "echo hi"}},
      {"/c date +%s", {"/bin/sh", "-c", "date +%s"}},
      {"/C ", {"/bin/sh", "-c", ""}},
      {"/C", {"/bin/sh", "/C"}},  // no blank after it: one argument
      {"/Cecho", {"/bin/sh", "/Cecho"}},
      {"/K dir", {"/bin/sh", "/K dir"}},
      {" /C x", {"/bin/sh", " /C x"}},  // only at the start
      {"script.sh", {"/bin/sh", "script.sh"}},
      {"", {"/bin/sh"}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> tail = dosTail(c.line);
    EXPECT_EQ(commandArguments("/bin/sh", tail.data(), writeUtf8), c.args)
        << c.line;
  }
}

TEST(CommandArguments, LengthByteBoundsTheLine) {
  // The length says 5: the rest (and the carriage return) is not the line.
  std::vector<uint8_t> tail = dosTail("/C ab and more");
  tail[0] = 5;
  EXPECT_EQ(commandArguments("sh", tail.data(), writeUtf8),
            (std::vector<std::string>{"sh", "-c", "ab"}));
  // The longest line the core hands over ("/C " and 124 characters) and a
  // whole length byte's worth reach the shell to the last character.
  for (size_t count : {size_t{124}, size_t{252}}) {
    const std::string command =
        "echo " + std::string(count - 12, 'a') + "> l.txt";
    const std::vector<uint8_t> longest = dosTail("/C " + command);
    EXPECT_EQ(commandArguments("sh", longest.data(), writeUtf8),
              (std::vector<std::string>{"sh", "-c", command}))
        << count;
  }
  std::vector<uint8_t> full(1 + 255 + 1, 'x');
  full[0] = 255;
  const std::vector<std::string> args =
      commandArguments("sh", full.data(), writeUtf8);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1], std::string(255, 'x'));
}

TEST(UnixProgram, TheDosShellIsBinSh) {
  struct Case {
    const char* dos;
    const char* unix;
  };
  const Case cases[] = {
      {"\\COMMAND.COM", "/bin/sh"},
      {"\\command.com", "/bin/sh"},
      {"\\Command.Com", "/bin/sh"},
      {"COMMAND.COM", "COMMAND.COM"},
      {"\\COMMAND.COM ", "\\COMMAND.COM "},
      {"/bin/bash", "/bin/bash"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unixProgram(c.dos), c.unix) << c.dos;
}

TEST(DosErrorOf, NotFoundOrDenied) {
  struct Case {
    int error;
    uint8_t dos;
  };
  const Case cases[] = {
      {ENOENT, kDosFileNotFound}, {ENOTDIR, kDosFileNotFound},
      {EACCES, kDosAccessDenied}, {ENOEXEC, kDosAccessDenied},
      {ELOOP, kDosAccessDenied},  {EISDIR, kDosAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(dosErrorOf(c.error), c.dos) << c.error;
}

}  // namespace
}  // namespace terminalHost
