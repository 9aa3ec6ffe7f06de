#!/usr/bin/env bash
# The media engine's archive must not reference Qt Widgets: no symbol that the
# widgets library defines, and no symbol naming QWidget, is used by its objects.
# Usage: test_engine_knows_no_widget.sh ENGINE_ARCHIVE QT_WIDGETS_LIBRARY
set -euo pipefail
archive=$1
widgets=$2
[ -f "$archive" ] || { echo "no archive: $archive" >&2; exit 2; }
[ -f "$widgets" ] || { echo "no widgets library: $widgets" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm --undefined-only "$archive" | awk 'NF >= 2 { print $NF }' | sort -u > "$tmp/used"
nm -D --defined-only "$widgets" | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | sort -u > "$tmp/widgets"
[ -s "$tmp/widgets" ] || { echo "no symbols read from $widgets" >&2; exit 2; }

comm -12 "$tmp/used" "$tmp/widgets" > "$tmp/bad"
# Inline widget code instantiated in the engine's own objects counts too.
nm -C "$archive" | grep -E 'QWidget|QtWidgets|QAbstractSlider|QLabel' | awk '{ $1 = ""; print }' >> "$tmp/bad" || true

if [ -s "$tmp/bad" ]; then
  echo "the engine references widget symbols:"
  c++filt < "$tmp/bad" | sort -u
  exit 1
fi
echo "$(wc -l < "$tmp/used") undefined symbols, none from Qt Widgets"
