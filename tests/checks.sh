# The checks of the shell tests (tests/package, tests/release), sourced: a
# line "ok: what" or "FAIL: what" for each, which scripts/test.sh counts,
# and the count of failures in $failures.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
