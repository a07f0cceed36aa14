#include "music/music.h"

#include <new>

#include "common/errors.h"
#include "common/numeric.h"

namespace tavrin {

namespace {

constexpr const char* kCd = "cdaudio";
constexpr const char* kCdCurrentTrack = "status cdaudio current track";
constexpr const char* kCdTrackCount = "status cdaudio number of tracks";
constexpr const char* kCdMode = "status cdaudio mode";
constexpr const char* kCdTrackPosition = "status cdaudio position track ";

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Only the first seven characters of a mode reply count ("stopped", "playing").
bool ModeIs(const std::string& mode, const char* word) { return mode.compare(0, 7, word) == 0; }

// t + step as a 16-bit integer, failing like the integer arithmetic it stands for.
int16_t StepTrack(int16_t t, int step) { return ToInt16(static_cast<double>(t) + step); }

}  // namespace

bool IsMciErrorReply(const std::string& reply) { return UpperAscii(reply).find("ERR") != std::string::npos; }

uint32_t Music::SendNoReply(const std::string& command) {
  std::string none;
  return mci_.SendString(command, none, 0);
}

int32_t Music::MciExecute(const std::string& command, std::string& reply) {
  if (command.empty()) {
    reply = kMciNoCommandText;
    return -1;
  }
  std::string buffer;
  const int32_t code = static_cast<int32_t>(mci_.SendString(command, buffer, kMciReplyCapacity));
  if (code != 0) {
    std::string text;
    if (mci_.GetErrorString(static_cast<uint32_t>(code), text, kMciErrorCapacity)) {
      reply = text;
    } else {
      reply = kMciNoErrorText;
    }
    return code;
  }
  reply = buffer;
  return 0;
}

std::string Music::MciQuery(const std::string& command) {
  std::string reply;
  const int32_t code = MciExecute(command, reply);
  if (code != 0) return "Error:" + FormatPlain(code);
  return reply;
}

int32_t Music::MciPlay(const std::string& device, const std::string& from, const std::string& to) {
  std::string command = "play " + device;
  if (!from.empty()) command += " from " + from;
  if (!to.empty()) command += " to " + to;
  std::string reply;
  return MciExecute(command, reply);
}

void Music::MusicCdOpen() {
  SendNoReply("open cdaudio");
  SendNoReply("set cdaudio time format tmsf");
}

void Music::MusicCdWatch() {
  cdWatchActive_ = true;
  try {
    const std::string cur = MciQuery(kCdCurrentTrack);
    if (IsMciErrorReply(cur)) {
      cdWatchActive_ = false;
      return;
    }
    const std::string n = MciQuery(kCdTrackCount);
    if (IsMciErrorReply(n)) {
      cdWatchActive_ = false;
      return;
    }
    mci_.SendString(kCdMode, cdMode_, kCdModeCapacity);  // result not examined: a failure keeps the old mode
    const bool stopped = ModeIs(cdMode_, "stopped");

    const int16_t repeat = settings_.BgmRepeat;
    if (repeat != 0) {
      // The current track is compared as a number; a reply that is none ends the watch below.
      const std::optional<double> current = ParseStrict(cur);
      if (!current) Raise(ErrorKind::InvalidCall, "current track is not a number: " + cur);
      if (*current != static_cast<double>(repeat) || stopped) {
        const std::string p = MciQuery(kCdTrackPosition + FormatPlain(repeat));
        MciPlay(kCd, p, "");
      }
    } else if (stopped) {
      MciPlay(kCd, "", "");  // plays on from wherever the disc is
    }
  } catch (const std::exception&) {  // any other failure ends the watch like an error reply
    cdWatchActive_ = false;
  }
}

void Music::MusicCdPrevTrack() {
  int16_t t = 0;
  std::string p;
  SkipOnError([&] { t = ToInt16(ParseLenient(MciQuery(kCdCurrentTrack))); });
  // No bound check: before track 1 the position query fails and the play built from its
  // "Error:" text is refused by the device, so the music goes on unchanged.
  SkipOnError([&] { p = MciQuery(kCdTrackPosition + FormatPlain(StepTrack(t, -1))); });
  SkipOnError([&] { MciPlay(kCd, p, ""); });
}

void Music::MusicCdNextTrack() {
  int16_t t = 0;
  std::string p;
  SkipOnError([&] { t = ToInt16(ParseLenient(MciQuery(kCdCurrentTrack))); });
  SkipOnError([&] { p = MciQuery(kCdTrackPosition + FormatPlain(StepTrack(t, +1))); });
  SkipOnError([&] { MciPlay(kCd, p, ""); });
}

void Music::MusicCdClose() {
  SendNoReply("stop cdaudio");
  SendNoReply("close cdaudio");
}

void Music::MusicFileOpen() {
  const std::string& path = settings_.BgmFile;
  // The path sits between double quotes in the command; a quote inside it would end the file
  // name early and let the rest of the path become command words. Such a path is not sent.
  if (path.find('"') != std::string::npos) return;
  if (SendNoReply("open \"" + path + "\" type MPEGVideo Alias MP3Play") == 0) {
    SendNoReply("play MP3Play");
  }
}

bool Music::MusicFileIsPlaying() {
  mci_.SendString("status MP3Play mode", mp3Mode_, kMp3ModeCapacity);
  return ModeIs(mp3Mode_, "playing");
}

void Music::MusicFileWatch() {
  if (!MusicFileIsPlaying()) {
    SendNoReply("stop MP3Play");
    SendNoReply("play MP3Play from 0");
  }
}

void Music::MusicFileClose() {
  SendNoReply("stop MP3Play");
  SendNoReply("close MP3Play");
}

void Music::MusicWavStart() {
  if (mci_.WaveOutGetNumDevs() > 0) {
    mci_.PlayWaveSound(settings_.BgmFile.c_str(), kSndAsync | kSndLoop);
  }
}

void Music::MusicWavStop() { mci_.PlayWaveSound(nullptr, 0); }

}  // namespace tavrin
