#!/usr/bin/env bash
# The settings dialog speaks the user's interface language: a Japanese session (LANG ja_JP.UTF-8)
# sees the dialog's Japanese texts, any other (C.UTF-8, en_US.UTF-8) the English ones and not one
# Japanese character. Wine's trace+text channel lists every text the program draws. At 96 and at
# 144 DPI (a prefix of its own) every English caption fits the room its control gives
# (dialog-text-fit measures each with the dialog's font), and a screenshot of each language is
# kept: dialog-lang-<locale>-dpi<dpi>.png.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/dialog_common.sh"
dialog_attach

# Texts of the Japanese dialog, as drawn.
japanese_texts=("Tavrinの設定" "<Tavrinの選択>" "<選択方法>" "選択したひとつ" "起動ごとにﾗﾝﾀﾞﾑでひとつ"
  "ﾗﾝﾀﾞﾑ(ｼｬﾌﾙ)で自動変更" "<描画の自己相似性>" "(⇒PCﾊｲｽﾍﾟｯｸ)" "起動ごとにﾗﾝﾀﾞﾑ" "<ｶﾗｰｻｲｸﾘﾝｸﾞ>"
  "ｲﾝﾀｰﾊﾞﾙ" "<BGM>" "音楽CD" "設定無し" "MP3、WAV" "曲目をﾘﾋﾟｰﾄ" "参照...   " "OK" "ｷｬﾝｾﾙ " "ダイブ" "ダイブの速さ")

# look DPI LOCALE: opens the dialog in LOCALE, keeps its screenshot and the texts it drew
# (in $texts), closes it.
look() {
  local dpi="$1" locale="$2"
  DIALOG_WINE_LOCALE="$locale"
  dialog_prepare "lang-$locale-dpi$dpi"
  dialog_start "-all,trace+text"
  dialog_screenshot "dialog-lang-$locale-dpi$dpi"
  dialog_click 1 $(dialog_cancel_button)
  dialog_wait_closed "cancel in $locale at $dpi DPI"
  texts="$DIALOG_DIR/drawn.txt"
  dialog_drawn_texts "$DIALOG_DIR/wine.err" >"$texts"
  [ -s "$texts" ] || e2e_fail "no drawn texts in the trace ($locale, $dpi DPI)"
}

# fits DPI LOCALE LANGUAGE: every caption of LANGUAGE (en|ja) measured in a LOCALE session.
fits() {
  local out="$DIALOG_ARTIFACTS/dialog-text-fit-$3-dpi$1.txt"
  LANG="$2" LC_ALL="$2" wine "$TAVRIN_WIN64_DIR/e2e-helpers/dialog-text-fit.exe" \
    "$(e2e_winpath "$TAVRIN_WIN64_DIR/Tavrin.scr")" "$3" 2>/dev/null | tr -d '\r' >"$out" || {
    grep -v ' fits ' "$out" >&2
    e2e_fail "English captions do not fit at $1 DPI (all figures: $out)"
  }
  grep -q ' fits ' "$out" || e2e_fail "dialog-text-fit measured nothing at $1 DPI"
}

check_languages() {
  local dpi="$1" locale text
  fits "$dpi" en_US.UTF-8 en
  fits "$dpi" ja_JP.UTF-8 ja  # for the record: the Japanese font under Wine is a stand-in
  look "$dpi" ja_JP.UTF-8
  for text in "${japanese_texts[@]}"; do
    grep -qxF -- "$text" "$texts" || { cat "$texts" >&2; e2e_fail "the Japanese dialog did not draw '$text' ($dpi DPI)"; }
  done
  for locale in en_US.UTF-8 C.UTF-8; do
    look "$dpi" "$locale"
    if [ -n "$(dialog_japanese_in "$texts")" ]; then
      dialog_japanese_in "$texts" >&2
      e2e_fail "the dialog drew Japanese text in a $locale session ($dpi DPI)"
    fi
    grep -qxF "Tavrin setup" "$texts" || { cat "$texts" >&2; e2e_fail "no English title in a $locale session"; }
  done
}

check_languages 96
dialog_dpi_prefix "$E2E_ROOT/prefix-lang-dpi144" 144
check_languages 144
[ "$DIALOG_W" = 716 ] || e2e_fail "the dialog is $DIALOG_W pixels wide at 144 DPI, want 716"
dialog_leave_dpi_prefix
echo "dialog language: Japanese for a Japanese session, English (no Japanese text) otherwise; English fits at 96 and 144 DPI"
