# A whole run that launches a command: the banner and input window with their
# colours, the entry texts, the confirmation, the status and clock lines, the
# launch through /bin/sh at the entered second, exit status 0 and the
# terminal left as it was found.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

name=launch
start_case "$name" 80 25 -- "$TARVO"
dir=$(case_dir "$name")

# The banner alone: frame and title bright white on blue, text bright white
# on light grey.
wait_for_banner "$name"
grid=$dir/banner.cells
cells "$name" >"$grid"
[[ $(text_at "$name" 1 8 1) == "╔" ]] || fail "banner frame corner"
[[ $(text_at "$name" 6 8 1) == "╚" && $(text_at "$name" 6 73 1) == "╝" ]] || fail "banner bottom frame"
[[ $(text_at "$name" 1 10 26) == "[ Tarvo Active!  Ver 1.0 ]" ]] || fail "banner title"
[[ $(text_at "$name" 3 9 30) == "     Tarvo Timed Event Program" ]] || fail "banner text"
expect_bright_white_on "$grid" 4 "blue" "banner frame or title" \
  "1 8" "1 9" "1 73" "3 8" "3 73" "6 8" "6 40" "6 73" "1 10" "1 22" "1 35"
expect_bright_white_on "$grid" 7 "light grey" "banner text" "2 9" "3 14" "3 40" "5 72"
pass "banner: frame, title, text and colours"

# The input window over the banner, with the time and date and the prompts.
to_time_prompt "$name"
grid=$dir/input.cells
cells "$name" >"$grid"
[[ $(text_at "$name" 3 6 1) == "╒" && $(text_at "$name" 3 73 1) == "╕" ]] || fail "input frame top"
[[ $(text_at "$name" 16 6 1) == "╘" && $(text_at "$name" 10 73 1) == "│" ]] || fail "input frame sides"
[[ $(text_at "$name" 3 8 36) == "[ Your Time And Event Input Window ]" ]] || fail "input title"
expect_bright_white_on "$grid" 1 "red" "input frame or title" \
  "3 6" "3 7" "3 8" "3 25" "3 43" "3 73" "9 6" "9 73" "16 6" "16 73"
[[ $(text_at "$name" 5 13 15) == "Current Time Is" ]] || fail "time label"
[[ $(text_at "$name" 5 45 12) == "And Today Is" ]] || fail "date label"
[[ $(text_at "$name" 5 29 8) =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] || fail "time at row 5"
[[ $(text_at "$name" 5 58 10) =~ ^[01][0-9]-[0-3][0-9]-20[0-9][0-9]$ ]] || fail "date at row 5"
[[ $(text_at "$name" 8 9 45) == "Please Enter The Time For This Event To Start" ]] || fail "time request"
# Only the banner's top frame row and first view row stay visible.
[[ $(text_at "$name" 1 10 26) == "[ Tarvo Active!  Ver 1.0 ]" ]] || fail "banner title hidden"
expect_bright_white_on "$grid" 1 "red" "input window" "5 29" "9 9" "9 40" "12 20"
pass "input window: frame, title, labels, time, date and colours"

event=$(clock_at "$E2E_EVENT_OFFSET")
enter_event "$name" "$event" "echo launched > out"
[[ $(text_at "$name" 9 41 8) == "$event" ]] || fail "time entry echoed at column 41"
[[ $(text_at "$name" 13 9 47) == "Peformed At $event Just As You Would From Dos" ]] ||
  fail "command request names the time"
expected=" Tarvo Will Execute: ECHO LAUNCHED > OUT  At: $event "
wait_for_text "$name" "${expected% }" 10 18
[[ $(text_at "$name" 18 8 ${#expected}) == "$expected" ]] || fail "confirmation not at column 8"
look=$(look <(cells "$name") 18 10)
is_bright_white "$look" && [[ $(background_of "$look") == 7 ]] ||
  fail "confirmation is '$look', not bright white on light grey"
pass "entries and confirmation"

wait_for_waiting "$name"
[[ $(row "$name" 11) =~ ^\ Tarvo\ Started\ This\ Event\ At:\ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] ||
  fail "start line on row 11"
[[ $(row "$name" 13) == " Tarvo Executing: ECHO LAUNCHED > OUT  At: $event" ]] ||
  fail "executing line on row 13"
for r in 1 3 5 10 14 18 24; do
  [[ -z $(row "$name" "$r" | tr -d ' ') ]] || fail "row $r not blank while waiting"
done
grid=$dir/wait.cells
cells "$name" >"$grid"
black() { [[ $1 == 0 || $1 == d ]]; }
look=$(look "$grid" 11 3)
[[ ${look%% *} == 2 && $look == *k* ]] && black "$(background_of "$look")" ||
  fail "start line is '$look', not blinking green on black"
look=$(look "$grid" 13 3)
[[ ${look%% *} == 1 && $look == *k* ]] && black "$(background_of "$look")" ||
  fail "executing line is '$look', not blinking red on black"
look=$(look "$grid" 12 3)
[[ ${look%% *} == 5 && $look != *k* ]] && black "$(background_of "$look")" ||
  fail "clock line is '$look', not magenta on black"
[[ $(e2e_tmux display-message -p -t "=$name:" '#{cursor_flag}') == 0 ]] ||
  fail "cursor shown while waiting"
pass "status lines, clock line and colours while waiting"

# The clock line is redrawn about once a second.
clock=$(text_at "$name" 12 31 8)
[[ $clock =~ ^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] || fail "clock line time '$clock'"
deadline=$((SECONDS + 4))
while [[ $(text_at "$name" 12 31 8) == "$clock" ]]; do
  ((SECONDS < deadline)) || fail "clock line not redrawn"
  sleep "$E2E_POLL"
done
[[ $(row "$name" 12) =~ ^\ Computer\'s\ Current\ Time\ Now:\ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] ||
  fail "clock line text"
[[ ! -e $dir/out ]] || fail "command ran before its time"
pass "clock line redrawn"

wait_for_exit "$name" $((E2E_EVENT_OFFSET + 15))
expect_status "$name" 0
[[ $(cat "$dir/out" 2>/dev/null) == launched ]] || fail "the command did not write its file"
expect_restored "$name"
pass "command launched as typed, status 0, terminal restored"

e2e_done
