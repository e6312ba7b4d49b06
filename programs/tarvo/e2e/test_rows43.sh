# The "/43" switch. On a terminal of 43 rows it sets the 43-row mode: the
# screen is cleared at the start, the text area that scrolls is rows 1-42 and
# row 43 stays out of it, and the end puts the start-up mode back, which
# clears the screen but for the rows above the cursor: the message that
# tells why the program ended stays readable. On 25 rows, and on 24, it is
# ignored, and without it a 43-row terminal keeps its rows 26-43 untouched. The cases run
# side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Fills every row of the pane with "filler NN", puts the cursor home and
# runs the program with the arguments given.
filled='printf "filler 01"; for i in $(seq 2 $(tput lines)); do printf "\nfiller %02d" $i; done
printf "\e[H"; exec "$0" "$@"'

# case name | pane rows | argument | rows of the text area
cases=(
  "tall-switch|43|/43|42"
  "tall-no-switch|43||24"
  "short-switch|25|/43|24"
  "rows24|24||24"
  "rows24-switch|24|/43|24"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name rows arg _ <<<"$entry"
  start_case "$name" 80 "$rows" -- bash -c "$filled" "$TARVO" ${arg:+"$arg"}
  e2e_tmux pipe-pane -o -t "=$name:" "cat >>$(printf %q "$(case_dir "$name")/output")"
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name rows arg area <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_banner "$name"
  for ((r = 26; r <= rows; r++)); do
    line=$(row "$name" "$r")
    if ((area == 42)); then
      [[ -z $line ]] || fail "row $r not cleared by the 43-row mode: '$line'"
    else
      [[ $line == "$(printf 'filler %02d' "$r")" ]] || fail "row $r touched: '$line'"
    fi
  done
  to_time_prompt "$name"
  # Each refused entry ("Redo from start") moves the prompt down three rows;
  # twelve of them reach the bottom of the text area, where it scrolls.
  for ((i = 1; i <= 12; i++)); do
    type_text "$name" "1,$i"
    send "$name" Enter
  done
  wait_for_text "$name" "Using The HH:MM:SS Time Format: 1,12" 10 $((area - 3))
  [[ $(row "$name" "$area") == "Using The HH:MM:SS Time Format:" ]] ||
    fail "no new prompt on row $area"
  [[ $(row "$name" $((area - 1))) == "Redo from start" ]] ||
    fail "no 'Redo from start' above the prompt on row $area"
  grid=$(case_dir "$name")/cells
  cells "$name" >"$grid"
  for c in 1 40 80; do
    [[ $(background_of "$(look "$grid" "$area" "$c")") == 1 ]] ||
      fail "scrolled row $area not red at column $c"
    [[ $(background_of "$(look "$grid" $((area + 1)) "$c")") != 1 ]] ||
      fail "row $((area + 1)), outside the text area, turned red"
  done
  line=$(row "$name" $((area + 1)))
  [[ -z $line ]] || fail "row $((area + 1)), the last screen row, shows '$line'"
  pass "$name: the text area is rows 1-$area"

  type_text "$name" "25:00:00"
  send "$name" Enter
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name rows arg area <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_exit "$name" 10
  expect_status "$name" 0
  message="You Have Entered An Incorrect Time!"
  if ((area == 42)); then
    # Putting the start-up mode back clears the screen, and the message
    # comes back on its red row 1.
    [[ $(row "$name" 1) == "$message" ]] || fail "no message on row 1 after the switch back: '$(row "$name" 1)'"
    grid=$(case_dir "$name")/cells
    cells "$name" >"$grid"
    [[ $(background_of "$(look "$grid" 1 80)") == 1 ]] || fail "row 1 not red after the switch back"
    for ((r = 2; r <= rows; r++)); do
      [[ -z $(row "$name" "$r" | tr -d ' ') ]] || fail "row $r not cleared by the switch back: '$(row "$name" "$r")'"
    done
    [[ $(background_of "$(look "$grid" 2 1)") != 1 ]] || fail "row 2 red after the switch back"
  else
    grep -q -F "$message" "$(case_dir "$name")/output" || fail "the message never reached the terminal"
    [[ $(row "$name" 1) == "$message" ]] || fail "no message on row 1"
    grid=$(case_dir "$name")/cells
    cells "$name" >"$grid"
    for r in 2 24; do
      [[ $(background_of "$(look "$grid" "$r" 80)") == 1 ]] || fail "row $r not red"
    done
    [[ $(background_of "$(look "$grid" 25 1)") != 1 ]] || fail "row 25 turned red"
    ((rows == 43)) && { [[ $(row "$name" 43) == "filler 43" ]] || fail "row 43 touched"; }
  fi
  expect_restored "$name"
  pass "$name: invalid time; ends as it should"
done

e2e_done
