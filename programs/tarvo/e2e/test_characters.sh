# Typed characters the screen cannot show as themselves: what the entry
# shows is what runs. A character outside code page 437, or one that would
# come back as a look-alike, rings the bell and is not typed; in a locale
# that is not UTF-8, bytes that are not characters of its own set are
# refused the same way. The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# case name | locale | typed command line | shown and run
cases=(
  "utf8|C.UTF-8|echo aßb€cβdμe→f日g > out|echo aßbcdefg > out"
  "ascii|C|echo héllo > out|echo hllo > out"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name locale _ _ <<<"$entry"
  start_case "$name" 80 25 "LANG=$locale" "LC_ALL=$locale" -- "$TARVO"
done

event=$(clock_at "$E2E_EVENT_OFFSET")
for entry in "${cases[@]}"; do
  IFS='|' read -r name _ typed _ <<<"$entry"
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  # The banner's top right corner: a box glyph, or its ASCII stand-in.
  wait_for_text "$name" "Tarvo Active!" 10 1
  deadline=$((SECONDS + 10))
  until [[ $(text_at "$name" 1 73 1) == [╗+] ]]; do
    ((SECONDS < deadline)) || fail "$name: the banner has not opened"
    sleep "$E2E_POLL"
  done
  send "$name" Space
  wait_for_text "$name" "Using The HH:MM:SS Time Format: " 10 9
  type_text "$name" "$event"
  send "$name" Enter
  wait_for_text "$name" "COMMAND: " 10 15
  e2e_tmux pipe-pane -o -t "=$name:" "cat >>'$dir/output'"
  type_text "$name" "$typed"
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name _ typed shown <<<"$entry"
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  wait_for_text "$name" "COMMAND: $shown" 10 15
  e2e_tmux pipe-pane -t "=$name:"
  [[ $(tr -cd '\a' <"$dir/output" | wc -c) -ge 1 ]] || fail "$name: no bell for a refused character"
  send "$name" Enter
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name _ typed shown <<<"$entry"
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  wait_for_exit "$name" 40
  expect_status "$name" 0
  ran=${shown#echo }
  ran=${ran% > out}
  [[ -f $dir/out && $(cat "$dir/out") == "$ran" ]] ||
    fail "$name: the command wrote '$(cat "$dir/out" 2>/dev/null)', not '$ran'"
  expect_restored "$name"
  pass "$name: '$typed' shows and runs as '$shown', with the bell"
done
