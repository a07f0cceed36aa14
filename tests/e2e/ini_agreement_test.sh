#!/usr/bin/env bash
# The native ini reader/writer and the Windows profile functions agree: one table of ini files,
# reads, writes and file checks goes through ini-probe built natively and through ini-probe.exe
# under Wine (with the Japanese code page 932 as the system's ANSI code page), and the two
# transcripts must be equal line for line.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_attach

native_probe="${TAVRIN_NATIVE_BIN:?}/ini-probe"
win_probe="$TAVRIN_WIN64_DIR/e2e-helpers/ini-probe.exe"
[ -x "$native_probe" ] || e2e_fail "no native $native_probe"
[ -f "$win_probe" ] || e2e_fail "no $win_probe"

# hex FORMAT: the bytes of printf FORMAT (with \xHH escapes) in hex; "-" for none.
hex() {
  local h
  h="$(printf -- "$1" | od -An -tx1 -v | tr -d ' \n')"
  echo "${h:--}"
}

# Key names in code page 932.
SEL='\x91\x49\x91\xf0'                        # 選択
MODE='\x91\x49\x91\xf0\x95\xfb\x96\x40'       # 選択方法
DEPTH='\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab'  # 自己相似性
DRND="${DEPTH}"'\x8b\xe6\x95\xaa'             # 自己相似性区分
IVL='\xb2\xdd\xc0\xb0\xca\xde\xd9'            # ｲﾝﾀｰﾊﾞﾙ
BKIND='BGM\x8b\xe6\x95\xaa'                   # BGM区分
BREP='BGM\xd8\xcb\xdf\xb0\xc4'                # BGMﾘﾋﾟｰﾄ
BFILE='BGM\xcc\xa7\xb2\xd9'                   # BGMﾌｧｲﾙ
S='[Section]\r\n'
LONG="$(printf 'v%.0s' $(seq 300))"
L255="$(printf 'x%.0s' $(seq 255))"
L254="$(printf 'y%.0s' $(seq 254))"

script="$E2E_ROOT/work/ini-agreement.script"
mkdir -p "$E2E_ROOT/work"
{
  n=0
  # file CONTENT: one more ini file, loaded at once.
  case_file() {
    n=$((n + 1))
    echo "file c$n.ini $(hex "$1")"
    echo "load c$n.ini"
  }
  echo "# music files and a folder"
  echo "file song.mp3 $(hex 'ID3')"
  echo "file tune.wav $(hex 'RIFF')"
  echo "mkdir folder"
  echo "load missing.ini"
  printf 'file song\x83\x5c %s\n' "$(hex 'RIFF')"   # "songソ": its last byte is the backslash's
  case_file ""
  case_file "$S"
  case_file "$S${SEL}= 3\r\n"
  case_file "$S${SEL}=3\r\n"
  case_file "$S${SEL}=3.9\r\n"
  case_file "$S${SEL}=-0.5\r\n"
  case_file "$S${MODE}=abc\r\n"
  case_file "$S${MODE}=\r\n"
  case_file "$S${IVL}=40000\r\n"
  case_file "$S${IVL}=-32768.5\r\n"
  case_file "$S${SEL}=\r\n${MODE}=\r\n${DEPTH}=\r\n${DRND}=\r\n${IVL}=\r\n${BKIND}=\r\n${BREP}=\r\n${BFILE}=\r\n"
  case_file "$S${SEL}=1\r\n${MODE}=0\r\n${DEPTH}= 150\r\n${DRND}=0\r\n${IVL}= 2500\r\n${BKIND}=2\r\n${BREP}=4\r\n${BFILE}=@DIR@song.mp3\r\n"
  case_file "$S${BKIND}=2\r\n${BFILE}=@DIR@nothing.mp3\r\n"
  case_file "$S${BKIND}=2\r\n${BFILE}=@DIR@folder\r\n"
  case_file "$S${BKIND}=2\r\n${BFILE}=@DIR@tune.wav\\\\\r\n"
  case_file "$S${BKIND}=2\r\n${BFILE}=@DIR@song\x83\x5c\r\n"
  case_file "$S${BKIND}=1\r\n${BFILE}=@DIR@nothing.mp3\r\n"
  case_file "$S${BKIND}=2\r\n${BFILE}=@DIR@${LONG}.mp3\r\n"
  # names: ASCII case, blanks, and the second byte of a two-byte character (選 is 0x91 0x49)
  case_file '[section]\r\nbgm\x8b\xe6\x95\xaa=1\r\n'
  case_file '[SECTION]\r\n\x91\x69\x91\xf0=5\r\n'
  case_file "$S  ${SEL}  =  7  \r\n\t${MODE}\t=\t1\t\r\n"
  case_file "[ Section ]\r\n${SEL}=6\r\n"
  case_file "[Section] note\r\n${SEL}=6\r\n"
  # quotes, line breaks, duplicates, strays
  case_file "$S${SEL}=\"4\"\r\n${MODE}='1'\r\n${DEPTH}=\"12\r\n"
  case_file "[Section]\n${SEL}=8\n${MODE}=1"
  case_file "[Section]\r${SEL}=9\r"
  case_file "$S${SEL}=1\r\n${SEL}=2\r\n"
  case_file "$S${SEL}=1\r\n[Other]\r\nx=1\r\n$S${MODE}=1\r\n"
  case_file "${SEL}=5\r\n[Other]\r\n${SEL}=6\r\n"
  case_file "$S${SEL}\r\n${MODE}=1\r\n"
  case_file "; comment\r\n$S;${SEL}=5\r\n${SEL}=4\r\n"
  # raw reads of long and quoted values
  case_file "[S]\r\nlong=${LONG}\r\nq255=\"${L255}\"\r\nq254=\"${L254}\"\r\nqlong=\"${LONG}\"\r\nmulti=\x91\x49${L254}\r\n"
  for key in long q255 q254 qlong multi missing LONG; do echo "read c$n.ini $(hex 'S') $(hex "$key")"; done
  # writes: a new file, in place, a new key, a new section, a key in another case, then reads
  echo "write w1.ini $(hex 'Section') $(hex "$DEPTH") $(hex ' 10')"
  echo "write w1.ini $(hex 'Section') $(hex "$IVL") $(hex '-3')"
  echo "write w1.ini $(hex 'Section') $(hex "$DEPTH") $(hex ' 20')"
  echo "write w1.ini $(hex 'Other') $(hex 'k') $(hex 'v')"
  echo "write w1.ini $(hex 'section') $(hex 'bgm\x8b\xe6\x95\xaa') $(hex ' 1')"
  echo "write w1.ini $(hex 'Section') $(hex "$BKIND") $(hex ' 2')"
  echo "write w1.ini $(hex 'Section') $(hex "$BFILE") $(hex '@DIR@song.mp3')"
  echo "load w1.ini"
  for key in "$DEPTH" "$IVL" "$BKIND" "$BFILE"; do echo "read w1.ini $(hex 'Section') $(hex "$key")"; done
  echo "read w1.ini $(hex 'Other') $(hex 'k')"
  echo "file w2.ini $(hex "; kept\r\n[Other]\r\nx=1\r\n")"
  echo "write w2.ini $(hex 'Section') $(hex "$SEL") $(hex ' 5')"
  echo "read w2.ini $(hex 'Other') $(hex 'x')"
  echo "load w2.ini"
  echo "write nofolder/w3.ini $(hex 'Section') $(hex "$SEL") $(hex ' 5')"
  echo "load nofolder/w3.ini"
  # folders for the per-user settings: new, there already, a file in the way, no parent
  for f in made made song.mp3 none/sub made/sub; do echo "folder $f"; done
  # the music check itself
  for p in '@DIR@song\x83\x5c' '@DIR@song\x83\x5c\\' '@DIR@song\x83' '@DIR@song.mp3' '@DIR@song.mp3\\' '@DIR@song.mp3\\\\' '@DIR@folder' '@DIR@folder\\' '@DIR@none.wav' '' '\\'; do
    echo "exists $(hex "$p")"
  done
} >"$script"

native_dir="$E2E_ROOT/work/ini-native"
wine_dir="$E2E_ROOT/work/ini-wine"
rm -rf "$native_dir" "$wine_dir"
mkdir -p "$native_dir" "$wine_dir"
"$native_probe" "$script" "$native_dir" >"$E2E_ROOT/work/ini-native.txt"
LC_ALL=ja_JP.UTF-8 wine "$win_probe" "$(e2e_winpath "$script")" "$(e2e_winpath "$wine_dir")" |
  tr -d '\r' >"$E2E_ROOT/work/ini-wine.txt"

lines=$(wc -l <"$E2E_ROOT/work/ini-native.txt")
[ "$lines" -gt 60 ] || e2e_fail "the native transcript is short ($lines lines)"
if ! diff -u "$E2E_ROOT/work/ini-native.txt" "$E2E_ROOT/work/ini-wine.txt"; then
  e2e_fail "native store and Windows profile functions disagree (lines above: - native, + Wine)"
fi
# The transcripts agree; spot-check that they say what the settings store promises.
grep -q "^5 load missing.ini: PresetIndex=0 SelectionMode=2 Depth=10 DepthRandom=1 CycleInterval=1000 BgmKind=0 BgmRepeat=0 BgmFile=-$" \
  "$E2E_ROOT/work/ini-native.txt" || e2e_fail "defaults of a missing file"
# "songソ" ends in the byte of a backslash, and both stores find it.
grep -q " exists $(hex '@DIR@song\x83\x5c'): 1$" "$E2E_ROOT/work/ini-native.txt" ||
  e2e_fail "a music file whose name ends in ソ was not found"
echo "ini agreement: $lines lines agree"
