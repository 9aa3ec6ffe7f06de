#!/usr/bin/env bash
# cinelune-cli is built from every library but the app: none of the app archive's
# own (strong) symbols may end up in the executable.
# Usage: test_cli_links_no_app.sh CLI_EXECUTABLE APP_ARCHIVE
set -euo pipefail
cli=$1
app=$2
[ -f "$cli" ] || { echo "no executable: $cli" >&2; exit 2; }
[ -f "$app" ] || { echo "no archive: $app" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Weak symbols (inline code, templates) may be shared by both; strong ones come only
# with the app's objects.
nm --defined-only "$app" | awk 'NF == 3 && $2 ~ /^[TDBRGS]$/ { print $3 }' | sort -u > "$tmp/app"
[ -s "$tmp/app" ] || { echo "no symbols read from $app" >&2; exit 2; }
nm --defined-only "$cli" | awk 'NF == 3 { print $3 }' | sort -u > "$tmp/cli"

comm -12 "$tmp/cli" "$tmp/app" > "$tmp/bad"
if [ -s "$tmp/bad" ]; then
  echo "cinelune-cli holds symbols of the app library:"
  c++filt < "$tmp/bad" | head -50
  exit 1
fi
echo "$(wc -l < "$tmp/cli") symbols in cinelune-cli, none from the app library"
