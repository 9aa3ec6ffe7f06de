#!/usr/bin/env bash
# Builds the package with scripts/package and proves it installs and runs:
#  - its contents and its control fields;
#  - lintian finds no error;
#  - apt installs it in a root of its own: an overlay of this machine's root in private
#    mount and process namespaces, so that nothing reaches the machine;
#  - there, the installed cinelune-cli probes a clip and the installed cinelune prints
#    its version; every shared object they load (libraries, GStreamer and Qt plugins) and
#    ExifTool belong to a package of cinelune's dependencies or to an Essential one,
#    so a clean Debian system that installs those runs them as well.
#   test_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing in a root of its own needs root (mount namespace, chroot)" >&2
  exit 77
fi

work=$(mktemp -d /var/tmp/cinelune-package-XXXXXX)
trap 'umount -R "$work/root" 2>/dev/null || true; rm -rf "$work"' EXIT

# --- build --------------------------------------------------------------------------
deb=$(BUILD_DIR=$build "$src/scripts/package" "$work/out" | tail -n1)
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "cinelune_${version}_${arch}.deb" ] || fail "package named $(basename "$deb")"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "architecture $arch"

# --- contents -----------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/cinelune /usr/bin/cinelune-cli \
         /usr/share/applications/cinelune.desktop \
         /usr/share/icons/hicolor/scalable/apps/cinelune.svg \
         /usr/share/metainfo/fr.orvalis.Cinelune.metainfo.xml \
         /usr/share/man/man1/cinelune.1.gz /usr/share/man/man1/cinelune-cli.1.gz \
         /usr/share/doc/cinelune/copyright /usr/share/doc/cinelune/changelog.gz; do
  grep -qx "$f" "$work/contents" || fail "$f is not in the package"
done
if [ -d "$src/docs/guide" ]; then
  grep -qx "/usr/share/doc/cinelune/guide/index.md" "$work/contents" || fail "the guide is not in the package"
fi

# --- control fields -----------------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
# From the linked libraries, then what the programs load or run without linking.
for p in libc6 libqt6core6 libqt6widgets6 libgstreamer1.0-0 libsqlite3-0 \
         libimage-exiftool-perl gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav \
         qt6-qpa-plugins; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

# --- lintian ------------------------------------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 \
  || { cat "$work/lintian.txt" >&2; fail "lintian reports errors"; }

# --- a root of its own --------------------------------------------------------------
# A clip for the installed programs to probe.
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
mkdir -p "$work/upper" "$work/overlay-work" "$work/root"
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
deb=$1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
apt-get -q -y -o Dpkg::Use-Pty=0 -o APT::Sandbox::User=root --no-install-recommends install "/tmp/$deb" \
  >/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }
# What a clean system would hold: cinelune's dependencies, followed to the end, and the
# Essential packages that every Debian system has.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances cinelune | sed -n 's/^ *\(Pre\)\?Depends: <\?\([^>:]*\).*/\2/p; /^[a-z0-9]/p' | sort -u >/tmp/closure
dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {print $1}' >>/tmp/closure
cd /tmp
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Every shared object the programs load, their GStreamer and Qt plugins included.
LD_DEBUG=files LD_DEBUG_OUTPUT=/tmp/ld-cli /usr/bin/cinelune-cli probe /tmp/clip.mp4
LD_DEBUG=files LD_DEBUG_OUTPUT=/tmp/ld-gui /usr/bin/cinelune --version
# ExifTool as the file box finds it: on PATH.
exiftool -ver
missing=0
ldconfig -p >/tmp/ldcache
for lib in $(sed -n 's/.*file=\([^ ]*\) \[0\];.*/\1/p' /tmp/ld-* | sort -u) "$(command -v exiftool)"; do
  # A library named by its soname is where the loader's cache says.
  case "$lib" in
    /*) file=$lib ;;
    *) file=$(awk -v so="$lib" '$1 == so && /x86-64|x32|64bit/ {print $NF; exit}' /tmp/ldcache) ;;
  esac
  [ -n "$file" ] || { echo "cannot place $lib"; missing=1; continue; }
  owner=$(dpkg -S "$file" 2>/dev/null | head -n1 | cut -d: -f1) \
    || owner=$(dpkg -S "$(readlink -f "$file")" 2>/dev/null | head -n1 | cut -d: -f1) || owner=""
  if [ -z "$owner" ] || ! grep -qx "$owner" /tmp/closure; then
    echo "loaded $file from ${owner:-no package}, which cinelune does not depend on"
    missing=1
  fi
done
[ $missing -eq 0 ]
man -l /usr/share/man/man1/cinelune-cli.1.gz 2>/dev/null | grep -q probe || { echo "no manual page"; exit 1; }
INSIDE
unshare --mount --pid --fork --propagation private bash -euo pipefail -c '
  work=$1; deb=$2
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$work/root"
  mount -t proc proc "$work/root/proc"
  mount --rbind /dev "$work/root/dev"
  mount -t tmpfs tmpfs "$work/root/tmp"
  mount -t tmpfs tmpfs "$work/root/run"
  cp "$work/out/$deb" "$work/clip.mp4" "$work/inside.sh" "$work/root/tmp/"
  # Maintainer scripts start or stop no service of the machine.
  printf "#!/bin/sh\nexit 101\n" >"$work/root/usr/sbin/policy-rc.d"
  chmod +x "$work/root/usr/sbin/policy-rc.d"
  chroot "$work/root" bash /tmp/inside.sh "$deb"
' bash "$work" "$(basename "$deb")" >"$work/inside.log" 2>&1 || { cat "$work/inside.log" >&2; fail "install or run in the fresh root"; }
grep -qx "Cinelune $version fr" "$work/inside.log" || { cat "$work/inside.log" >&2; fail "cinelune --version"; }
grep -q "00:00:02" "$work/inside.log" || { cat "$work/inside.log" >&2; fail "cinelune-cli probe"; }
cat "$work/inside.log"
echo "package $(basename "$deb") installs and runs"
