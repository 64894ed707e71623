#!/usr/bin/env bash
# Proves that the README's two commands need nothing but a bare Debian 12 (both Windows builds,
# 32-bit and x64, and both Wine loaders come from tools/setup-debian.sh): makes a minimal
# bookworm root with debootstrap (from the Debian mirror that apt on this machine uses), clones
# this repository into it, and runs tools/test and then tools/run inside it as a fresh machine
# would. Prints how long each step took and every package the two commands installed.
#
# Needs root (debootstrap, chroot, mounts) and several minutes; CI does not run it.
#
#   tools/check-bare-debian.sh [--keep] [--ref REF] [WORKDIR]
#
#   --keep     leave the root in WORKDIR/root afterwards (it is removed otherwise)
#   --ref REF  the commit to clone (default HEAD)
#   WORKDIR    where the root and the logs go (default /var/tmp/tarvik-bare-debian)
#
# The root gets this machine's certificate authorities (its CA bundle, and NODE_EXTRA_CA_CERTS
# for npm), as every machine here has them: that is the machine's set-up, not the project's.
set -euo pipefail

keep=0
ref=HEAD
work=/var/tmp/tarvik-bare-debian
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1 ;;
    --ref) [ $# -ge 2 ] || { echo "check-bare-debian: --ref needs a commit" >&2; exit 2; }
           ref=$2; shift ;;
    -*) echo "usage: check-bare-debian.sh [--keep] [--ref REF] [WORKDIR]" >&2; exit 2 ;;
    *) work=$1 ;;
  esac
  shift
done

[ "$(id -u)" -eq 0 ] || { echo "check-bare-debian: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
src=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$src" rev-parse --verify "$ref^{commit}") ||
  { echo "check-bare-debian: $ref is not a commit of $src" >&2; exit 1; }

if ! command -v debootstrap >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi

# The mirror apt uses here for bookworm's main component.
mirror=$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' 2>/dev/null |
         awk '$2 == "bookworm" && $3 == "main" { print $1; exit }')
[ -n "$mirror" ] || { echo "check-bare-debian: apt here has no source for bookworm main" >&2; exit 1; }
security=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
           awk '$2 == "bookworm-security" { print $1; exit }')

root="$work/root"
log="$work/log"
mkdir -p "$work"
if [ -e "$root" ]; then
  if findmnt -R -n -o TARGET | grep -q "^$root/"; then
    echo "check-bare-debian: $root still has mounts; unmount them first" >&2; exit 1
  fi
  rm -rf "$root"
fi
mkdir -p "$log"

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true; done
  if [ $keep -eq 0 ] && ! findmnt -R -n -o TARGET | grep -q "^$root/"; then rm -rf "$root"; fi
}
trap cleanup EXIT

step() { printf '%-34s %4ds\n' "$1" "$2"; }
t0=$SECONDS

echo "bootstrapping bookworm (minbase) from $mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log/debootstrap.log" 2>&1 ||
  { echo "check-bare-debian: debootstrap failed, see $log/debootstrap.log" >&2; exit 1; }
t_boot=$((SECONDS - t0))

# The same suites a Debian 12 installation has.
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [ -n "$security" ] && echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"

# This machine's certificate authorities (npm fetches over HTTPS).
mkdir -p "$root/etc/ssl/certs"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/machine-ca.crt"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"

mount -t proc proc "$root/proc"; mounted+=("$root/proc")
mount --rbind /dev "$root/dev"; mount --make-rslave "$root/dev"; mounted+=("$root/dev")
if ! findmnt -n "$root/dev/shm" >/dev/null; then
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
fi

# The real DBF tables of other programs that the interop tests read lie beside the checkout, as
# CI has them (../shared/dbf-corpus), shown read-only: they are not part of the repository.
corpus="$src/../shared/dbf-corpus"
[ -d "$corpus" ] || corpus=/work/shared/dbf-corpus
if [ -d "$corpus" ]; then
  mkdir -p "$root/root/shared/dbf-corpus"
  mount --bind "$corpus" "$root/root/shared/dbf-corpus"; mounted+=("$root/root/shared/dbf-corpus")
  mount -o remount,bind,ro "$root/root/shared/dbf-corpus"
else
  echo "check-bare-debian: no DBF corpus beside $src or in /work/shared; the corpus tests will fail" >&2
fi

packages() { chroot "$root" dpkg-query -W -f='${Package}:${Architecture}\n' | sort; }
packages >"$log/packages-before"
chroot "$root" apt-mark showmanual | sort >"$log/asked-before"

# A fresh clone, as a user would have it.
git clone -q --no-local --no-checkout "$src" "$root/root/tarvik"
git -C "$root/root/tarvik" checkout -q "$commit"

inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    NODE_EXTRA_CA_CERTS=/etc/ssl/machine-ca.crt \
    /bin/bash -c "cd /root/tarvik && $1"
}

status=0
t1=$SECONDS
echo "tools/test (log: $log/test.log)"
inside 'tools/test' >"$log/test.log" 2>&1 || status=1
t_test=$((SECONDS - t1))
tail -n 5 "$log/test.log"
# Each tree's ctest summary (host, x64 Windows, 32-bit Windows), and whether the 32-bit Windows
# tests ran in the root: tools/test says so in one line where 32-bit code does not run.
grep -E "tests passed, .* out of|32-bit Windows tests did not run" "$log/test.log" || true

t2=$SECONDS
if [ $status -eq 0 ]; then
  echo "tools/run (log: $log/run.log)"
  inside 'tools/run' >"$log/run.log" 2>&1 || status=1
  tail -n 3 "$log/run.log"
fi
t_run=$((SECONDS - t2))

# Nothing the two commands started may outlive them.
left=$(for p in /proc/[0-9]*; do
         r=$(readlink "$p/root" 2>/dev/null) || continue
         [ "$r" = "$root" ] && echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
       done || true)
if [ -n "$left" ]; then
  echo "check-bare-debian: processes left running in the root:" >&2
  echo "$left" >&2
  for p in $(awk '{print $1}' <<<"$left"); do kill "$p" 2>/dev/null || true; done
  status=1
fi

packages >"$log/packages-after"
comm -13 "$log/packages-before" "$log/packages-after" >"$log/packages-installed"
chroot "$root" apt-mark showmanual | sort | comm -13 "$log/asked-before" - >"$log/packages-asked"

echo
step "debootstrap" "$t_boot"
step "tools/test (set-up, build, tests)" "$t_test"
step "tools/run" "$t_run"
step "total" "$((SECONDS - t0))"
echo "packages asked for by the scripts: $(tr '\n' ' ' <"$log/packages-asked")"
echo "packages installed in all: $(wc -l <"$log/packages-installed") (list: $log/packages-installed)"
if [ $status -eq 0 ]; then
  echo "check-bare-debian: tools/test and tools/run pass on a bare Debian 12 (commit ${commit:0:12})"
else
  echo "check-bare-debian: FAILED (commit ${commit:0:12}); logs in $log" >&2
fi
exit $status
