/*
 * Wraps one speaker of the sound library. Initialize stores the volumes and the all-off setting,
 * and Open tries 16-bit and then 8-bit output; a refusal sets failed, and no later open is tried.
 * LoadPack reads entries by position into buffers that stay allocated until ReleaseEffects or
 * ReleaseMusics frees them. Music uses a current slot and a previous slot. PlayBgm moves the
 * playing music to the previous slot through HandOver, and Update fades the new music in and the
 * old one out using the time stored in times[0]. curmusic and prevmusic say what should play,
 * while curstarted and prevstarted say which channel is live, so RestartMusics can bring channels
 * back after a volume or all-off change.
 */
#include "kolvo2/rules/game_sound.h"

#include <cstdio>
#include <string>

#include "engine/core/zmod_file.h"
#include "engine/core/zmod_memory.h"
#include "engine/core/zmod_vtimer.h"

namespace {

constexpr bool kStereo = true;
// Update raises the fade-in level by the full elapsed time but lowers the fade-out level by half
// of it; with d = 100 the new music gains 100 and the old one loses 50, so 0 to 1000 takes 1 s in
// and 1000 to 0 takes 2 s out.
constexpr uint32_t kFadeOutDivisor = 2;  // the old music fades out at half the fade-in speed

// Differences of this count are taken unsigned, so a wrap of the counter still yields the elapsed
// amount.
uint32_t Now() { return ClassZRTimer::Count(); }

}  // namespace

// speaker refers to the member ownspeaker, so every call below goes through the one reference
// whichever constructor ran.
ClassSound::ClassSound() : speaker(ownspeaker) {}

ClassSound::ClassSound(qssSpeaker& given) : speaker(given) {}

ClassSound::~ClassSound() { Cleanup(); }

// A failure is checked before the open state, so a failed wrapper never reports 1. Setting every
// stamp to now means no effect starts within 80 ms of this call, and the first Update fades from
// this moment.
int ClassSound::Initialize(bool allOff, uint32_t sfxVolume, uint32_t bgmVolume, ZCD* context) {
  if (failed) return 0;
  if (open) return 1;
  if (context) zcd = context;
  const uint32_t now = Now();
  for (uint32_t& t : times) t = now;
  sfxvolume = sfxVolume;
  bgmvolume = bgmVolume;
  alloff = allOff;
  // The speaker stays closed; Update opens it on the first frame all-off is false.
  if (alloff) return 1;
  return Open();
}

int ClassSound::Open() {
  if (failed || alloff) return 0;
  if (open) return 1;
  int result;
  // A nonzero result counts as refusal, so a device without 16-bit output is tried once more at 8
  // bits.
  if (bits == 0) {
    result = speaker.open(RATE, 16, kStereo, MUSIC_CHANNELS, SOUND_CHANNELS);
    if (result != 0) result = speaker.open(RATE, 8, kStereo, MUSIC_CHANNELS, SOUND_CHANNELS);
  } else {
    result = speaker.open(RATE, bits, kStereo, MUSIC_CHANNELS, SOUND_CHANNELS);
  }
  if (result != 0) {
    // Marked for good: a device that refused once is not tried again every frame.
    failed = true;
    return 0;
  }
  // The volumes stored by Initialize or by VolumeSfx/VolumeBgm while closed reach the speaker
  // here.
  speaker.volumeSounds(sfxvolume);
  speaker.volumeMusics(bgmvolume);
  suspended = false;
  open = true;
  return 1;
}

void ClassSound::Suspend() {
  if (!open || alloff || suspended) return;
  speaker.suspend();
  suspended = true;
}

void ClassSound::Resume() {
  if (!open || alloff || !suspended) return;
  speaker.resume();
  suspended = false;
}

template <class Playable, uint32_t N>
int ClassSound::LoadPack(const char* folder, const char* pack, Playable (&items)[N],
                         uint8_t* (&data)[N], uint32_t& found) {
  // A null folder counts as the working folder; the backslash path is the one opened, and the
  // slash form is only printed.
  const std::string path = std::string(folder ? folder : "") + "res\\" + pack;
  // The game goes on silent without them, so a player is told which pack to look at.
  const std::string shown = std::string(folder ? folder : "") + "res/" + pack;
  ClassZFile file;
  // Read access is all loading needs: a pack in a read-only folder still plays.
  if (!file.Open(path.c_str(), ZFILE_MODE_READ)) {
    std::fprintf(stderr, "kolvo2: cannot open %s: missing, or not a pack\n", shown.c_str());
    return 0;
  }
  const uint32_t count = file.PackContainFiles();
  if (count == 0) std::fprintf(stderr, "kolvo2: %s holds no entries\n", shown.c_str());
  // Entries beyond the array are ignored: a pack of 10 entries loads 8 effects, or 2 musics.
  found = count < N ? count : N;
  for (uint32_t i = 0; i < found; ++i) {
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    // The entry's size bounds every read the library makes of it.
    const bool read = file.PackGetFileData(buffer, size, i) == ZPK_OK && buffer;
    // The slot is destroyed and its buffer freed; data[i] stays null from the release that ran
    // before loading.
    if (!read || items[i].load(buffer, size, false) != 0) {
      std::fprintf(stderr, "kolvo2: cannot %s entry %u of %s; it stays silent\n",
                   read ? "load" : "read", i + 1, shown.c_str());
      items[i].destroy();
      ClassZMemory::DeAlloc(buffer);
      continue;
    }
    // The buffer is kept because the sample plays straight from it; it is freed only by the
    // release functions.
    data[i] = buffer;
  }
  file.Close();
  return 1;
}

int ClassSound::LoadSfxFiles(const char* folder) {
  // Releasing first frees the earlier buffers and sets the count to 0, even when the new pack then
  // fails to open.
  ReleaseEffects();
  return LoadPack(folder, "sfx.zpk", effects, sfxdata, sfxfound);
}

int ClassSound::LoadBgmFiles(const char* folder) {
  ReleaseMusics();
  return LoadPack(folder, "bgm.zpk", musics, bgmdata, bgmfound);
}

void ClassSound::ReleaseEffects() {
  // The mixer may be reading a buffer: its channels stop first (stop returns once the
  // mixer is done with them).
  if (speaker.isOpen()) speaker.stopSounds();
  for (uint32_t i = 0; i < EFFECTS; ++i) {
    effects[i].destroy();
    ClassZMemory::DeAlloc(sfxdata[i]);
    sfxdata[i] = nullptr;
  }
  sfxfound = 0;
}

void ClassSound::ReleaseMusics() {
  // Both music channels stop before the modules are destroyed, and their started numbers return to
  // 0.
  StopMusic(prevstarted, prevchannel);
  StopMusic(curstarted, curchannel);
  if (speaker.isOpen()) speaker.stopMusics();
  for (uint32_t i = 0; i < MUSICS; ++i) {
    musics[i].destroy();
    ClassZMemory::DeAlloc(bgmdata[i]);
    bgmdata[i] = nullptr;
  }
  bgmfound = 0;
}

// Effects are numbered from 1: effect 3 plays effects[2] and is stamped in times[3].
void ClassSound::PlaySfx(uint16_t effect) {
  if (!open || effect == 0 || sfxvolume == 0 || alloff || effect > sfxfound) return;
  // Example: effect 3 started at 1000 is ignored at 1050 and plays again at 1080.
  if (Now() - times[effect] < REPEAT_MS) return;
  speaker.playSound(&effects[effect - 1], QSS_ANY_CHANNEL);
  times[effect] = Now();
}

void ClassSound::StartMusic(uint16_t music, uint16_t& started, int32_t& channel) {
  // The speaker picks any free music channel.
  const int index = speaker.playMusic(&musics[music - 1], QSS_ANY_CHANNEL);
  // A music the speaker cannot start stays unstarted: none of its channels is touched.
  if (index < 0) return;
  started = music;
  channel = index;
}

// started 0 means no live channel, so a second stop is harmless; a channel index the speaker does
// not return is skipped.
void ClassSound::StopMusic(uint16_t& started, int32_t channel) {
  if (started == 0) return;
  if (qssChannel* c = speaker.channel(channel)) c->stop();
  started = 0;
}

void ClassSound::MusicVolume(uint16_t started, int32_t channel, uint32_t level) {
  if (started == 0) return;
  // Fade levels 0..1000 map onto the channel's 0..64 scale: level 500 gives 32.
  if (qssChannel* c = speaker.channel(channel)) c->volume(level * 64 / LEVEL_FULL);
}

// A music still fading out is cut first, so at most two musics sound. The old one fades from the
// level its fade-in had reached: switching at level 300 fades it out over 600 ms.
void ClassSound::HandOver() {
  StopMusic(prevstarted, prevchannel);
  prevchannel = curchannel;
  prevstarted = curstarted;
  prevmusic = curmusic;
  fadeout = fadein;
  curmusic = 0;
  curstarted = 0;
}

// Neither fade level is touched; the next Update applies them to the new channels.
void ClassSound::RestartMusics() {
  if (curmusic != 0 && curstarted == 0) StartMusic(curmusic, curstarted, curchannel);
  if (prevmusic != 0 && prevstarted == 0) StartMusic(prevmusic, prevstarted, prevchannel);
}

// While closed the music is only remembered, with its fade at 0, and any fade-out is dropped;
// Update replays it through this function once the speaker opens.
void ClassSound::PlayBgm(uint16_t music) {
  if (!open) {
    if (music >= 1 && music <= bgmfound) {
      curmusic = music;
      fadein = 0;
    }
    fadeout = 0;
    prevmusic = 0;
    return;
  }
  // Only a music whose channel is live counts as already playing; a remembered one with curstarted
  // 0 goes through the hand-over again.
  if (music == curstarted) return;
  // This runs before the range check, so 0 or an unknown number still fades the current music out.
  if (curmusic != 0) HandOver();
  if (music == 0 || music > bgmfound) return;
  musics[music - 1].loop(true);
  fadein = 0;
  curmusic = music;
  // RestartMusics (from VolumeBgm or Update) starts it later.
  if (suspended || alloff || bgmvolume == 0) return;  // remembered only
  StartMusic(music, curstarted, curchannel);
}

void ClassSound::StopBgm() {
  if (open && curmusic != 0) HandOver();
}

void ClassSound::VolumeSfx(uint8_t volume) {
  sfxvolume = volume;
  if (open) speaker.volumeSounds(volume);
}

// Only crossings of 0 start or stop channels; curmusic and prevmusic are kept, so raising the
// volume again restarts both with their fade levels.
void ClassSound::VolumeBgm(uint8_t volume) {
  const uint32_t before = bgmvolume;
  bgmvolume = volume;
  if (open && !alloff) {
    if (before == 0 && volume != 0) {
      RestartMusics();
    } else if (before != 0 && volume == 0) {
      StopMusic(prevstarted, prevchannel);
      StopMusic(curstarted, curchannel);
    }
  }
  if (open) speaker.volumeMusics(volume);
}

void ClassSound::Update(bool allOff) {
  const uint32_t now = Now();
  // Read before opening, so the first fade step spans the time since the last update or since
  // Initialize.
  const uint32_t last = times[0];
  if (!open && !allOff) {
    // Open refuses while alloff is set, so the flag is cleared first; the remembered music then
    // replays, because curstarted is still 0.
    alloff = false;
    if (!Open()) return;
    if (curmusic != 0) PlayBgm(curmusic);
  }
  // Turning all-off on stops the channels before suspending, and turning it off resumes before
  // restarting, so no channel starts on a suspended speaker.
  if (allOff != alloff) {
    if (allOff) {
      if (open && bgmvolume != 0) {
        StopMusic(prevstarted, prevchannel);
        StopMusic(curstarted, curchannel);
      }
      speaker.suspend();
    } else {
      speaker.resume();
      if (bgmvolume != 0) RestartMusics();
    }
    alloff = allOff;
  }
  const uint32_t d = now - last;
  if (curmusic != 0) {
    // Written so the sum cannot pass the limit: fadein 950 with d 100 gives 1000, and fadein 200
    // with d 16 gives 216.
    fadein = d >= LEVEL_FULL - fadein ? LEVEL_FULL : fadein + d;
    MusicVolume(curstarted, curchannel, fadein);
  }
  if (prevmusic != 0) {
    const uint32_t half = d / kFadeOutDivisor;
    // Example: fadeout 30 with d 100 gives half 50, so it reaches 0; the channel is stopped and
    // the previous slot emptied.
    fadeout = half >= fadeout ? 0 : fadeout - half;
    if (fadeout == 0) {
      StopMusic(prevstarted, prevchannel);
      prevmusic = 0;
    } else {
      MusicVolume(prevstarted, prevchannel, fadeout);
    }
  }
  // Stamped last, so the next frame's d is the time between updates.
  times[0] = now;
}

void ClassSound::Cleanup() {
  if (open) {
    // The playing music becomes the previous one, so its channel is stopped by the release after
    // the close.
    if (curmusic != 0) HandOver();
    open = false;
    // A speaker suspended by Suspend (and not by all-off) is resumed before it closes.
    if (suspended && !alloff) speaker.resume();
    suspended = false;
  }
  // Closing joins the writer: after it no buffer below is read any more.
  speaker.close();
  ReleaseEffects();
  ReleaseMusics();
}
