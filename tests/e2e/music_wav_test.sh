#!/usr/bin/env bash
# WAV music: the show with music kind 2 and a short WAV file (in a folder with blanks in its name)
# loops the file with PlaySound from the start, stops it when a key ends the show, and ends cleanly.
set -euo pipefail
. "$(dirname "$0")/music_common.sh"
e2e_attach_with music_end

music_prepare wav
mkdir -p "$MUSIC_DIR/My Music"
music_write_wav "$MUSIC_DIR/My Music/short tone.wav" 0.5
wav="$(e2e_winpath "$MUSIC_DIR/My Music/short tone.wav")"
music_write_ini 2 0 "$wav"

music_start "-all,trace+winmm,trace+mci"
sleep 3  # the half-second tone loops a few times meanwhile
music_running || e2e_fail "the show ended by itself"

grep -qF "waveOutGetNumDevs count: 1" "$MUSIC_DIR/wine.err" ||
  e2e_fail "Wine saw no waveform output device (ALSA's null device: is libasound2 installed?)"
# The sound started at the show's start: our file, asynchronous and looping (flags 9).
[ "$(music_count "fdwSound=00000009")" -ge 1 ] || e2e_fail "no PlaySound with SND_ASYNC|SND_LOOP"
wav_trace="$(printf '%s' "$wav" | sed 's/\\/\\\\/g')"
[ "$(music_count "proc_PlaySound SoundName=L\"$wav_trace\"")" -ge 1 ] ||
  e2e_fail "PlaySound did not play '$wav'"
[ "$(music_count "fdwSound=00000000")" = 0 ] || e2e_fail "the sound was stopped before the show ended"
# A WAV file uses no MCI device.
[ "$(music_count 'mciSendStringW (L"')" = 0 ] || e2e_fail "MCI commands were sent for a WAV file"

music_key space
music_wait_end "after a key"
music_no_crash
# The stop: PlaySound with no name and no flags.
[ "$(music_count "pszSound='0000000000000000' hmod=0000000000000000 fdwSound=00000000")" -ge 1 ] ||
  e2e_fail "the sound was not stopped when the show ended"
echo "music wav: the WAV file looped during the show and stopped with it"
