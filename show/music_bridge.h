/*
 * Forwards each show music call, unchanged and at once, to the same-named method of one Music
 * object, so the bridge adds no state, ordering or error handling of its own.
 */
#pragma once
// Puts the music module behind the show's ShowMusic interface.
#include "music/music.h"
#include "show/show_loop.h"

namespace tavrin {

class MusicBridge final : public ShowMusic {
 public:
  explicit MusicBridge(Music& music) : music_(music) {}
  void MusicCdOpen() override { music_.MusicCdOpen(); }
  void MusicCdWatch() override { music_.MusicCdWatch(); }
  void MusicCdPrevTrack() override { music_.MusicCdPrevTrack(); }
  void MusicCdNextTrack() override { music_.MusicCdNextTrack(); }
  void MusicCdClose() override { music_.MusicCdClose(); }
  void MusicFileOpen() override { music_.MusicFileOpen(); }
  void MusicFileWatch() override { music_.MusicFileWatch(); }
  void MusicFileClose() override { music_.MusicFileClose(); }
  void MusicWavStart() override { music_.MusicWavStart(); }
  void MusicWavStop() override { music_.MusicWavStop(); }
  bool CdWatchActive() const override { return music_.CdWatchActive(); }

 private:
  // Held by reference and not owned: the Music object must outlive the bridge, and the bridge
  // cannot be pointed at another one later.
  Music& music_;
};

}  // namespace tavrin
