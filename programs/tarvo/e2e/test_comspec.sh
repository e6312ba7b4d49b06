# COMSPEC naming an interpreter that cannot run: at the event time the
# program reports "Illegal function call in module TARVO ...", then "Hit any
# key to return to system", waits for a key and ends with status 0. Nothing
# is launched. A COMSPEC behind 100 KB of other variables is still the
# interpreter used. The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

work=$E2E_TMP/interpreters
mkdir -p "$work/a-directory"
printf '#!/bin/sh\necho launched > out\n' >"$work/not-executable"
chmod 644 "$work/not-executable"
# Executable, but no "#!": execve refuses it (ENOEXEC).
printf 'echo launched > out\n' >"$work/no-interpreter-line"
chmod 755 "$work/no-interpreter-line"

# case name | COMSPEC
cases=(
  "missing|$work/no-such-file"
  "directory|$work/a-directory"
  "not-executable|$work/not-executable"
  "no-interpreter-line|$work/no-interpreter-line"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name comspec <<<"$entry"
  start_case "$name" 80 25 "COMSPEC=$comspec" -- "$TARVO"
done
# The interpreter notes that it ran and what it was given.
printf '#!/bin/sh\nprintf "%%s|" "$@" >used\n' >"$work/noting-interpreter"
chmod 755 "$work/noting-interpreter"
# 100 KB of variables (9,000 small ones, so that they fill DOS's 32 KiB to
# the last few bytes), then COMSPEC, then the program.
cat >"$work/env.sh" <<'EOF'
big=()
for ((i = 0; i < 9000; i++)); do big+=("V$i=xxxxx"); done
exec env "${big[@]}" "$@"
EOF
start_case big-environment 80 25 -- bash "$work/env.sh" \
  "COMSPEC=$work/noting-interpreter" "$TARVO"

name=big-environment
to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "echo launched"

for entry in "${cases[@]}"; do
  IFS='|' read -r name _ <<<"$entry"
  E2E_LAST_CASE=$name
  to_time_prompt "$name"
  enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "echo launched > out"
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name comspec <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_text "$name" "Hit any key to return to system" $((E2E_EVENT_OFFSET + 15))
  screen "$name" | grep -q '^Illegal function call in module TARVO' ||
    fail "no 'Illegal function call in module TARVO' line"
  # It waits for a key: still running a while after the message.
  deadline=$((SECONDS + 2))
  while ((SECONDS < deadline)); do
    still_running "$name" || fail "ended without a key"
    sleep "$E2E_POLL"
  done
  send "$name" Space
  wait_for_exit "$name" 5
  expect_status "$name" 0
  [[ ! -e $(case_dir "$name")/out && ! -e $work/out ]] || fail "something was launched"
  expect_restored "$name"
  pass "COMSPEC $name: fatal report, waits for a key, status 0"
done

name=big-environment
E2E_LAST_CASE=$name
wait_for_exit "$name" $((E2E_EVENT_OFFSET + 15))
expect_status "$name" 0
[[ $(cat "$(case_dir "$name")/used" 2>/dev/null) == "-c|echo launched|" ]] ||
  fail "the interpreter named by COMSPEC did not run the command: '$(cat "$(case_dir "$name")/used" 2>/dev/null)'"
expect_restored "$name"
pass "COMSPEC behind 100 KB of variables is the interpreter used"

e2e_done
