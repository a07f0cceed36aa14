#!/usr/bin/env bash
# CD music without a CD drive: the show opens "cdaudio", its watch meets an error at its first
# tick and stops for good; the arrow keys only ask the device (and do not end the show); any other
# key ends it normally, without closing the CD device, whose watch is off.
set -euo pipefail
. "$(dirname "$0")/music_common.sh"
e2e_attach_with music_end

current='mciSendStringW (L"status cdaudio current track"'

music_prepare cd
music_write_ini 1 3 ""
music_start "-all,trace+mci"

# The first watch tick comes 200 ms after the start, at the show's next message handling.
music_wait_count "$current" 1 "the first CD watch tick"
[ "$(music_count 'mciSendStringW (L"open cdaudio"')" = 1 ] || e2e_fail "the CD device was not opened once"
[ "$(music_count 'mciSendStringW (L"set cdaudio time format tmsf"')" = 1 ] || e2e_fail "no tmsf time format"
sleep 2  # ten more timer periods: a watch still running would ask again
[ "$(music_count "$current")" = 1 ] || e2e_fail "the CD watch went on after its error"
music_running || e2e_fail "the show ended by itself"

# Left and right: with no track to read they ask for tracks -1 and 1, play nothing, and the show goes on.
music_key Left
music_key Right
# Each arrow's play is refused only after Wine has tried to open the drive again, which can take
# more than a second: the queries are waited for.
music_wait_count "$current" 3 "the arrow keys asked for the current track (an arrow must not end the show)"
music_running || e2e_fail "an arrow key ended the show"
[ "$(music_count "$current")" = 3 ] || e2e_fail "the arrow keys did not ask for the current track"
[ "$(music_count 'mciSendStringW (L"status cdaudio position track -1"')" = 1 ] || e2e_fail "left arrow: no query of track -1"
[ "$(music_count 'mciSendStringW (L"status cdaudio position track 1"')" = 1 ] || e2e_fail "right arrow: no query of track 1"

music_key Escape
music_wait_end "after a key"
music_no_crash
[ "$(music_count 'mciSendStringW (L"stop cdaudio"')" = 0 ] || e2e_fail "the CD was closed although its watch was off"
echo "music cd: no drive, the watch stopped after one tick, arrows kept the show, a key ended it"
