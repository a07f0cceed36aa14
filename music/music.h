#pragma once
// Background music of the show: audio CD, one MP3 file or one WAV file.
#include <cstdint>
#include <string>

#include "music/mci.h"
#include "startup/settings.h"

namespace tavrin {

class Music {
 public:
  Music(Mci& mci, const Settings& settings) : mci_(mci), settings_(settings) {}

  void MusicCdOpen();
  void MusicCdWatch();
  void MusicCdPrevTrack();
  void MusicCdNextTrack();
  void MusicCdClose();
  void MusicFileOpen();
  void MusicFileWatch();
  void MusicFileClose();
  void MusicWavStart();
  void MusicWavStop();
  bool CdWatchActive() const { return cdWatchActive_; }

  // MCI helpers (public for tests).
  int32_t MciExecute(const std::string& command, std::string& reply);
  std::string MciQuery(const std::string& command);
  int32_t MciPlay(const std::string& device, const std::string& from, const std::string& to);
  bool MusicFileIsPlaying();

 private:
  Mci& mci_;
  const Settings& settings_;
  bool cdWatchActive_ = false;
  std::string cdMode_;   // keeps its content between calls
  std::string mp3Mode_;  // likewise
};

}  // namespace tavrin
