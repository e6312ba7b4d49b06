# COMSPEC naming an interpreter that cannot run: at the event time the
# program reports "Illegal function call in module TARVO ...", then "Hit any
# key to return to system", waits for a key and ends with status 0. Nothing
# is launched. The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

work=$E2E_TMP/interpreters
mkdir -p "$work/a-directory"
printf '#!/bin/sh\necho launched > out\n' >"$work/not-executable"
chmod 644 "$work/not-executable"

# case name | COMSPEC
cases=(
  "missing|$work/no-such-file"
  "directory|$work/a-directory"
  "not-executable|$work/not-executable"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name comspec <<<"$entry"
  start_case "$name" 80 25 "COMSPEC=$comspec" -- "$TARVO"
done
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

e2e_done
