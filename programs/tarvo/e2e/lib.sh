# Shared helpers of the end-to-end tests: each test script sources this file,
# calls e2e_init with the tarvo binary, and drives the real program in panes of
# a private tmux server.
#
# A case is one pane (one tmux session named after the case) running tarvo
# through a small wrapper that records `stty -g` before and after the run and
# the exit status into the case's folder, then waits for the test to release
# it and prints a marker line, so that the test can check what colours the
# terminal was left in. Everything is polled with a timeout; a failure prints
# the pane of the case and keeps every case's folder, with each pane's
# screen at that moment (screen.at-failure).

set -u

E2E_POLL=0.1        # seconds between two looks at a pane
E2E_TIMEOUT=15      # default seconds to wait for a text or an exit
E2E_MARKER="e2e-marker-after-exit"

e2e_init() {
  TARVO=${1:?usage: test script path/to/tarvo}
  if [[ ! -x $TARVO ]]; then
    echo "not executable: $TARVO" >&2
    exit 1
  fi
  TARVO=$(readlink -f "$TARVO")
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  unset TMUX TMUX_PANE COMSPEC NO_COLOR
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-e2e.XXXXXX")
  E2E_SOCKET="tarvo-e2e-$$"
  E2E_LAST_CASE=""
  E2E_PASSED=0
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM HUP

  # A 256-colour terminal with bright colours, as a modern terminal is.
  local term=screen
  if infocmp tmux-256color >/dev/null 2>&1; then term=tmux-256color
  elif infocmp screen-256color >/dev/null 2>&1; then term=screen-256color
  fi
  # The first session only holds the server while the options are set, so
  # that every case's pane gets exactly the size asked for (no status line).
  e2e_tmux new-session -d -s e2e-base -x 80 -y 25 "exec sleep 100000" \; \
    set-option -g status off \; \
    set-option -g default-terminal "$term" \; \
    set-option -g history-limit 0 \; \
    set-option -g escape-time 0 || { echo "tmux does not start" >&2; exit 1; }

  # The wrapper that runs inside each pane: $1 is the case folder, the rest
  # the command.
  cat >"$E2E_TMP/wrapper.sh" <<'EOF'
dir=$1; shift
stty -g >"$dir/stty.before"
"$@" 2>"$dir/stderr"
echo $? >"$dir/status.tmp"
stty -g >"$dir/stty.after"
mv "$dir/status.tmp" "$dir/status"
while [[ ! -e $dir/release ]]; do sleep 0.05; done
printf '%s\n' "$MARKER"
touch "$dir/marker"
exec sleep 100000
EOF

  # Turns `capture-pane -p -e -N` output into one line per cell:
  # "row col fg bg flags char" (1-based row and column; fg and bg are colour
  # numbers 0-255, #RRGGBB or d for the terminal default; flags from b bold,
  # k blink, r reverse, u underline, or -). SGR state runs on across lines,
  # as tmux writes it. A PC colour drawn as its 256-colour entry or its own
  # value reads as the ANSI number of that colour (the PC's light grey, 248
  # or #AAAAAA, as 7), so that a check holds in every palette; with
  # CELLS_RAW set the colours are left as they came.
  cat >"$E2E_TMP/cells.pl" <<'EOF'
use strict; use warnings;
binmode(STDIN, ':encoding(UTF-8)'); binmode(STDOUT, ':encoding(UTF-8)');
my $raw = $ENV{CELLS_RAW};
my @pc_entry = (16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231);
my @pc_rgb = map { "#$_" } qw(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
                              555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF);
my @ansi_of_pc = (0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15);
my %as_ansi;
for my $pc (0 .. 15) {
  $as_ansi{$pc_entry[$pc]} = $ansi_of_pc[$pc];
  $as_ansi{$pc_rgb[$pc]} = $ansi_of_pc[$pc];
}
sub shown { my $v = shift; return $raw || !exists $as_ansi{$v} ? $v : $as_ansi{$v}; }
my ($fg, $bg, %f) = ('d', 'd');
my $row = 0;
while (my $line = <STDIN>) {
  chomp $line; $row++;
  my $col = 0;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;:]*)m//) {
      my @p = split /;/, ($1 eq '' ? '0' : $1);
      while (@p) {
        my $c = shift @p; $c =~ s/:.*//; $c = 0 if $c eq '';
        if ($c == 0) { ($fg, $bg, %f) = ('d', 'd'); }
        elsif ($c == 1) { $f{b} = 1 } elsif ($c == 4) { $f{u} = 1 }
        elsif ($c == 5 || $c == 6) { $f{k} = 1 } elsif ($c == 7) { $f{r} = 1 }
        elsif ($c == 22) { delete $f{b} } elsif ($c == 24) { delete $f{u} }
        elsif ($c == 25) { delete $f{k} } elsif ($c == 27) { delete $f{r} }
        elsif ($c >= 30 && $c <= 37) { $fg = $c - 30 } elsif ($c == 39) { $fg = 'd' }
        elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 } elsif ($c == 49) { $bg = 'd' }
        elsif ($c >= 90 && $c <= 97) { $fg = $c - 82 }
        elsif ($c >= 100 && $c <= 107) { $bg = $c - 92 }
        elsif ($c == 38 || $c == 48) {
          my $m = shift(@p) // 0; my $v = 'd';
          if ($m == 5) { $v = shift(@p) // 0 }
          elsif ($m == 2) { $v = sprintf('#%02X%02X%02X', map { $_ // 0 } splice(@p, 0, 3)) }
          if ($c == 38) { $fg = shown($v) } else { $bg = shown($v) }
        }
      }
      next;
    }
    if ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) { next }
    my $ch = substr($line, 0, 1, '');
    $col++;
    my $flags = join('', sort keys %f) || '-';
    print "$row $col $fg $bg $flags $ch\n";
  }
}
EOF
}

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# A failed test keeps its cases' folders (status, stderr, stty.*, screen.*)
# for a look afterwards; a passed one removes them.
e2e_cleanup() {
  local rc=$?
  e2e_tmux kill-server >/dev/null 2>&1
  [[ -n ${E2E_TMP:-} && -d $E2E_TMP ]] || return
  if ((rc != 0)); then echo "--- the cases' folders are kept in $E2E_TMP" >&2
  else rm -rf "$E2E_TMP"; fi
}

# fail MESSAGE: ends the test, showing the pane of the last case.
fail() {
  echo "FAIL: $*" >&2
  local name
  for name in $(e2e_tmux list-sessions -F '#{session_name}' 2>/dev/null); do
    [[ -d $E2E_TMP/$name ]] && screen "$name" >"$E2E_TMP/$name/screen.at-failure"
  done
  if [[ -n $E2E_LAST_CASE ]]; then
    echo "--- pane of case '$E2E_LAST_CASE':" >&2
    e2e_tmux capture-pane -p -t "=$E2E_LAST_CASE:" 2>/dev/null | cat -n >&2
    local dir=$E2E_TMP/$E2E_LAST_CASE
    [[ -s $dir/stderr ]] && { echo "--- its stderr:" >&2; cat "$dir/stderr" >&2; }
    [[ -e $dir/status ]] && echo "--- its exit status: $(cat "$dir/status")" >&2
  fi
  exit 1
}

pass() {
  E2E_PASSED=$((E2E_PASSED + 1))
  echo "ok: $*"
}

# case_dir NAME: the folder of a case (files status, stderr, stty.*, out...).
case_dir() { echo "$E2E_TMP/$1"; }

# start_case NAME COLS ROWS [VAR=value ...] -- COMMAND [ARG ...]
# Starts COMMAND (normally "$TARVO" ...) in a new COLS x ROWS pane, with the
# environment variables given (COMSPEC and NO_COLOR are unset otherwise).
start_case() {
  local name=$1 cols=$2 rows=$3
  shift 3
  local -a env=()
  while (($#)) && [[ $1 != -- ]]; do env+=("$1"); shift; done
  [[ ${1:-} == -- ]] && shift
  local dir=$E2E_TMP/$name
  mkdir -p "$dir"
  local cmd
  cmd=$(printf '%q ' env -u COMSPEC -u NO_COLOR "MARKER=$E2E_MARKER" "${env[@]}" \
        bash "$E2E_TMP/wrapper.sh" "$dir" "$@")
  E2E_LAST_CASE=$name
  e2e_tmux new-session -d -s "$name" -x "$cols" -y "$rows" -c "$dir" "$cmd" ||
    fail "cannot start the pane of $name"
  local size
  size=$(e2e_tmux display-message -p -t "=$name:" '#{pane_width}x#{pane_height}')
  [[ $size == "${cols}x${rows}" ]] || fail "pane of $name is $size, not ${cols}x${rows}"
}

# screen NAME: the pane's text, one line per row.
screen() { e2e_tmux capture-pane -p -t "=$1:"; }

# row NAME N: the text of row N (1-based), trailing blanks dropped.
row() { screen "$1" | sed -n "${2}p"; }

# cells NAME > FILE: the pane's cells with their colours (see cells.pl).
cells() { e2e_tmux capture-pane -p -e -N -t "=$1:" | perl "$E2E_TMP/cells.pl"; }
# raw_cells NAME > FILE: the same, the colours as the terminal got them.
raw_cells() {
  e2e_tmux capture-pane -p -e -N -t "=$1:" | CELLS_RAW=1 perl "$E2E_TMP/cells.pl"
}

# look FILE ROW COL: "fg bg flags" of one cell of a cells file; a cell that
# tmux never wrote is "d d -".
look() {
  local got
  got=$(awk -v r="$2" -v c="$3" '$1 == r && $2 == c { print $3, $4, $5; exit }' "$1")
  echo "${got:-d d -}"
}

# looks FILE ROW COL1 COL2: the distinct "fg bg flags" over a run of cells.
looks() {
  local c
  for ((c = $3; c <= $4; c++)); do look "$1" "$2" "$c"; done | sort -u
}

# is_bright_white "fg bg flags": the bright white of a PC colour 15, drawn as
# ANSI colour 15 or as bold white.
is_bright_white() {
  local fg=${1%% *} flags=${1##* }
  [[ $fg == 15 || ($fg == 7 && $flags == *b*) ]]
}

# background_of "fg bg flags"
background_of() { local rest=${1#* }; echo "${rest%% *}"; }

# expect_bright_white_on FILE BG COLOUR WHAT "ROW COL"...: each cell is bright
# white on ANSI background BG (named COLOUR in the failure).
expect_bright_white_on() {
  local grid=$1 bg=$2 colour=$3 what=$4 cell look
  shift 4
  for cell in "$@"; do
    look=$(look "$grid" $cell)
    is_bright_white "$look" && [[ $(background_of "$look") == "$bg" ]] ||
      fail "$what cell $cell is '$look', not bright white on $colour"
  done
}

# send NAME KEY...: tmux key names (Enter, Escape, Space, C-c ...).
send() { local name=$1; shift; e2e_tmux send-keys -t "=$name:" "$@"; }
# type_text NAME TEXT: literal text.
type_text() { e2e_tmux send-keys -t "=$1:" -l -- "$2"; }

# wait_for_text NAME TEXT [TIMEOUT] [ROW]: until the pane shows TEXT (fixed
# string), on row ROW when given.
wait_for_text() {
  local name=$1 text=$2 timeout=${3:-$E2E_TIMEOUT} want_row=${4:-}
  local deadline=$((SECONDS + timeout)) shown
  while :; do
    if [[ -n $want_row ]]; then shown=$(row "$name" "$want_row")
    else shown=$(screen "$name"); fi
    [[ $shown == *"$text"* ]] && return 0
    ((SECONDS >= deadline)) && fail "no '$text'${want_row:+ on row $want_row} after ${timeout}s"
    sleep "$E2E_POLL"
  done
}

# wait_for_gone NAME TEXT [TIMEOUT]: until the pane no longer shows TEXT.
wait_for_gone() {
  local name=$1 text=$2 timeout=${3:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while [[ $(screen "$name") == *"$text"* ]]; do
    ((SECONDS >= deadline)) && fail "'$text' still shown after ${timeout}s"
    sleep "$E2E_POLL"
  done
}

# wait_for_exit NAME [TIMEOUT]: until the program in the pane has ended.
wait_for_exit() {
  local name=$1 timeout=${2:-$E2E_TIMEOUT}
  local deadline=$((SECONDS + timeout))
  while [[ ! -e $E2E_TMP/$name/status ]]; do
    ((SECONDS >= deadline)) && fail "$name has not ended after ${timeout}s"
    sleep "$E2E_POLL"
  done
}

# still_running NAME: true while the program has not ended.
still_running() { [[ ! -e $E2E_TMP/$1/status ]]; }

# expect_status NAME CODE
expect_status() {
  local got
  got=$(cat "$E2E_TMP/$1/status")
  [[ $got == "$2" ]] || fail "$1 ended with status $got, expected $2"
}

# expect_restored NAME: after the exit, the terminal is as it was found:
# the same stty settings, the cursor visible, and text printed afterwards in
# the terminal's default colours. The pane's screen is changed by the marker
# line, so check the final screen first.
expect_restored() {
  local name=$1 dir=$E2E_TMP/$1
  cmp -s "$dir/stty.before" "$dir/stty.after" ||
    fail "$name left the terminal modes changed: $(cat "$dir/stty.before") -> $(cat "$dir/stty.after")"
  local flag
  flag=$(e2e_tmux display-message -p -t "=$name:" '#{cursor_flag}')
  [[ $flag == 1 ]] || fail "$name left the cursor hidden"
  touch "$dir/release"
  wait_for_text "$name" "$E2E_MARKER" 5
  local grid line text first attrs
  grid=$(cells "$name")
  line=$(screen "$name" | grep -n -F "$E2E_MARKER" | head -1 | cut -d: -f1)
  text=$(row "$name" "$line")
  text=${text%%"$E2E_MARKER"*}
  first=$((${#text} + 1))
  attrs=$(awk -v r="$line" -v a="$first" -v b="$((first + ${#E2E_MARKER} - 1))" \
          '$1 == r && $2 >= a && $2 <= b { print $3, $4, $5 }' <<<"$grid" | sort -u)
  [[ $attrs == "d d -" ]] || fail "$name left the colours set: text after it shows as '$attrs'"
}

# clock_at OFFSET: the wall-clock time OFFSET seconds from now as HH:MM:SS.
clock_at() { date -d "+$1 seconds" +%H:%M:%S; }

# blank_screen NAME: true when the pane shows nothing but blanks.
blank_screen() { [[ -z $(screen "$1" | tr -d ' \n') ]]; }

# e2e_done: the closing line of a script.
e2e_done() { echo "$E2E_PASSED passed, 0 failed"; }

# text_at NAME ROW COL LEN: LEN characters of row ROW from column COL.
text_at() {
  local line
  line=$(row "$1" "$2")
  line="$line$(printf '%*s' 80 '')"
  echo "${line:$(($3 - 1)):$4}"
}

# banner_shown NAME: the banner's last explode frame is on the screen (only
# the final frame reaches the frame's right corner, column 73).
banner_shown() { [[ $(text_at "$1" 1 73 1) == "╗" ]]; }

# wait_for_banner NAME: until the banner's explode has ended.
wait_for_banner() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until banner_shown "$1"; do
    ((SECONDS >= deadline)) && fail "the banner has not opened"
    sleep 0.05
  done
}

# to_time_prompt NAME: from the start to the time prompt; one key cuts the
# banner's five-second pause short (a key that comes too early only makes
# the pause run its full length).
to_time_prompt() {
  local name=$1
  wait_for_banner "$name"
  send "$name" Space
  wait_for_text "$name" "Using The HH:MM:SS Time Format: " 10 9
}

# enter_event NAME TIME COMMAND: types the time and the command line.
enter_event() {
  local name=$1
  type_text "$name" "$2"
  send "$name" Enter
  wait_for_text "$name" "COMMAND: " 10 15
  type_text "$name" "$3"
  send "$name" Enter
}

# wait_for_waiting NAME: both windows gone, the status lines and the first
# clock line drawn; the wait loop is running.
wait_for_waiting() {
  wait_for_text "$1" " Computer's Current Time Now: " "${2:-20}" 12
}

# program_pid NAME: the pid of the program run by the pane's wrapper.
program_pid() {
  local pane
  pane=$(e2e_tmux display-message -p -t "=$1:" '#{pane_pid}')
  local stat pid ppid
  for stat in /proc/[0-9]*/stat; do
    { read -r pid _ _ ppid _ <"$stat"; } 2>/dev/null || continue
    [[ $ppid == "$pane" ]] && { echo "$pid"; return; }
  done
}

# start_job_shell NAME: a case whose pane runs an interactive bash with job
# control (its prompt "job-shell$ "), as a user's shell starts programs;
# returns once it prompts.
start_job_shell() {
  echo 'PS1="job-shell$ "' >"$E2E_TMP/bashrc"
  start_case "$1" 80 25 -- bash -c 'exec 2>/dev/tty; exec bash --rcfile "$0" -i' "$E2E_TMP/bashrc"
  wait_for_text "$1" 'job-shell$' 10
}

# job_shell_prompted NAME WHAT [TIMEOUT]: until the job shell prompts on a
# line of its own, nothing typed after it; WHAT names the step that failed.
job_shell_prompted() {
  local deadline=$((SECONDS + ${3:-10}))
  until screen "$1" | grep -q -x 'job-shell\$ *'; do
    ((SECONDS >= deadline)) && fail "$2"
    sleep "$E2E_POLL"
  done
}

# wait_for_file PATH WHAT [TIMEOUT]: until PATH exists; WHAT names the step
# that failed.
wait_for_file() {
  local deadline=$((SECONDS + ${3:-10}))
  until [[ -e $1 ]]; do
    ((SECONDS >= deadline)) && fail "$2"
    sleep 0.05
  done
}

# Seconds from typing the start time to the wait loop: pauses of 1, 2, 3
# and 3 s, two collapses and the command entry, about 10 s in all; the rest
# is margin for a loaded machine.
E2E_EVENT_OFFSET=18
