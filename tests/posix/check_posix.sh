#!/usr/bin/env bash
# The terminal host keeps what only Linux has in os_linux.cpp (hosts/terminal/os.h).
# The preset posix builds its other files with POSIX's declarations alone, so
# that a call glibc declares only for _GNU_SOURCE (ppoll, pipe2, ...) fails
# the build; this script checks what that build cannot see, and that it sees
# what it should.
#
#   check_posix.sh names SOURCE_DIR
#       No file of hosts/terminal/ but its os_*.cpp names what glibc declares
#       under POSIX's flags too and other systems lack: Linux's own signals,
#       st_mtim and its kin, Linux's terminfo folders (comments aside).
#   check_posix.sh cases SOURCE_DIR BUILD_DIR
#       Each case adds a line to a copy of a host file and compiles the copy
#       with that file's own command from the posix build's
#       compile_commands.json (or runs the names check on a copy of the
#       tree): a Linux-only call fails, its POSIX form passes.
set -euo pipefail

linux_names='\b(SIGPWR|SIGSTKFLT|SIGRTMIN|SIGRTMAX|st_[amc]tim|ppoll|pipe2|epoll_[a-z_]+|signalfd|timerfd_[a-z_]+|eventfd|inotify_[a-z_]+)\b|/(etc|lib|usr/share)/terminfo'

names() {  # SOURCE_DIR
  local file status=0 hits
  for file in "$1"/hosts/terminal/*.cpp "$1"/hosts/terminal/*.h; do
    [[ $(basename "$file") == os_* ]] && continue
    if hits=$(sed 's://.*$::' "$file" | grep -n -E "$linux_names"); then
      while IFS= read -r hit; do
        echo "FAIL: ${file#"$1"/}:${hit%%:*}: Linux's own, which belongs in os_linux.cpp: ${hit#*:}"
      done <<<"$hits"
      status=1
    fi
  done
  ((status == 0)) && echo "ok: no Linux-only name outside hosts/terminal/os_linux.cpp"
  return "$status"
}

# compile SOURCE_DIR BUILD_DIR FILE COPY: compiles COPY as the posix build
# compiles FILE (a path from SOURCE_DIR), checking syntax only.
compile() {
  python3 - "$@" <<'PY'
import json, os, shlex, subprocess, sys
source_dir, build_dir, file, copy = sys.argv[1:]
wanted = os.path.realpath(os.path.join(source_dir, file))
with open(os.path.join(build_dir, "compile_commands.json")) as f:
    entries = json.load(f)
for entry in entries:
    if os.path.realpath(os.path.join(entry["directory"], entry["file"])) == wanted:
        break
else:
    sys.exit(f"no command for {file} in {build_dir}/compile_commands.json")
words = shlex.split(entry["command"])
command, skip = [], False
for word in words:
    if skip:
        skip = False
    elif word in ("-o", "-MT", "-MF", "-c"):
        skip = word != "-c"
    elif word == "-MD" or os.path.realpath(os.path.join(entry["directory"], word)) == wanted:
        pass
    else:
        command.append(word)
command += ["-fsyntax-only", copy]
sys.exit(subprocess.run(command, cwd=entry["directory"]).returncode)
PY
}

cases() {  # SOURCE_DIR BUILD_DIR
  local source=$1 build=$2 tmp status=0
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  # name | file | the line added | expected: ok, or a word of the failure
  local table=(
    "input.cpp as it is|hosts/terminal/input.cpp||ok"
    "poll in input.cpp|hosts/terminal/input.cpp|[[maybe_unused]] static int added(pollfd* fds) { return poll(fds, 1, 0); }|ok"
    "ppoll in input.cpp|hosts/terminal/input.cpp|[[maybe_unused]] static int added(pollfd* fds) { timespec t = {}; return ppoll(fds, 1, &t, nullptr); }|ppoll"
    "pipe and fcntl in launch.cpp|hosts/terminal/launch.cpp|[[maybe_unused]] static int added(int* ends) { return pipe(ends) + fcntl(ends[0], F_SETFD, FD_CLOEXEC); }|ok"
    "pipe2 in launch.cpp|hosts/terminal/launch.cpp|[[maybe_unused]] static int added(int* ends) { return pipe2(ends, O_CLOEXEC); }|pipe2"
    "names: the tree as it is|names||ok"
    "names: SIGPWR in signals.cpp|names:hosts/terminal/signals.cpp|[[maybe_unused]] static int added = SIGPWR;|SIGPWR"
    "names: st_mtim in clock.cpp|names:hosts/terminal/clock.cpp|[[maybe_unused]] static timespec added(const struct stat& s) { return s.st_mtim; }|st_mtim"
    "names: a comment may say SIGPWR|names:hosts/terminal/signals.cpp|// not SIGPWR: os_linux.cpp has it|ok"
  )
  local entry name file line expected output result copy
  for entry in "${table[@]}"; do
    IFS='|' read -r name file line expected <<<"$entry"
    if [[ $file == names* ]]; then
      rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/hosts"
      cp -r "$source/hosts/terminal" "$tmp/tree/hosts/"
      [[ $file == names:* ]] && echo "$line" >>"$tmp/tree/${file#names:}"
      output=$(names "$tmp/tree" 2>&1) && result=ok || result=$output
    else
      copy=$tmp/$(basename "$file")
      { cat "$source/$file"; echo "$line"; } >"$copy"
      output=$(compile "$source" "$build" "$file" "$copy" 2>&1) && result=ok || result=$output
    fi
    if [[ $expected == ok && $result == ok ]] || [[ $expected != ok && $result != ok && $result == *"$expected"* ]]; then
      echo "ok: $name"
    else
      echo "FAIL: $name: expected \"$expected\", got:"
      sed 's/^/    /' <<<"${output:0:2000}"
      status=1
    fi
  done
  return "$status"
}

case ${1:-} in
  names) names "$2" ;;
  cases) cases "$2" "$3" ;;
  *) echo "usage: check_posix.sh names SOURCE_DIR | cases SOURCE_DIR BUILD_DIR" >&2; exit 2 ;;
esac
