# The PC's own colours on the terminal: the banner's frame, title and text
# read back from tmux as the nearest 256-colour entries (the terminal has
# 256 colours), as their own values with direct colour (COLORTERM), and as
# the terminal's sixteen with --palette=terminal.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# name|environment or option|bright white|blue|light grey
cases=(
  "cube|COLORTERM=|231|19|248"
  "direct|COLORTERM=truecolor|#FFFFFF|#0000AA|#AAAAAA"
  "terminal|--palette=terminal|15|4|7"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setting white blue grey <<<"$entry"
  if [[ $setting == --* ]]; then
    start_case "$name" 80 25 -- "$TARVO" "$setting"
  else
    start_case "$name" 80 25 "$setting" -- "$TARVO"
  fi
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name setting white blue grey <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_banner "$name"
  grid=$(case_dir "$name")/banner.cells
  raw_cells "$name" >"$grid"
  for cell in "1 8" "1 9" "1 73" "3 8" "6 40" "1 10" "1 22"; do
    look=$(look "$grid" $cell)
    [[ $look == "$white $blue -" ]] ||
      fail "$name: banner frame or title cell $cell is '$look', not '$white $blue -'"
  done
  for cell in "2 9" "3 14" "3 40" "5 72"; do
    look=$(look "$grid" $cell)
    [[ $look == "$white $grey -" ]] ||
      fail "$name: banner text cell $cell is '$look', not '$white $grey -'"
  done
  send "$name" Escape
  wait_for_exit "$name" 10
  expect_status "$name" 0
  expect_restored "$name"
  pass "$name: the banner in $white on $blue and $grey"
done

e2e_done
