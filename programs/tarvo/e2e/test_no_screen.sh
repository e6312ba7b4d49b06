# Runs that never draw: a terminal smaller than 80 x 24 and no terminal at
# all get a message on stderr and exit status 1; --help and --version print
# and exit 0 without touching the screen or the terminal modes.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# case name | columns | rows
small=("narrow-short|70|20" "short|80|23" "narrow|79|25")
for entry in "${small[@]}"; do
  IFS='|' read -r name cols rows <<<"$entry"
  start_case "$name" "$cols" "$rows" -- "$TARVO"
done
for entry in "${small[@]}"; do
  IFS='|' read -r name cols rows <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_exit "$name" 10
  expect_status "$name" 1
  [[ -s $(case_dir "$name")/stderr ]] || fail "no message on stderr"
  blank_screen "$name" || fail "something was drawn"
  expect_restored "$name"
  pass "${cols}x${rows} terminal: $(head -1 "$(case_dir "$name")/stderr")"
done
E2E_LAST_CASE=""

# A terminal type that terminfo does not know, one whose entry is there but
# cannot be read (cut short, empty; in a folder named for the first letter
# or for its hex code), and one that is read but names no particular
# terminal (generic, hardcopy), each get their own message.
terminfo=$E2E_TMP/terminfo
mkdir -p "$terminfo/t" "$terminfo/74"
head -c 100 "$(infocmp -D | while read -r d; do [[ -f $d/x/xterm ]] && echo "$d/x/xterm" && break; done)" \
  >"$terminfo/t/tarvo-cut" || fail "no xterm entry to cut short"
: >"$terminfo/t/tarvo-empty"
head -c 40 "$terminfo/t/tarvo-cut" >"$terminfo/74/tarvo-hex"
printf '%s\n' 'tarvo-generic|a generic type,' '	gn, cols#80, lines#25,' \
  'tarvo-paper|a hardcopy terminal,' '	hc, cols#80,' >"$terminfo/types.src"
tic -o "$terminfo" "$terminfo/types.src" || fail "tic cannot compile the test's entries"
# case name | TERM | the message says
types=(
  "unknown-type|tarvo-nosuch|\"tarvo-nosuch\" is not in the terminfo database"
  "cut-entry|tarvo-cut|entry for \"tarvo-cut\" ($terminfo/t/tarvo-cut) cannot be read"
  "empty-entry|tarvo-empty|entry for \"tarvo-empty\" ($terminfo/t/tarvo-empty) cannot be read"
  "hex-entry|tarvo-hex|entry for \"tarvo-hex\" ($terminfo/74/tarvo-hex) cannot be read"
  "generic-type|tarvo-generic|\"tarvo-generic\" is a generic or hardcopy type in terminfo"
  "hardcopy-type|tarvo-paper|\"tarvo-paper\" is a generic or hardcopy type in terminfo"
)
for entry in "${types[@]}"; do
  IFS='|' read -r name term _ <<<"$entry"
  start_case "$name" 80 25 "TERM=$term" "TERMINFO=$terminfo" -- "$TARVO"
done
for entry in "${types[@]}"; do
  IFS='|' read -r name term says <<<"$entry"
  E2E_LAST_CASE=$name
  wait_for_exit "$name" 10
  expect_status "$name" 1
  message=$(head -1 "$(case_dir "$name")/stderr")
  [[ $message == *"$says"* ]] || fail "TERM=$term: the message is '$message', not one that says '$says'"
  blank_screen "$name" || fail "something was drawn"
  expect_restored "$name"
  pass "TERM=$term: $message"
done
E2E_LAST_CASE=""

# No terminal at all: a new session without a controlling terminal, standard
# input and output not terminals.
out=$E2E_TMP/notty
mkdir -p "$out"
for how in null pipe; do
  if [[ $how == null ]]; then
    timeout 10 setsid -w "$TARVO" </dev/null >"$out/$how.out" 2>"$out/$how.err"
    status=$?
  else
    echo x | timeout 10 setsid -w "$TARVO" 2>"$out/$how.err" | cat >"$out/$how.out"
    status=${PIPESTATUS[1]}
  fi
  [[ $status == 1 ]] || fail "no terminal ($how): status $status, expected 1"
  [[ -s $out/$how.err ]] || fail "no terminal ($how): no message on stderr"
  [[ ! -s $out/$how.out ]] || fail "no terminal ($how): something written to stdout"
  pass "no terminal ($how): $(head -1 "$out/$how.err")"
done

# --help and --version, with no terminal and in a pane that already shows a
# line of text.
for option in --help --version; do
  timeout 10 setsid -w "$TARVO" "$option" </dev/null >"$out/$option.out" 2>"$out/$option.err" ||
    fail "$option without a terminal: status $?"
  [[ -s $out/$option.out ]] || fail "$option printed nothing"
  ! grep -q $'\e' "$out/$option.out" || fail "$option wrote escape sequences"
done
version=$(cmake -P "$(dirname "$0")/../../../cmake/TarvoVersion.cmake")
[[ $(cat "$out/--version.out") == "tarvo $version" ]] ||
  fail "--version does not print \"tarvo $version\", the project's version"
grep -qi 'usage' "$out/--help.out" || fail "--help shows no usage"
grep -q '/43' "$out/--help.out" || fail "--help does not mention /43"
grep -q -F -- '--palette=terminal' "$out/--help.out" || fail "--help does not mention --palette=terminal"
pass "--help and --version without a terminal"

for option in --help --version; do
  name=option${option}
  start_case "$name" 80 25 -- bash -c 'echo "text before"; exec "$0" "$@"' "$TARVO" "$option"
  wait_for_exit "$name" 10
  expect_status "$name" 0
  [[ $(row "$name" 1) == "text before" ]] || fail "$option cleared the screen"
  first=$(head -1 "$out/$option.out")
  [[ $(row "$name" 2) == "$first" ]] || fail "$option output does not follow the text"
  expect_restored "$name"
  pass "$option in a terminal: printed below, screen and modes untouched"
done

e2e_done
