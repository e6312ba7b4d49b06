# Start times outside "00:00:00" to "24:00:00": the text area turns red with
# the message at row 1, the last row keeps what it showed, and the program
# ends with status 0, the terminal restored. The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# case name | entry | message on row 1
cases=(
  "late|25:00:00|You Have Entered An Incorrect Time!"
  "past-midnight|24:00:01|You Have Entered An Incorrect Time!"
  "letter|x|You Have Entered An Incorrect Time!"
  "minus|-1|You Have Entered An Incorrect Time"
  "empty||You Have Entered An Incorrect Time"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name _ _ <<<"$entry"
  start_case "$name" 80 25 -- "$TARVO"
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name time _ <<<"$entry"
  E2E_LAST_CASE=$name
  to_time_prompt "$name"
  [[ -n $time ]] && type_text "$name" "$time"
  send "$name" Enter
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name time message <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_exit "$name" 10
  expect_status "$name" 0
  [[ $(row "$name" 1) == "$message" ]] || fail "'$time' gives '$(row "$name" 1)', not '$message'"
  for r in $(seq 2 24); do
    [[ -z $(row "$name" "$r" | tr -d ' ') ]] || fail "row $r not cleared"
  done
  grid=$(case_dir "$name")/cells
  cells "$name" >"$grid"
  for r in 1 2 12 24; do
    for c in 1 40 80; do
      (( r == 1 && c == 1 )) && continue
      [[ $(background_of "$(look "$grid" $r $c)") == 1 ]] ||
        fail "cell $r,$c is '$(look "$grid" $r $c)', not red"
    done
  done
  look=$(look "$grid" 1 1)
  is_bright_white "$look" && [[ $(background_of "$look") == 1 ]] ||
    fail "message is '$look', not bright white on red"
  for c in 1 40 80; do
    [[ $(background_of "$(look "$grid" 25 $c)") != 1 ]] || fail "row 25 turned red at column $c"
  done
  expect_restored "$name"
  pass "'$time': $message"
done

e2e_done
