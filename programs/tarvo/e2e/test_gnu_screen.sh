# Inside GNU screen, started from a terminal that set COLORTERM=truecolor,
# under a TERM whose entry claims rep (screen.vte): screen passes on neither
# direct colour nor rep, so the banner keeps its colours only in the
# palette the entry names, and the waiting screen is blank but for its
# three lines only when no blank run was left to rep. Skipped where screen
# is not installed.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

if ! command -v screen >/dev/null || ! infocmp screen.vte >/dev/null 2>&1; then
  echo "skipped: GNU screen or its screen.vte entry is not installed"
  exit 0
fi

name=gnu-screen
dir=$(case_dir "$name")
mkdir -p "$dir"
# Tarvo's own status, from inside screen; screen reads no settings file.
inner=$(printf '%q ' "$TARVO")
start_case "$name" 80 25 COLORTERM=truecolor SCREENRC=/dev/null -- \
  screen -c /dev/null -T screen.vte bash -c "$inner; echo \$? >tarvo.status"

wait_for_banner "$name"
grid=$dir/banner.cells
cells "$name" >"$grid"
expect_bright_white_on "$grid" 4 "blue" "banner frame or title" \
  "1 8" "1 9" "1 73" "3 8" "6 40" "1 10" "1 22"
expect_bright_white_on "$grid" 7 "light grey" "banner text" "2 9" "3 14" "5 72"
pass "the banner's colours inside screen"

to_time_prompt "$name"
enter_event "$name" "$(clock_at "$E2E_EVENT_OFFSET")" "echo ran > out"
wait_for_waiting "$name"
for r in $(seq 1 25); do
  ((r >= 11 && r <= 13)) && continue
  [[ -z $(row "$name" "$r" | tr -d ' ') ]] ||
    fail "row $r not blank while waiting: '$(row "$name" "$r")'"
done
pass "the windows' collapse leaves nothing behind inside screen"

wait_for_exit "$name" $((E2E_EVENT_OFFSET + 15))
[[ $(cat "$dir/tarvo.status" 2>/dev/null) == 0 ]] ||
  fail "tarvo ended with '$(cat "$dir/tarvo.status" 2>/dev/null)' inside screen"
[[ $(cat "$dir/out" 2>/dev/null) == ran ]] || fail "the command did not run"
expect_restored "$name"
pass "the command ran inside screen, status 0"

e2e_done
