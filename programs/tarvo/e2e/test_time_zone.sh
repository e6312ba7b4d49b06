# The clock is the local time of day: a change of the time zone's file
# during the wait is followed within a second or two, by the clock line and
# by the launch. TZ names a file of the case's own, which is replaced by
# another zone's (a new file moved over it) or written over in place.
# The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

zones=/usr/share/zoneinfo
[[ -e $zones/Etc/UTC && -e $zones/Etc/GMT-5 && -e $zones/Etc/GMT+3 ]] ||
  { echo "the zoneinfo files Etc/UTC, Etc/GMT-5 and Etc/GMT+3 are needed" >&2; exit 1; }

# case name, the zone it changes to, and how the file changes.
cases=("replaced Etc/GMT-5 mv" "written-over Etc/GMT+3 cat")
for entry in "${cases[@]}"; do
  read -r name _ _ <<<"$entry"
  dir=$(case_dir "$name")
  mkdir -p "$dir"
  cp "$zones/Etc/UTC" "$dir/zone"
  start_case "$name" 80 25 "TZ=:$dir/zone" -- "$TARVO"
done

# The event is set in the new zone's time: only a program that follows the
# change runs the command today.
for entry in "${cases[@]}"; do
  read -r name zone _ <<<"$entry"
  E2E_LAST_CASE=$name
  to_time_prompt "$name"
  # The clock shows the time rounded to the second: up to half a second
  # ahead of the real one.
  shown=$(text_at "$name" 5 29 5)
  [[ $shown == "$(TZ=UTC date -d '+0.5 seconds' +%H:%M)" || $shown == "$(TZ=UTC date -d -5sec +%H:%M)" ]] ||
    fail "$name: the time shown ($shown) is not the zone file's (UTC)"
  enter_event "$name" "$(TZ=$zone date -d "+$((E2E_EVENT_OFFSET + 4)) seconds" +%H:%M:%S)" "echo ran >out"
done

for entry in "${cases[@]}"; do
  read -r name zone how <<<"$entry"
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  wait_for_waiting "$name"
  if [[ $how == mv ]]; then
    cp "$zones/$zone" "$dir/zone.new" && mv "$dir/zone.new" "$dir/zone"
  else
    cat "$zones/$zone" >"$dir/zone"
  fi
  # Within a second for the change, one for the clock line's next redraw;
  # the rest is margin for a loaded machine. The clock line may be half a
  # second ahead of the real time.
  deadline=$((SECONDS + 10))
  until [[ $(text_at "$name" 12 31 5) == "$(TZ=$zone date -d '+0.5 seconds' +%H:%M)" ]]; do
    ((SECONDS >= deadline)) && fail "$name: the clock line shows '$(text_at "$name" 12 31 8)', not $zone's time"
    sleep "$E2E_POLL"
  done
  pass "$name: the clock line follows the zone file ($how)"
done

for entry in "${cases[@]}"; do
  read -r name _ _ <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_exit "$name" 20
  expect_status "$name" 0
  [[ $(cat "$(case_dir "$name")/out" 2>/dev/null) == ran ]] || fail "$name: the command did not run"
  expect_restored "$name"
  pass "$name: the command ran at the new zone's second"
done

e2e_done
