// platform/media.h without GStreamer: the film read by our own AVI reader,
// its pictures decoded by libjpeg-turbo and handed to the caller at their
// times on a steady clock, its sound queued to an SDL audio device of its own
// (SDL converts it to whatever the device takes).

#include "platform/film_avi.h"
#include "platform/film_picture.h"
#include "platform/media.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait between two looks at the clock: the caller's pump runs at
// least this often.
constexpr uint64_t LONGEST_WAIT_NS = 10'000'000;

}  // namespace

struct MediaPlayer {
  FilmAvi film;
  uint64_t length = 0;
  JpegPicture decoded;
  std::vector<uint32_t> picture;     // 0xFFRRGGBB: bytes B, G, R, x
  std::optional<std::size_t> shown;  // the picture handed out last in this playback
  MediaVideoOutput output{};

  bool audio_system = false;  // SDL's audio started for this player
  SDL_AudioDeviceID device = 0;
  std::vector<float> sound;  // the sound track, interleaved stereo at its own rate

  bool running = false;
  Clock::time_point started;  // where position 0 is while running
  uint64_t position = 0;      // nanoseconds into the film while not running

  bool failed = true;
  std::string error;

  MediaPlayer() = default;
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;
  ~MediaPlayer() {
    if (device != 0) {
      SDL_CloseAudioDevice(device);
    }
    if (audio_system) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
};

namespace {

uint64_t current_position(const MediaPlayer& player) {
  if (!player.running) {
    return player.position;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - player.started).count();
  return static_cast<uint64_t>(std::max<int64_t>(elapsed, 0));
}

// The device on which the sound track plays; none when the machine has no
// audio output or the film no sound.
void open_audio(MediaPlayer& player) {
  const std::optional<AviAudio>& audio = player.film.avi.audio;
  if (!audio || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return;
  }
  player.audio_system = true;
  SDL_AudioSpec wanted{};
  wanted.freq = audio->sample_rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  // No allowed changes: SDL converts to whatever the device really takes.
  player.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
}

// Queues the sound from `position` on, dropping what was queued before.
void queue_sound(MediaPlayer& player, uint64_t position) {
  if (player.device == 0) {
    return;
  }
  SDL_ClearQueuedAudio(player.device);
  const uint64_t frame = position / 1000 * static_cast<uint64_t>(player.film.avi.audio->sample_rate) / 1'000'000;
  const std::size_t first = std::min<std::size_t>(2 * static_cast<std::size_t>(frame), player.sound.size());
  // SDL counts the bytes queued at once in 32 bits.
  constexpr std::size_t PIECE = std::size_t{1} << 22;  // samples
  for (std::size_t at = first; at < player.sound.size(); at += PIECE) {
    SDL_QueueAudio(player.device, player.sound.data() + at,
                   static_cast<Uint32>(std::min(PIECE, player.sound.size() - at) * sizeof(float)));
  }
  SDL_PauseAudioDevice(player.device, 0);
}

// The picture of `position`, when it differs from the one handed out last.
void show_picture(MediaPlayer& player, uint64_t position) {
  const std::optional<std::size_t> reached = film_avi_picture_at(player.film, position);
  if (!reached || reached == player.shown) {
    return;
  }
  player.shown = reached;
  if (!player.output.present || !film_avi_decode(player.film, *reached, player.decoded)) {
    return;
  }
  // At the film's own size: the presentation scales it.
  const FilmPlanes planes = jpeg_planes(player.decoded);
  const int width = planes.y.width;
  const int height = planes.y.height;
  player.picture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  film_picture_convert(planes, width, height, player.picture);
  player.output.present(reinterpret_cast<const uint8_t*>(player.picture.data()), width, height, width * 4);
}

// When the picture after the one shown is due; the end when there is none.
uint64_t next_picture_time(const MediaPlayer& player) {
  const std::size_t next = player.shown ? *player.shown + 1 : 0;
  return next < player.film.picture_times.size() ? player.film.picture_times[next] : player.length;
}

}  // namespace

MediaPlayerHandle media_open(const char* path, MediaAudio audio) {
  auto player = std::make_unique<MediaPlayer>();
  if (!film_avi_load(path, player->film, &player->error)) {
    return MediaPlayerHandle(player.release());
  }
  if (player->film.pictures.empty() && !player->film.avi.audio) {
    player->error = "neither motion-JPEG pictures nor PCM sound";
    return MediaPlayerHandle(player.release());
  }
  // Prerolled as GStreamer's player is: the first picture decodes.
  std::string why;
  if (!player->film.pictures.empty() && !film_avi_decode(player->film, 0, player->decoded, &why)) {
    player->error = "its first picture cannot be decoded: " + why;
    return MediaPlayerHandle(player.release());
  }
  player->length = avi_length(player->film.avi);
  player->failed = false;
  if (audio == MediaAudio::output) {
    open_audio(*player);
  }
  if (player->device != 0) {
    player->sound = film_avi_sound(player->film);
  }
  return MediaPlayerHandle(player.release());
}

void media_close(MediaPlayer* player) { std::unique_ptr<MediaPlayer> closing(player); }

void media_set_video_output(MediaPlayer* player, MediaVideoOutput output) { player->output = output; }

void media_rewind(MediaPlayer* player) {
  if (player->failed) {
    return;
  }
  player->shown.reset();
  player->position = 0;
  if (player->running) {
    player->started = Clock::now();
    queue_sound(*player, 0);
  }
}

void media_run(MediaPlayer* player) {
  if (player->failed || player->running) {
    return;
  }
  player->running = true;
  player->started = Clock::now() - std::chrono::nanoseconds(player->position);
  queue_sound(*player, player->position);
}

void media_wait_for_completion(MediaPlayer* player) {
  // Without media_run nothing plays: rather than wait for ever, return.
  while (!player->failed && player->running) {
    const uint64_t position = current_position(*player);
    show_picture(*player, position);
    if (player->output.pump) {
      player->output.pump();
    }
    if (position >= player->length) {
      return;
    }
    const uint64_t wake = std::min({next_picture_time(*player), player->length, position + LONGEST_WAIT_NS});
    const uint64_t now = current_position(*player);
    if (wake > now) {
      SDL_Delay(static_cast<Uint32>((wake - now + 999'999) / 1'000'000));
    }
  }
}

bool media_failed(const MediaPlayer* player) { return player->failed; }

std::string media_error(const MediaPlayer* player) { return player->failed ? player->error : std::string(); }
