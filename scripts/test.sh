#!/usr/bin/env bash
# Sets up everything and runs all the tests, warnings as errors throughout.
# The steps, each on CMake presets (CMakePresets.json):
#   setup    the Debian packages the tests need (scripts/setup.sh test)
#   gcc      the g++ build (preset gcc): every unit and end-to-end test and
#            the core rules
#   package  the Debian package (preset package): built, installed into a
#            throw-away root and removed again, lintian
#            (tests/package/package_test.sh)
#   clang    the clang build (preset clang) with the benchmarks, built but
#            not run: the unit tests
#   asan     AddressSanitizer and UndefinedBehaviorSanitizer (preset asan):
#            the unit tests, then a short run of each fuzz target
#   posix    the terminal host's files, all but os_linux.cpp, built with
#            POSIX's declarations alone (preset posix), and the check's own
#            tests (tests/posix/check_posix.sh)
#   windows  tarvo.exe with mingw-w64 (preset windows): its unit tests and
#            its end-to-end cases in a pseudo console, under wine, headless
#   dos      TARVO.COM with clang and g++ (presets dos and dos-g++), its
#            size and the core rules, and its DOSBox tests (scripts/dos.sh)
#   freedos  both TARVO.COM on a real DOS, FreeDOS in QEMU
#            (programs/dos/tests/freedos_tests.py); skipped where the
#            FreeDOS floppy is missing (the step's log says how to get it)
#   release  the release (scripts/release.sh) made twice, in two copies of
#            the last commit, with the same bytes each time
#            (tests/release/reproducible_test.sh)
#   dos-zip  its FreeDOS package TARVO.ZIP as a DOS user gets it: its
#            layout, TARVO.TXT's code page, line ends and width, TARVO.LSM,
#            the source in it, and its own BIN\TARVO.COM in a fresh DOSBox
#            folder and on FreeDOS (tests/release/dos_zip_test.sh)
#   source   its source tarball unpacked on its own, built with the README's
#            commands, its unit tests run, and its release.sh making the
#            same release (tests/release/source_test.sh)
# The release steps work in a git checkout and in an unpacked source
# tarball (its RELEASE-STAMP stands for git's history); anywhere else they
# say so and are skipped, which is neither passed nor failed.
# Each step's output goes to build/logs/STEP.log; the terminal shows one
# line a step and a table at the end, whose last line is the count of
# tests, "N passed, M failed". A failing step shows the end of its log; the
# steps after it still run (except after setup), and the script exits 1.
# Arguments name the steps to run (setup always runs first), for example
#   bash scripts/test.sh release dos-zip source
# TARVO_JOBS sets the number of parallel jobs (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TARVO_JOBS:-$(nproc)}
export TARVO_JOBS=$jobs
logs=build/logs
mkdir -p "$logs"

# --- The steps: what each runs, and how its log counts tests.

step_setup() { bash scripts/setup.sh test; }

step_gcc() {
  cmake --preset gcc
  cmake --build --preset gcc -j "$jobs"
  ctest --preset gcc -j "$jobs"
}

step_package() { bash tests/package/package_test.sh; }

step_clang() {
  cmake --preset clang
  cmake --build --preset clang -j "$jobs"
  ctest --preset clang -j "$jobs"
}

step_asan() {
  cmake --preset asan
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan -j "$jobs"
  ctest --preset fuzz -j "$jobs"
}

step_posix() {
  cmake --preset posix
  cmake --build --preset posix -j "$jobs"
  ctest --preset posix -j "$jobs"
}

step_windows() {
  cmake --preset windows
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows -j "$jobs"
}

step_dos() { bash scripts/dos.sh; }

step_freedos() {
  bash scripts/dos.sh --build-only
  local status=0
  python3 programs/dos/tests/freedos_tests.py || status=$?
  if ((status == 77)); then echo "skipped: no FreeDOS boot floppy (its log says where to put it)"; fi
  return "$status"
}

step_release() { bash tests/release/reproducible_test.sh; }

# A step exits 77 to be skipped. The two after the release need its files.
release_skipped() {
  if [[ $release_result == skipped ]]; then
    echo "skipped: the release step was skipped, and this step checks its files"
    return 0
  fi
  return 1
}

step_dos-zip() {
  if release_skipped; then return 77; fi
  bash tests/release/dos_zip_test.sh
}

step_source() {
  if release_skipped; then return 77; fi
  bash tests/release/source_test.sh
}

# Each prints "PASSED FAILED" from a step's log.
count_none() { echo "0 0"; }
count_ctest() {  # "100% tests passed, 0 tests failed out of 313", per ctest run
  sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$1" |
    awk '{ failed += $1; passed += $2 - $1 } END { print passed + 0, failed + 0 }'
}
count_checks() {  # a line "ok: what" or "FAIL: what" per check
  echo "$(grep -c '^ok: ' "$1" || true) $(grep -c '^FAIL: ' "$1" || true)"
}
count_ctest_checks() {  # a ctest run and checks
  local a b c d
  read -r a b < <(count_ctest "$1")
  read -r c d < <(count_checks "$1")
  echo "$((a + c)) $((b + d))"
}
count_dosbox() {  # "DOSBox tests: 18 runs passed", or "FAIL case: why" lines
  local runs failed
  runs=$(sed -nE 's/^DOSBox tests: .*\b([0-9]+) runs( passed)?.*/\1/p' "$1" | tail -1)
  failed=$({ grep -oE '^FAIL [^:]+:' "$1" || true; } | sort -u | wc -l)
  echo "$((${runs:-0} - failed)) $failed"
}

# --- Running them

names=() counters=() results=() times=() passed=() failed=()
duration() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# run NAME COUNTER: runs step_NAME with its output in its log. Called as
# a plain command: under an if or || bash would ignore set -e in the step.
run() {
  local name=$1 counter=$2 log=$logs/$1.log start status result counts p f
  printf '%-8s ' "$name"
  start=$SECONDS
  set +e
  (set -e; "step_$name") >"$log" 2>&1 </dev/null
  status=$?
  set -e
  read -r p f < <("count_$counter" "$log") || true
  p=${p:-0} f=${f:-0}
  if [[ $counter == none ]]; then
    counts=-
  elif ((p + f == 0)); then
    counts="no tests run"
  else
    counts="$((p + f)) tests"
  fi
  result=ok
  if ((status == 77)); then
    result=skipped counts=$(grep -m 1 '^skipped: ' "$log" || echo skipped)
  elif ((status != 0)); then
    result=FAILED
    # A step that fails before any test reports counts as one failure.
    if ((f == 0)); then f=1; fi
  fi
  names+=("$name") counters+=("$counter") results+=("$result") times+=($((SECONDS - start)))
  passed+=("$p") failed+=("$f")
  printf '%-7s %6s  %s\n' "$result" "$(duration $((SECONDS - start)))" "$counts"
  if [[ $result == FAILED ]]; then
    echo "--- the end of its log:"
    tail -n 40 "$log" | sed 's/^/    /'
    echo "--- the whole log: $PWD/$log"
  fi
}

all_steps=(gcc package clang asan posix windows dos freedos release dos-zip source)
declare -A counter_of=([gcc]=ctest [package]=checks [clang]=ctest [asan]=ctest
  [posix]=ctest [windows]=ctest [dos]=dosbox [freedos]=checks [release]=checks [dos-zip]=checks [source]=ctest_checks)
chosen=("$@")
((${#chosen[@]})) || chosen=("${all_steps[@]}")
for name in "${chosen[@]}"; do
  [[ -n ${counter_of[$name]:-} ]] || { echo "test.sh: no step $name (${all_steps[*]})" >&2; exit 2; }
done

echo "Logs in $logs; $jobs parallel jobs."
total=$SECONDS
release_result=
run setup none
if [[ ${results[0]} == ok ]]; then
  for name in "${all_steps[@]}"; do
    [[ " ${chosen[*]} " == *" $name "* ]] || continue
    run "$name" "${counter_of[$name]}"
    [[ $name != release ]] || release_result=${results[-1]}
  done
fi

echo
printf '%-8s %-7s %6s %7s %7s\n' step result time passed failed
all_passed=0 all_failed=0 overall=ok
for i in "${!names[@]}"; do
  p=${passed[i]} f=${failed[i]}
  if [[ ${counters[i]} == none && ${results[i]} == ok || ${results[i]} == skipped ]]; then
    p=- f=-
  fi
  printf '%-8s %-7s %6s %7s %7s\n' "${names[i]}" "${results[i]}" \
    "$(duration "${times[i]}")" "$p" "$f"
  all_passed=$((all_passed + passed[i]))
  all_failed=$((all_failed + failed[i]))
  [[ ${results[i]} != FAILED ]] || overall=FAILED
done
printf '%-8s %-7s %6s %7s %7s\n' all "$overall" "$(duration $((SECONDS - total)))" \
  "$all_passed" "$all_failed"
echo "$all_passed passed, $all_failed failed"
[[ $overall == ok ]]
