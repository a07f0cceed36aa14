#pragma once
// A scripted multimedia device for tests: an audio-CD drive and an MPEG player that understand
// the command strings the music module sends, keep their state, move on a scripted clock, and
// record every call.
//
// How it follows the real calls (the Mci contract in music/mci.h):
// - A reply is cut at its first NUL and at capacity - 1 bytes, as a NUL-ended text in a buffer of
//   that capacity would be. Capacity 0 means no buffer: the reply argument is left alone.
// - A failed command leaves the reply buffer as it was.
// - Error texts (GetErrorString) are cut the same way.
// The CD answers in the "tmsf" time format: positions are "tt:mm:ss:ff" texts.
//
// Header-only, so other test folders may include "tests/music/fake_mci.h" as well.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "music/mci.h"

namespace tavrin::fake {

// MCI result codes the fake gives (the values winmm uses).
inline constexpr uint32_t kErrUnrecognizedKeyword = 259;
inline constexpr uint32_t kErrUnrecognizedCommand = 261;
inline constexpr uint32_t kErrInvalidDeviceName = 263;
inline constexpr uint32_t kErrBadInteger = 270;
inline constexpr uint32_t kErrFileNotFound = 275;
inline constexpr uint32_t kErrDeviceNotReady = 276;
inline constexpr uint32_t kErrOutOfRange = 282;
inline constexpr uint32_t kErrDuplicateAlias = 289;
inline constexpr uint32_t kErrNoClosingQuote = 294;

struct SentCommand {
  std::string command;
  uint32_t capacity;
  uint32_t result;
};

struct PlaySoundCall {
  std::optional<std::string> name;  // nullopt: a null name (stop)
  uint32_t flags;
};

class FakeMci : public Mci {
 public:
  // ---------------------------------------------------------------- the CD drive
  bool cdDrivePresent = true;  // false: "open cdaudio" fails, so every later cdaudio command does
  std::vector<int> trackMs;    // the disc in the drive, one length per track; empty: no disc
  bool cdOpen = false;
  bool cdPlaying = false;
  int cdTrack = 1;     // current track, 1-based
  int cdPosMs = 0;     // position inside the current track
  bool cdTmsf = false;
  std::map<int, int> heardMs;  // milliseconds played per track

  void InsertDisc(int tracks, int lengthMs = 180000) {
    trackMs.assign(static_cast<size_t>(tracks), lengthMs);
    cdTrack = 1;
    cdPosMs = 0;
    cdPlaying = false;
  }
  // The disc is already playing this track when the show starts.
  void PlayingAt(int track, int posMs = 0) {
    cdTrack = track;
    cdPosMs = posMs;
    cdPlaying = true;
  }
  bool DiscPresent() const { return !trackMs.empty(); }
  int Tracks() const { return static_cast<int>(trackMs.size()); }

  // ---------------------------------------------------------------- the MPEG player
  std::map<std::string, int> playableFiles;  // path -> length in ms: files the player can open
  bool mp3Open = false;
  bool mp3Playing = false;
  std::string mp3Path;
  int mp3PosMs = 0;
  int mp3Starts = 0;  // how often playback began (play commands that took effect)

  // ---------------------------------------------------------------- waveform output
  uint32_t waveDevices = 1;
  std::vector<PlaySoundCall> playSoundCalls;

  // ---------------------------------------------------------------- error texts
  bool errorTextsAvailable = true;
  std::optional<std::string> errorTextOverride;  // given for every code when set
  std::vector<uint32_t> errorLookups;
  static std::string ErrorText(uint32_t code) { return "MCI error " + std::to_string(code); }

  // ---------------------------------------------------------------- scripting and recording
  // From now on `command` gets this result and (on success) this reply instead of the model's.
  void Script(const std::string& command, uint32_t result, const std::string& reply = "") {
    scripted_[command] = {result, reply};
  }
  void Unscript(const std::string& command) { scripted_.erase(command); }

  std::vector<SentCommand> sent;
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const SentCommand& s : sent) out.push_back(s.command);
    return out;
  }
  void ClearLog() {
    sent.clear();
    errorLookups.clear();
    playSoundCalls.clear();
  }

  // Playback moves on by `ms`.
  void Advance(int ms) {
    if (cdPlaying && DiscPresent()) {
      int left = ms;
      while (left > 0 && cdPlaying) {
        const int len = trackMs[static_cast<size_t>(cdTrack - 1)];
        const int step = std::min(left, len - cdPosMs);
        heardMs[cdTrack] += step;
        cdPosMs += step;
        left -= step;
        if (cdPosMs >= len) {
          if (cdTrack < Tracks()) {
            ++cdTrack;
            cdPosMs = 0;
          } else {
            cdPlaying = false;  // the end of the disc: it stops on the last track
          }
        }
      }
    }
    if (mp3Playing) {
      const int len = playableFiles[mp3Path];
      mp3PosMs = std::min(len, mp3PosMs + ms);
      if (mp3PosMs >= len) mp3Playing = false;
    }
  }

  // ---------------------------------------------------------------- Mci
  uint32_t SendString(const std::string& command, std::string& reply, uint32_t capacity) override {
    std::string text;
    uint32_t result;
    const auto it = scripted_.find(command);
    if (it != scripted_.end()) {
      result = it->second.result;
      text = it->second.reply;
    } else {
      result = Execute(command, text);
    }
    if (result == 0 && capacity > 0) reply = Cut(text, capacity);
    sent.push_back({command, capacity, result});
    return result;
  }

  bool GetErrorString(uint32_t code, std::string& text, uint32_t capacity) override {
    errorLookups.push_back(code);
    if (!errorTextsAvailable || capacity == 0) return false;
    text = Cut(errorTextOverride ? *errorTextOverride : ErrorText(code), capacity);
    return true;
  }

  bool PlayWaveSound(const char* name, uint32_t flags) override {
    playSoundCalls.push_back({name ? std::optional<std::string>(name) : std::nullopt, flags});
    return true;
  }

  uint32_t WaveOutGetNumDevs() override { return waveDevices; }

  // The buffer's text: up to the first NUL, at most capacity - 1 bytes.
  static std::string Cut(const std::string& text, uint32_t capacity) {
    std::string out = text.substr(0, text.find('\0'));
    if (out.size() > capacity - 1) out.resize(capacity - 1);
    return out;
  }

  static std::string Tmsf(int track) {
    std::string tt = std::to_string(track);
    if (tt.size() < 2) tt.insert(tt.begin(), '0');
    return tt + ":00:00:00";
  }

 private:
  struct Scripted {
    uint32_t result;
    std::string reply;
  };
  std::map<std::string, Scripted> scripted_;

  static bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

  // A track number as the device reads it: digits only.
  static std::optional<int> Digits(const std::string& s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoi(s);
  }

  uint32_t Execute(const std::string& c, std::string& reply) {
    if (c == "open cdaudio") {
      if (!cdDrivePresent) return kErrInvalidDeviceName;
      cdOpen = true;
      return 0;
    }
    if (StartsWith(c, "open \"")) return OpenFile(c);
    if (StartsWith(c, "open ")) return kErrFileNotFound;

    if (StartsWith(c, "set cdaudio ") || StartsWith(c, "status cdaudio ") || StartsWith(c, "play cdaudio") ||
        c == "stop cdaudio" || c == "close cdaudio") {
      if (!cdOpen) return kErrInvalidDeviceName;
      return Cd(c, reply);
    }
    if (StartsWith(c, "status MP3Play ") || StartsWith(c, "play MP3Play") || c == "stop MP3Play" ||
        c == "close MP3Play") {
      if (!mp3Open) return kErrInvalidDeviceName;
      return Mp3(c, reply);
    }
    return kErrUnrecognizedCommand;
  }

  // "stop DEVICE" and "close DEVICE", alike for both devices; returns whether `c` was one of them.
  static bool StopOrClose(const std::string& c, const std::string& device, bool& playing, bool& open) {
    if (c == "stop " + device) {
      playing = false;
      return true;
    }
    if (c == "close " + device) {
      playing = false;
      open = false;
      return true;
    }
    return false;
  }

  uint32_t Cd(const std::string& c, std::string& reply) {
    if (c == "set cdaudio time format tmsf") {
      cdTmsf = true;
      return 0;
    }
    if (StopOrClose(c, "cdaudio", cdPlaying, cdOpen)) return 0;
    if (c == "status cdaudio mode") {
      reply = !DiscPresent() ? "not ready" : cdPlaying ? "playing" : "stopped";
      return 0;
    }
    if (!DiscPresent()) return kErrDeviceNotReady;
    if (c == "status cdaudio current track") {
      reply = std::to_string(cdTrack);
      return 0;
    }
    if (c == "status cdaudio number of tracks") {
      reply = std::to_string(Tracks());
      return 0;
    }
    const std::string positionTrack = "status cdaudio position track ";
    if (StartsWith(c, positionTrack)) {
      const std::string arg = c.substr(positionTrack.size());
      const bool negative = !arg.empty() && arg[0] == '-';
      const std::optional<int> n = Digits(negative ? arg.substr(1) : arg);
      if (!n) return kErrBadInteger;
      if (negative || *n < 1 || *n > Tracks()) return kErrOutOfRange;
      reply = Tmsf(*n);
      return 0;
    }
    if (c == "play cdaudio") {
      cdPlaying = true;
      return 0;
    }
    const std::string playFrom = "play cdaudio from ";
    if (StartsWith(c, playFrom)) {
      // "tt:mm:ss:ff"; the module only ever asks for track starts.
      const std::string arg = c.substr(playFrom.size());
      const size_t colon = arg.find(':');
      const std::optional<int> track = Digits(arg.substr(0, colon));
      if (!track || (colon != std::string::npos && arg.substr(colon) != ":00:00:00")) return kErrBadInteger;
      if (*track < 1 || *track > Tracks()) return kErrOutOfRange;
      cdTrack = *track;
      cdPosMs = 0;
      cdPlaying = true;
      return 0;
    }
    return kErrUnrecognizedKeyword;
  }

  uint32_t OpenFile(const std::string& c) {
    // open "<path>" type MPEGVideo Alias MP3Play
    const size_t close = c.find('"', 6);
    if (close == std::string::npos) return kErrNoClosingQuote;
    const std::string path = c.substr(6, close - 6);
    if (c.substr(close + 1) != " type MPEGVideo Alias MP3Play") return kErrUnrecognizedKeyword;
    if (mp3Open) return kErrDuplicateAlias;
    if (playableFiles.find(path) == playableFiles.end()) return kErrFileNotFound;
    mp3Open = true;
    mp3Path = path;
    mp3PosMs = 0;
    mp3Playing = false;
    return 0;
  }

  uint32_t Mp3(const std::string& c, std::string& reply) {
    if (c == "status MP3Play mode") {
      reply = mp3Playing ? "playing" : "stopped";
      return 0;
    }
    if (c == "play MP3Play" || c == "play MP3Play from 0") {
      if (c != "play MP3Play") mp3PosMs = 0;
      if (mp3PosMs < playableFiles[mp3Path]) {
        mp3Playing = true;
        ++mp3Starts;
      }
      return 0;
    }
    if (StopOrClose(c, "MP3Play", mp3Playing, mp3Open)) return 0;
    return kErrUnrecognizedKeyword;
  }
};

}  // namespace tavrin::fake
