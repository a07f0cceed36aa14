#!/usr/bin/env bash
# MP3 music: the show with music kind 2 and a file ending in ".Mp3" (in a folder with blanks in its
# name) opens it with the MPEG player between double quotes and starts it, watches it about once a
# second, and stops and closes it when a key ends the show. The file is a short tone that Wine's
# player may or may not manage to play; either way the show runs and ends normally.
set -euo pipefail
. "$(dirname "$0")/music_common.sh"
e2e_attach_with music_end

music_prepare mp3
mkdir -p "$MUSIC_DIR/My Music"
music_write_wav "$MUSIC_DIR/My Music/short tone.Mp3" 0.5
mp3="$(e2e_winpath "$MUSIC_DIR/My Music/short tone.Mp3")"
music_write_ini 2 0 "$mp3"

music_start "-all,trace+mci"
# Half a second of tone (or a file the player cannot play) is over by the next poll: restarted.
music_wait_count 'mciSendStringW (L"play MP3Play from 0"' 1 "the ended file was restarted"
# Timer1: one status query a second at most, as often as the show's message handling lets it. The
# watch starts just before the window shows: by the fourth poll, no more polls than the seconds
# since the window was seen (and two for the window's own start and whole seconds) can have come.
polls_wanted=4
music_wait_count 'mciSendStringW (L"status MP3Play mode"' "$polls_wanted" "$polls_wanted watch polls"
seconds=$((SECONDS - MUSIC_SHOWN))
polls="$(music_count 'mciSendStringW (L"status MP3Play mode"')"
[ "$polls" -le $((seconds + 2)) ] || e2e_fail "$polls watch polls in about $seconds s, more than one a second"
music_running || e2e_fail "the show ended by itself"

open="mciSendStringW (L\"open \\\"$(printf '%s' "$mp3" | sed 's/\\/\\\\/g')\\\" type MPEGVideo Alias MP3Play\""
[ "$(music_count "$open")" = 1 ] || e2e_fail "the file was not opened once, quoted: $(grep -m1 'L"open' "$MUSIC_DIR/wine.err")"

music_key space
music_wait_end "after a key"
music_no_crash
[ "$(music_count 'mciSendStringW (L"stop MP3Play"')" -ge 1 ] || e2e_fail "no stop of the player"
[ "$(music_count 'mciSendStringW (L"close MP3Play"')" = 1 ] || e2e_fail "the player was not closed"
# No CD and no PlaySound for an MP3 file.
[ "$(music_count 'cdaudio')" = 0 ] || e2e_fail "CD commands were sent for an MP3 file"
echo "music mp3: opened quoted, watched every second ($polls polls in about $seconds s), closed at the end"
