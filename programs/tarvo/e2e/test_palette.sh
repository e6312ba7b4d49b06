# The PC's own colours on the terminal: the banner's frame, title and text
# read back from tmux as the nearest 256-colour entries (the terminal has
# 256 colours), as their own values with direct colour (COLORTERM), and as
# the terminal's sixteen with --palette=terminal. NO_COLOR, when set and not
# empty, draws it as a monochrome adapter does (bright text, the terminal's
# own colours); an empty one counts as unset.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# name|environment or option|frame and title (fg bg flags)|text
cases=(
  "cube|COLORTERM=|231 19 -|231 248 -"
  "direct|COLORTERM=truecolor|#FFFFFF #0000AA -|#FFFFFF #AAAAAA -"
  "terminal|--palette=terminal|15 4 -|15 7 -"
  "no-color|NO_COLOR=1 COLORTERM=truecolor|d d b|d d b"
  "no-color-empty|NO_COLOR= COLORTERM=|231 19 -|231 248 -"
)
# One case at a time, the banner is read and Esc sent well inside its
# five-second pause, however loaded the machine; the next case starts while
# this one ends.
for entry in "${cases[@]}"; do
  IFS='|' read -r name setting _ <<<"$entry"
  if [[ $setting == --* ]]; then
    start_case "$name" 80 25 -- "$TARVO" "$setting"
  else
    read -r -a settings <<<"$setting"
    start_case "$name" 80 25 "${settings[@]}" -- "$TARVO"
  fi
  wait_for_banner "$name"
  raw_cells "$name" >"$(case_dir "$name")/banner.cells"
  send "$name" Escape
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name setting frame text <<<"$entry"
  E2E_LAST_CASE=$name
  grid=$(case_dir "$name")/banner.cells
  for cell in "1 8" "1 9" "1 73" "3 8" "6 40" "1 10" "1 22"; do
    look=$(look "$grid" $cell)
    [[ $look == "$frame" ]] ||
      fail "$name: banner frame or title cell $cell is '$look', not '$frame'"
  done
  for cell in "2 9" "3 14" "3 40" "5 72"; do
    look=$(look "$grid" $cell)
    [[ $look == "$text" ]] ||
      fail "$name: banner text cell $cell is '$look', not '$text'"
  done
  wait_for_exit "$name" 10
  expect_status "$name" 0
  expect_restored "$name"
  pass "$name: the banner's frame in '$frame', its text in '$text'"
done

e2e_done
