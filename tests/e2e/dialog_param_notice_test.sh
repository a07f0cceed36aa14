#!/usr/bin/env bash
# The parameter file beside the program cannot be used (too short, a palette of one colour,
# missing): the dialog says so in one line on its title strip, in the session's language, naming
# the file and the reason; with the shipped file it says nothing. Wine's trace+text channel lists
# what the dialog drew. Screenshots: dialog-param-notice-<case>.png.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/dialog_common.sh"
dialog_attach

# open_with CASE LOCALE: opens the dialog in a folder prepared by the caller's `make_file`, keeps
# its screenshot, closes it; $notices holds the drawn lines that name the file.
open_with() {
  DIALOG_WINE_LOCALE="$2"
  dialog_prepare "param-notice-$1"
  make_file "$DIALOG_DIR/Tavrin.fs1"
  dialog_start "-all,trace+text"
  dialog_screenshot "dialog-param-notice-$1"
  dialog_click 1 $(dialog_cancel_button)
  dialog_wait_closed "cancel ($1)"
  notices="$(dialog_drawn_texts "$DIALOG_DIR/wine.err" | grep -F 'Tavrin.fs1' || true)"
}

# expect_notice CASE LOCALE LINE: the one line drawn is LINE.
expect_notice() {
  open_with "$1" "$2"
  [ "$notices" = "$3" ] || e2e_fail "$1 ($2): drew '$notices', want '$3'"
  e2e_log "ok: $1 ($2): $notices"
}

[ -f "$TAVRIN_WIN64_DIR/Tavrin.fs1" ] || e2e_fail "no shipped Tavrin.fs1 to start from"
make_file() { head -c 100 "$TAVRIN_WIN64_DIR/Tavrin.fs1" >"$1"; }
expect_notice short en_US.UTF-8 "Tavrin.fs1: too short - built-in parameters used"
expect_notice short-ja ja_JP.UTF-8 "Tavrin.fs1: 短すぎる。内蔵のパラメータを使います"

# A whole file whose palette count (bytes 215..218, little-endian) says one colour.
make_file() { cp "$TAVRIN_WIN64_DIR/Tavrin.fs1" "$1" && printf '\001\000\000\000' | dd of="$1" bs=1 seek=215 conv=notrunc status=none; }
expect_notice one-colour C.UTF-8 "Tavrin.fs1: fewer than 2 colours - built-in parameters used"

make_file() { rm -f "$1"; }
expect_notice missing C.UTF-8 "Tavrin.fs1: not found - built-in parameters used"
[ ! -e "$DIALOG_DIR/Tavrin.fs1" ] || e2e_fail "opening the dialog made a Tavrin.fs1"

# The shipped file: no line, in either language.
make_file() { cp "$TAVRIN_WIN64_DIR/Tavrin.fs1" "$1"; }
for locale in C.UTF-8 ja_JP.UTF-8; do
  open_with "good-$locale" "$locale"
  [ -z "$notices" ] || e2e_fail "with the shipped file the dialog drew '$notices' ($locale)"
  # Read whole: a grep that stopped at the first line would leave the reader writing into a
  # closed pipe, which pipefail counts as a failure.
  [ -n "$(dialog_drawn_texts "$DIALOG_DIR/wine.err")" ] || e2e_fail "no drawn texts in the trace ($locale)"
done
echo "dialog parameter-file line: named file and reason in the session's language; nothing for a good file"
