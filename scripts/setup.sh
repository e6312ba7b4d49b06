#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvo needs, when they are missing:
#   setup.sh run      what building and running the program need
#   setup.sh dos      that of run, and what the DOS program and its tests need
#   setup.sh web      what the web page's folder needs (scripts/web.sh): SeaBIOS,
#                     mtools, zip, Node.js and npm (v86's files)
#   setup.sh release  that of run, and what a release needs (scripts/release.sh):
#                     the Debian package's, the DOS program's and the Windows
#                     program's tools, zip, git, and that of web
#   setup.sh test     all of those, and everything else every step of
#                     scripts/test.sh needs, so that any one step runs alone
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libncurses-dev            # terminfo (libtinfo) for the terminal
)
profile=${1:-test}
if [[ $profile == dos || $profile == test ]]; then
  packages+=(
    clang nasm binutils       # TARVO.COM: -m16 objects, start-up code, ld and objcopy
    dosbox                    # its tests
    libgtest-dev zlib1g-dev   # the project's CMake build (tests included) of the simulated host's screen
  )
fi
if [[ $profile == release || $profile == test ]]; then
  packages+=(
    dpkg-dev file             # the Debian package: dpkg-shlibdeps, and CPack's look at the binary
    clang nasm binutils       # TARVO.COM
    zip git                   # the zips; the source tarball and the commit's time
    g++-mingw-w64-x86-64-posix  # tarvo.exe of the Windows zip (preset windows)
  )
fi
if [[ $profile == web || $profile == release || $profile == test ]]; then
  packages+=(seabios mtools zip)  # the web page's BIOS files and its floppy (scripts/web.sh)
  # v86's files, by npm; a Node.js of another origin (with its own npm) will do.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [[ $profile == test ]]; then
  packages+=(
    chromium                  # the web page's test, headless (web/test_web.js)
    libgtest-dev libgmock-dev # unit tests
    libbenchmark-dev valgrind # benchmarks (ncurses panels come with libncurses-dev; callgrind's
                              # client requests, valgrind/callgrind.h, for the frame replay)
    ncurses-term              # the system's terminfo entries the tests read (xterm-direct, tmux-direct)
    clang libclang-rt-14-dev  # the clang build, sanitizers and the fuzz targets
    clang-format              # the format check (tests/format)
    tmux faketime locales     # end-to-end tests (locales: a Latin-1 locale made by localedef)
    screen ncurses-term       # ... inside GNU screen, under a screen.* entry
    python3 tzdata            # ... a terminal that answers late; the zones a zone change moves between
    dpkg-dev lintian man-db file  # the Debian package (dpkg-shlibdeps) and its test
    librsvg2-bin fonts-dejavu-core zlib1g-dev  # the pictures drawn by rsvg-convert, read back
    zip unzip git             # the release and its tests (scripts/release.sh, tests/release)
    qemu-system-x86 mtools    # TARVO.COM on FreeDOS (programs/dos/tests/freedos_tests.py, python3)
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix  # tarvo.exe (preset windows)
    googletest wine wine64    # ... its unit tests built from GoogleTest's source, run under wine
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  # Another apt may be at work on the machine: wait for it rather than fail.
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 \
    install -y -q --no-install-recommends "${missing[@]}"
fi
