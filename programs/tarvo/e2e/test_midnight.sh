# "24:00:00" is the last half second before midnight: a run started under
# faketime at 23:59:35 shows that date and time, accepts 24:00:00 and
# launches the command then.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

command -v faketime >/dev/null || { echo "faketime is not installed" >&2; exit 1; }

name=midnight
start_case "$name" 80 25 FAKETIME_DONT_FAKE_MONOTONIC=1 -- \
  faketime -f '@2026-12-20 23:59:35' "$TARVO"
dir=$(case_dir "$name")

to_time_prompt "$name"
[[ $(text_at "$name" 5 58 10) == "12-20-2026" ]] || fail "date '$(text_at "$name" 5 58 10)'"
[[ $(text_at "$name" 5 29 8) == 23:59:[34][0-9] ]] || fail "time '$(text_at "$name" 5 29 8)'"
pass "date and time of the clock shown"

enter_event "$name" "24:00:00" "echo launched > out"
wait_for_text "$name" " Tarvo Will Execute: ECHO LAUNCHED > OUT  At: 24:00:00" 10 18
wait_for_waiting "$name"
[[ $(text_at "$name" 12 31 6) == "23:59:" ]] || fail "clock line not just before midnight"
[[ ! -e $dir/out ]] || fail "the command ran too early"
pass "24:00:00 accepted"

wait_for_exit "$name" 30
expect_status "$name" 0
[[ $(cat "$dir/out" 2>/dev/null) == launched ]] || fail "the command did not run at 24:00:00"
expect_restored "$name"
pass "command launched at 24:00:00"

e2e_done
