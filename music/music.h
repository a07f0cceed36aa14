#pragma once
// Background music of the show: audio CD, one MP3 file or one WAV file (module Sound_03).
//
// The show decides which source plays (BgmKind, the ending of BgmFile) and drives the module:
//   start:           MusicCdOpen + the CD watch timer / MusicWavStart (WAV) / MusicFileOpen + the
//                    MP3 watch timer
//   CD watch tick:   MusicCdWatch, then the CD watch timer stays on while CdWatchActive()
//   MP3 watch tick:  MusicFileWatch
//   keys:            MusicCdPrevTrack (37) / MusicCdNextTrack (39) while BgmKind is 1
//   stop:            MusicCdClose (only while the CD watch timer is on) / MusicWavStop / MusicFileClose
// Nothing here ever shows a message or throws out of an operation: device errors stay inside.
#include <cstdint>
#include <string>

#include "music/mci.h"
#include "startup/settings.h"

namespace tavrin {

// Capacities of the buffers handed to the device.
inline constexpr uint32_t kMciReplyCapacity = 512;  // general replies
inline constexpr uint32_t kMciErrorCapacity = 256;  // error texts
inline constexpr uint32_t kCdModeCapacity = 255;    // "status cdaudio mode"
inline constexpr uint32_t kMp3ModeCapacity = 30;    // "status MP3Play mode"

// Replies of MciExecute that the device did not write.
inline constexpr const char* kMciNoCommandText = "コマンド文字列が指定されていません";
inline constexpr const char* kMciNoErrorText = "Error (文字列が取れません)";

// A reply counts as an error when its upper-cased text contains "ERR" (this catches "Error:...").
bool IsMciErrorReply(const std::string& reply);

// The music operations the show calls (the show's tests record them; Music plays them).
class ShowMusic {
 public:
  virtual ~ShowMusic() = default;
  virtual void MusicCdOpen() = 0;
  virtual void MusicCdWatch() = 0;
  virtual void MusicCdPrevTrack() = 0;
  virtual void MusicCdNextTrack() = 0;
  virtual void MusicCdClose() = 0;
  virtual void MusicFileOpen() = 0;
  virtual void MusicFileWatch() = 0;
  virtual void MusicFileClose() = 0;
  virtual void MusicWavStart() = 0;
  virtual void MusicWavStop() = 0;
  virtual bool CdWatchActive() const = 0;
};

class Music final : public ShowMusic {
 public:
  // Both references must outlive the object. The settings are read at each call.
  Music(Mci& mci, const Settings& settings) : mci_(mci), settings_(settings) {}

  // Audio CD.
  void MusicCdOpen() override;       // "open cdaudio", "set cdaudio time format tmsf"; plays nothing yet
  void MusicCdWatch() override;      // every 200 ms: keeps the disc playing, loops the repeat track
  void MusicCdPrevTrack() override;  // plays from the start of the track before the current one
  void MusicCdNextTrack() override;  // plays from the start of the track after the current one
  void MusicCdClose() override;      // "stop cdaudio", "close cdaudio"
  // False once a watch tick met a device error: the show turns the CD watch timer off for good.
  bool CdWatchActive() const override { return cdWatchActive_; }

  // MP3 file (BgmFile) through the MPEG player, alias MP3Play. A BgmFile that contains a double
  // quote cannot be put safely between the quotes of the open command and is refused: nothing is
  // sent, nothing plays, and the watch's commands fail quietly as for a file that cannot open.
  void MusicFileOpen() override;
  void MusicFileWatch() override;  // every 1000 ms: restarts the file from its beginning when not playing
  void MusicFileClose() override;  // "stop MP3Play", "close MP3Play"

  // WAV file (BgmFile) through PlaySoundA, looping in the background.
  void MusicWavStart() override;
  void MusicWavStop() override;

  // MCI helpers (public for tests).
  // Sends one command with the general reply buffer; returns the result code (0 = success, -1
  // for an empty command, which is not sent). `reply` gets the device's reply, or on failure the
  // error text (kMciNoErrorText when that cannot be had, kMciNoCommandText for an empty command).
  int32_t MciExecute(const std::string& command, std::string& reply);
  // The reply of a status command, or "Error:" and the result code in decimal.
  std::string MciQuery(const std::string& command);
  // "play <device>[ from <from>][ to <to>]"; returns MciExecute's code.
  int32_t MciPlay(const std::string& device, const std::string& from, const std::string& to);
  // True when "status MP3Play mode" (into the kept MP3 mode buffer) begins with "playing".
  bool MusicFileIsPlaying();

 private:
  uint32_t SendNoReply(const std::string& command);

  Mci& mci_;
  const Settings& settings_;
  bool cdWatchActive_ = false;
  std::string cdMode_;   // the CD mode buffer: keeps its content between calls
  std::string mp3Mode_;  // the MP3 mode buffer: likewise
};

}  // namespace tavrin
