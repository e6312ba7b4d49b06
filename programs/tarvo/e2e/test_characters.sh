# Typed characters the screen cannot show as themselves: what the entry
# shows is what runs. A character outside code page 437, or one that would
# come back as a look-alike, rings the bell and is not typed; in a locale
# that is not UTF-8, bytes that are not characters of its own set are
# refused the same way, and so is a character of that set that the code
# page has not (¤ in Latin-1). The command gets what was typed in the
# locale's own set: é and Ä as E9h and C4h in Latin-1, where the entry shows
# them as ASCII stand-ins. The cases run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# A Latin-1 locale of the test's own (the locales package's sources).
LOCPATH=$E2E_TMP/locales
mkdir -p "$LOCPATH"
localedef -i en_US -f ISO-8859-1 "$LOCPATH/en_US.ISO-8859-1" ||
  fail "localedef cannot make en_US.ISO-8859-1 (Debian package locales)"

# case name | locale | typed command line (sent in the locale's character
# set when its name gives one) | shown | the bytes the command wrote, in hex,
# when they are not the shown text
cases=(
  "utf8|C.UTF-8|echo aßb€cβdμe→f日g > out|echo aßbcdefg > out|"
  "ascii|C|echo héllo > out|echo hllo > out|"
  "latin1|en_US.ISO-8859-1|echo é¤Ä > out|echo eA > out|e9c40a"
)

# type_in NAME LOCALE TEXT: TEXT as a terminal in LOCALE sends it.
type_in() {
  local charset=${2#*.}
  if [[ $2 != *.* || $charset == UTF-8 ]]; then
    type_text "$1" "$3"
    return
  fi
  local -a bytes
  read -r -a bytes < <(printf '%s' "$3" | iconv -f UTF-8 -t "$charset" | od -An -v -tx1 | tr '\n' ' ')
  e2e_tmux send-keys -t "=$1:" -H "${bytes[@]}"
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name locale _ <<<"$entry"
  start_case "$name" 80 25 "LANG=$locale" "LC_ALL=$locale" "LOCPATH=$LOCPATH" -- "$TARVO"
done

event=$(clock_at "$E2E_EVENT_OFFSET")
for entry in "${cases[@]}"; do
  IFS='|' read -r name locale typed _ _ <<<"$entry"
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
  type_in "$name" "$locale" "$typed"
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name _ typed shown _ <<<"$entry"
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  wait_for_text "$name" "COMMAND: $shown" 10 15
  e2e_tmux pipe-pane -t "=$name:"
  [[ $(tr -cd '\a' <"$dir/output" | wc -c) -ge 1 ]] || fail "$name: no bell for a refused character"
  send "$name" Enter
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name _ typed shown wrote <<<"$entry"
  E2E_LAST_CASE=$name
  dir=$(case_dir "$name")
  wait_for_exit "$name" 40
  expect_status "$name" 0
  if [[ -z $wrote ]]; then
    ran=${shown#echo }
    ran=${ran% > out}
    wrote=$(printf '%s\n' "$ran" | od -An -v -tx1 | tr -d ' \n')
  fi
  got=$(od -An -v -tx1 "$dir/out" 2>/dev/null | tr -d ' \n')
  [[ $got == "$wrote" ]] || fail "$name: the command wrote the bytes '$got', not '$wrote'"
  expect_restored "$name"
  pass "$name: '$typed' shows as '$shown' and writes the bytes $wrote, with the bell"
done
