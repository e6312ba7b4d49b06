#!/usr/bin/env bash
# check_map.sh on small maps over a small tree: a sound map passes, and each
# kind of slip fails with its name in the message.
# Usage: check_map_test.sh CHECK_MAP_SH
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/lib"
cat >"$tmp/lib/a.cpp" <<'CPP'
void Parser::feed(int byte) {
  helper();
}
static int helper() { return 0; }
void declaredOnly();
CPP

status=0
# name | route text | expected: ok, or a piece of the failure message
cases=(
  "sound|1. \`lib/a.cpp\` \`Parser::feed()\` → \`helper()\`|ok"
  "misspelt function|1. \`lib/a.cpp\` \`helpr()\`|helpr() is not defined in lib/a.cpp"
  "called, not defined|2. \`lib/a.cpp\` \`Parser::feed()\` calls \`declaredOnly()\`|declaredOnly() is not defined"
  "unqualified method|1. \`lib/a.cpp\` \`feed()\`|feed() is not defined"
  "missing file|1. \`lib/b.cpp\` \`helper()\`|no file or folder lib/b.cpp"
  "function without a file|1. the start, \`helper()\`|helper() has no file before it"
  "missing file outside a route||no file or folder lib/gone/"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name route expected <<<"$entry"
  {
    echo "# A map"
    echo "The library is \`lib/\`."
    [[ $name == "missing file outside a route" ]] && echo "Once it had \`lib/gone/\`."
    echo "## Route (a): one"
    [[ -n $route ]] && echo "$route"
    echo "## Names"
    echo "Not a route: \`elsewhere()\` is not looked for."
  } >"$tmp/map.md"
  if output=$(bash "$check" "$tmp" "$tmp/map.md" 2>&1); then result=ok; else result=$output; fi
  if [[ $expected == ok && $result == ok ]] || [[ $expected != ok && $result == *"$expected"* ]]; then
    echo "ok: $name"
  else
    echo "FAIL: $name: expected \"$expected\", got: $output"
    status=1
  fi
done
exit "$status"
