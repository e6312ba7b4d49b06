#!/usr/bin/env bash
# check_map.sh on small maps over a small tree: a sound map passes, and each
# kind of slip fails with its name in the message; then the project's own map
# with a route's count of hops made wrong.
# Usage: check_map_test.sh CHECK_MAP_SH [SOURCE_DIR]
set -euo pipefail
check=$1
source_dir=${2:-}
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
# name | route text | expected: ok, or a piece of the failure message | the
# route's count (1 files, 1 hops unless given; "none" for none)
cases=(
  "sound|1. \`lib/a.cpp\` \`Parser::feed()\` → \`helper()\`|ok"
  "misspelt function|1. \`lib/a.cpp\` \`helpr()\`|helpr() is not defined in lib/a.cpp"
  "called, not defined|2. \`lib/a.cpp\` \`Parser::feed()\` calls \`declaredOnly()\`|declaredOnly() is not defined"
  "unqualified method|1. \`lib/a.cpp\` \`feed()\`|feed() is not defined"
  "missing file|1. \`lib/b.cpp\` \`helper()\`|no file or folder lib/b.cpp"
  "function without a file|1. the start, \`helper()\`|helper() has no file before it"
  "missing file outside a route||no file or folder lib/gone/"
  "wrong hop count|1. \`lib/a.cpp\` \`helper()\`|says 1 files, 2 hops; its steps have 1 files, 1 hops|1 files, 2 hops."
  "wrong file count|1. \`lib/a.cpp\` \`helper()\`|says 2 files, 1 hops; its steps have 1 files, 1 hops|2 files, 1 hops."
  "count over two lines|1. \`lib/a.cpp\` \`helper()\`|ok|It has 1 files,\n1 hops."
  "a file named twice counts once|1. \`lib/a.cpp\` \`helper()\`\n2. \`lib/a.cpp\` \`Parser::feed()\`|ok|1 files, 2 hops."
  "no count|1. \`lib/a.cpp\` \`helper()\`|does not say how many files and hops|none"
  "a host not on the map|1. \`lib/a.cpp\` \`helper()\`|the host folder hosts/other/ is not on the map"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name route expected count <<<"$entry"
  rm -rf "$tmp/hosts"
  if [[ $name == "a host not on the map" ]]; then mkdir -p "$tmp/hosts/named" "$tmp/hosts/other"; fi
  {
    echo "# A map"
    echo "The library is \`lib/\`."
    [[ $name == "missing file outside a route" ]] && echo "Once it had \`lib/gone/\`."
    [[ $name == "a host not on the map" ]] && echo "The host is \`hosts/named/\`."
    echo "## Route (a): one"
    [[ $count == none ]] || echo -e "${count:-1 files, 1 hops.}"
    [[ -n $route ]] && echo -e "$route"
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

# The project's map, its second route's hops counted wrong.
if [[ -n $source_dir ]]; then
  map=$source_dir/docs/ARCHITECTURE.md
  said=$(grep -o -m 1 -E '[0-9]+ hops' <(sed -n '/^## Route (b)/,$p' "$map" | tr '\n' ' '))
  hops=${said% hops}
  awk -v said="$hops" -v wrong="$((hops + 2))" '
    /^## Route \(b\)/ { inside = 1 }
    inside && !done && sub(said " hops", wrong " hops") { done = 1 }
    { print }' "$map" >"$tmp/wrong_map.md"
  if output=$(bash "$check" "$source_dir" "$tmp/wrong_map.md" 2>&1); then
    echo "FAIL: the project's map with $((hops + 2)) hops for $hops passed"
    status=1
  elif [[ $output == *"$((hops + 2)) hops; its steps have "*", $hops hops"* ]]; then
    echo "ok: the project's map with $((hops + 2)) hops for $hops fails"
  else
    echo "FAIL: the project's map with a wrong count: $output"
    status=1
  fi
fi
exit "$status"
