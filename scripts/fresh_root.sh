#!/usr/bin/env bash
# scripts/test.sh --fresh-root [STEP...]: the tests as on a new machine. A
# Debian 12 minbase root (debootstrap, with git and ca-certificates only)
# from this machine's own apt source, the last commit cloned into it with
# ../shared beside it, and `bash scripts/test.sh STEP...` run there, so that
# whatever the set-up does not install fails here as it would for a user.
# /proc, /sys and /dev are bound into the root (recursively, slave, so that
# nothing mounted inside reaches the machine). The inner run's logs come out
# to build/logs/fresh-root/, debootstrap's to build/logs/fresh-root.log.
# Every mount is undone and the root removed on every way out; the root is
# never removed while anything is still mounted in it.
# Needs root (or sudo) and about 4.5 GB in TMPDIR (/tmp by default).
set -euo pipefail
cd "$(dirname "$0")/.."
# The whole script is read before it runs (the braces), so that a change to
# this file during a run does not change the run.
{

if [[ $(id -u) -ne 0 ]]; then exec sudo --preserve-env=TARVO_JOBS,CI,TMPDIR bash "$0" "$@"; fi

say() { echo "fresh-root: $*"; }
die() { echo "fresh-root: $*" >&2; exit 1; }

logs=build/logs
out=$logs/fresh-root
mkdir -p "$logs"
rm -rf "$out" "$logs/fresh-root.log"

# --- This machine's Debian source: the URI and components of each of its
# bookworm suites, from sources.list and sources.list.d (one-line .list
# files and deb822 .sources files alike).
debian_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    # deb [options] URI SUITE COMPONENT...
    sed -E 's/#.*//; s/\[[^]]*\]//' "$file" |
      awk '$1 == "deb" && $3 ~ /^bookworm(-updates|-security)?$/ {
        printf "%s %s", $2, $3; for (i = 4; i <= NF; i++) printf " %s", $i; print "" }'
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    # Stanzas of "Field: value" lines, blank lines between them.
    sed -E '/^[ \t]*#/d; s/#.*//' "$file" | awk '
      function flush(   n, u, s, i, j, uris, suites) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          n = split(uri, uris, " "); s = split(suite, suites, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= s; j++)
            if (suites[j] ~ /^bookworm(-updates|-security)?$/) print uris[i], suites[j], comps
        }
        types = uri = suite = comps = enabled = ""
      }
      /^[ \t]*$/ { flush(); next }
      { field = tolower($1); sub(/^[^:]*:[ \t]*/, ""); value = $0 }
      field == "types:" { types = value } field == "uris:" { uri = value }
      field == "suites:" { suite = value } field == "components:" { comps = value }
      field == "enabled:" { enabled = tolower(value) }
      END { flush() }'
  done
}
mapfile -t sources < <(debian_sources | awk '!seen[$0]++')
mirror=
for line in "${sources[@]}"; do
  read -r uri suite _ <<<"$line"
  if [[ $suite == bookworm ]]; then mirror=$uri; break; fi
done
[[ -n $mirror ]] || die "no Debian 12 (bookworm) source in /etc/apt/sources.list or /etc/apt/sources.list.d"

# apt's proxy, if it has one, for debootstrap too (apt inside the root gets
# it with the machine's Acquire settings, below).
eval "$(apt-config shell http_proxy Acquire::http::Proxy https_proxy Acquire::https::Proxy)"
if [[ -n ${http_proxy:-} ]]; then export http_proxy; fi
if [[ -n ${https_proxy:-} ]]; then export https_proxy; fi

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  apt-get update -q >"$logs/fresh-root.log" 2>&1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends debootstrap >>"$logs/fresh-root.log" 2>&1 ||
    die "apt-get install debootstrap failed: $PWD/$logs/fresh-root.log"
fi

commit=$(git rev-parse --verify HEAD) || die "not a git checkout: the fresh root tests the last commit"
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  say "the work tree has changes that are not committed; the fresh root tests the last commit"
fi

# --- The root, and its removal on every way out.
root=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-fresh-root.XXXXXX")
root=$(realpath "$root")

# The mount points in the root, the deepest first.
mounts_in_root() {
  awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo |
    sort -r
}

cleanup() {
  local status=$? pid mount left
  trap - EXIT INT TERM
  set +e
  # What it took, for the README's figures: the root, and the run's build/.
  if [[ -n ${inner:-} && -d $root$inner/build ]]; then
    { du -sh --one-file-system "$root$inner/build" && du -sh --one-file-system "$root"; } \
      >>"$logs/fresh-root.log" 2>&1
  fi
  # Whatever still runs in the root (a tmux server, wineserver) goes first:
  # the processes whose root is this one, started by the run.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ $(readlink "/proc/$pid/root" 2>/dev/null) == "$root" ]] && kill -KILL "$pid" 2>/dev/null
  done
  for mount in $(mounts_in_root); do
    umount "$mount" 2>/dev/null || umount -l "$mount" ||
      echo "fresh-root: could not unmount $mount" >&2
  done
  left=$(mounts_in_root)
  if [[ -n $left ]]; then
    echo "fresh-root: still mounted, so $root is left in place:" $left >&2
    status=1
  else
    rm -rf --one-file-system "$root" || { echo "fresh-root: could not remove $root" >&2; status=1; }
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "a Debian 12 minbase root in $root from $mirror (log: $PWD/$logs/fresh-root.log)"
start=$SECONDS
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" \
  >>"$logs/fresh-root.log" 2>&1 || die "debootstrap failed: the end of $PWD/$logs/fresh-root.log:
$(tail -n 20 "$logs/fresh-root.log")"
say "debootstrap took $((SECONDS - start)) s"

# apt in the root reaches what the machine's apt reaches: the same Debian
# source, the same access settings (proxy, checks of the archive's dates),
# the same name server.
printf 'deb %s\n' "${sources[@]}" >"$root/etc/apt/sources.list"
for file in /etc/apt/apt.conf.d/*; do
  if [[ -f $file ]] && grep -q 'Acquire' "$file"; then cp "$file" "$root/etc/apt/apt.conf.d/"; fi
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# ... and trusts what the machine trusts: the certificate authorities its
# administrator added (a network that inspects TLS signs with its own), and
# npm's machine-wide settings (a CA file, a registry of the site's).
if compgen -G '/usr/local/share/ca-certificates/*' >/dev/null; then
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >>"$logs/fresh-root.log" 2>&1 ||
    die "update-ca-certificates failed in the root (see $PWD/$logs/fresh-root.log)"
fi
if [[ -f /etc/npmrc ]]; then cp /etc/npmrc "$root/etc/npmrc"; fi

# The checkout as a new user clones it, and ../shared beside it, in the
# same folder as here (a folder no file of the project names, as the
# release's test of the packages wants).
inner=$PWD
mkdir -p "$root$(dirname "$inner")"
git clone -q --no-checkout "$PWD" "$root$inner"
git -C "$root$inner" checkout -q --detach "$commit"
if [[ -d ../shared ]]; then cp -a "$(realpath ../shared)/." "$root$(dirname "$inner")/shared"; fi

for dir in proc sys dev; do
  mount --rbind "/$dir" "$root/$dir"
  mount --make-rslave "$root/$dir"
done

say "bash scripts/test.sh${*:+ $*} in the root (its logs: $PWD/$out at the end)"
# In the background, so that an interrupt or a TERM reaches the traps at
# once (cleanup ends whatever runs in the root).
status=0
env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 TERM="${TERM:-dumb}" TARVO_JOBS="${TARVO_JOBS:-}" CI="${CI:-}" \
  ${http_proxy:+http_proxy="$http_proxy"} ${https_proxy:+https_proxy="$https_proxy"} \
  ${no_proxy:+no_proxy="$no_proxy"} ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS="$NODE_EXTRA_CA_CERTS"} \
  chroot "$root" /bin/bash -c 'cd "$0" && exec bash scripts/test.sh "$@"' "$inner" "$@" &
wait $! || status=$?

if [[ -d $root$inner/build/logs ]]; then cp -a "$root$inner/build/logs" "$out"; fi
exit "$status"
}
