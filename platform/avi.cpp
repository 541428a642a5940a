#include "platform/avi.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint64_t NANOSECONDS = 1'000'000'000;

constexpr uint32_t fourcc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// The bytes of one chunk or list, [begin, end) inside the file.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct Bytes {
  std::span<const uint8_t> data;

  // Little-endian reads at `at`, zero where `at` leaves no room in `within`.
  uint32_t u32(std::size_t at, Span within) const {
    if (at < within.begin || at > within.end || within.end - at < 4) {
      return 0;
    }
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  }
  uint16_t u16(std::size_t at, Span within) const {
    if (at < within.begin || at > within.end || within.end - at < 2) {
      return 0;
    }
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
  }
};

// One chunk of a list: its id, its data, and whether the data is all there.
struct Chunk {
  uint32_t id = 0;
  uint32_t list_type = 0;  // for RIFF and LIST chunks
  Span data;               // after the header (and a list's type)
  bool whole = false;
};

// The chunks of `list` in turn. A chunk whose data runs past the list is cut
// at its end and is the last one.
class ChunkWalk {
 public:
  ChunkWalk(const Bytes& bytes, Span list) : bytes_(bytes), list_(list), at_(list.begin) {}

  bool next(Chunk& chunk) {
    if (at_ > list_.end || list_.end - at_ < 8) {
      return false;
    }
    chunk.id = bytes_.u32(at_, list_);
    const uint64_t size = bytes_.u32(at_ + 4, list_);
    const std::size_t data = at_ + 8;
    const std::size_t room = list_.end - data;
    chunk.whole = size <= room;
    chunk.data = {data, data + static_cast<std::size_t>(std::min<uint64_t>(size, room))};
    chunk.list_type = 0;
    if ((chunk.id == fourcc("RIFF") || chunk.id == fourcc("LIST")) && chunk.data.end - chunk.data.begin >= 4) {
      chunk.list_type = bytes_.u32(chunk.data.begin, chunk.data);
      chunk.data.begin += 4;
    }
    // Chunks start on even offsets: an odd size is followed by a pad byte.
    at_ = chunk.whole ? static_cast<std::size_t>(std::min<uint64_t>(data + size + (size & 1), list_.end)) : list_.end;
    return true;
  }

 private:
  const Bytes& bytes_;
  Span list_;
  std::size_t at_;
};

// What the headers say about one stream, in the order of the strl lists.
struct StreamHeader {
  uint32_t type = 0;  // vids, auds
  uint32_t scale = 0;
  uint32_t rate = 0;
  uint32_t compression = 0;  // a picture stream's format
  uint16_t format_tag = 0;   // a sound stream's format
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t byte_rate = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
};

StreamHeader read_stream(const Bytes& bytes, Span strl) {
  StreamHeader stream;
  ChunkWalk walk(bytes, strl);
  Chunk chunk;
  while (walk.next(chunk)) {
    const Span d = chunk.data;
    if (chunk.id == fourcc("strh")) {
      stream.type = bytes.u32(d.begin, d);
      stream.scale = bytes.u32(d.begin + 20, d);
      stream.rate = bytes.u32(d.begin + 24, d);
    } else if (chunk.id == fourcc("strf") && stream.type == fourcc("vids")) {
      stream.compression = bytes.u32(d.begin + 16, d);
    } else if (chunk.id == fourcc("strf") && stream.type == fourcc("auds")) {
      stream.format_tag = bytes.u16(d.begin, d);
      stream.channels = bytes.u16(d.begin + 2, d);
      stream.sample_rate = bytes.u32(d.begin + 4, d);
      stream.byte_rate = bytes.u32(d.begin + 8, d);
      stream.block_align = bytes.u16(d.begin + 12, d);
      stream.bits = bytes.u16(d.begin + 14, d);
    }
  }
  return stream;
}

bool is_motion_jpeg(const StreamHeader& stream) {
  // Upper case, as the codes are written either way.
  const uint32_t code = stream.compression & ~0x20202020u;
  return stream.type == fourcc("vids") && stream.scale > 0 && stream.rate > 0 &&
         (code == fourcc("MJPG") || code == fourcc("JPEG"));
}

bool is_pcm(const StreamHeader& stream) {
  constexpr uint16_t WAVE_FORMAT_PCM = 1;
  constexpr uint32_t MOST_SAMPLES_A_SECOND = 768'000;
  return stream.type == fourcc("auds") && stream.format_tag == WAVE_FORMAT_PCM &&
         (stream.channels == 1 || stream.channels == 2) && (stream.bits == 8 || stream.bits == 16) &&
         stream.block_align == stream.channels * stream.bits / 8 && stream.sample_rate > 0 &&
         stream.sample_rate <= MOST_SAMPLES_A_SECOND;
}

// The last two letters of a movi chunk's id: what it holds.
constexpr uint32_t chunk_kind(const char (&text)[3]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1]))
                                                                    << 8;
}

// The stream a movi chunk belongs to ("01wb": stream 1), or -1.
int chunk_stream(uint32_t id) {
  const int tens = static_cast<int>(id & 0xFF) - '0';
  const int ones = static_cast<int>((id >> 8) & 0xFF) - '0';
  return tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9 ? tens * 10 + ones : -1;
}

struct Streams {
  int video = -1;  // index of the stream read, -1 when none
  int audio = -1;
};

void read_movi(const Bytes& bytes, Span movi, const Streams& streams, AviFile& file, int depth = 0) {
  ChunkWalk walk(bytes, movi);
  Chunk chunk;
  while (walk.next(chunk)) {
    if (chunk.id == fourcc("LIST") && chunk.list_type == fourcc("rec ") && depth == 0) {
      read_movi(bytes, chunk.data, streams, file, depth + 1);
      continue;
    }
    if (!chunk.whole) {
      break;
    }
    const int stream = chunk_stream(chunk.id);
    if (stream < 0) {
      continue;
    }
    const uint32_t kind = chunk.id >> 16;
    const AviChunk data{chunk.data.begin, chunk.data.end - chunk.data.begin};
    if (stream == streams.video && (kind == chunk_kind("dc") || kind == chunk_kind("db"))) {
      file.video->frames.push_back(data);
    } else if (stream == streams.audio && kind == chunk_kind("wb")) {
      file.audio->chunks.push_back(data);
      file.audio->bytes += data.size;
    }
  }
}

// count * 10^9 / per_second rounded down, as GStreamer computes times;
// saturates instead of overflowing.
uint64_t nanoseconds(uint64_t count, uint32_t per_second) {
  const uint64_t seconds = count / per_second;
  const uint64_t rest = count % per_second;  // below 2^32: times 10^9 stays below 2^64
  if (seconds > (std::numeric_limits<uint64_t>::max() - NANOSECONDS) / NANOSECONDS) {
    return std::numeric_limits<uint64_t>::max();
  }
  return seconds * NANOSECONDS + rest * NANOSECONDS / per_second;
}

}  // namespace

std::optional<AviFile> avi_parse(std::span<const uint8_t> data, std::string* error) {
  const Bytes bytes{data};
  const auto refuse = [&](const char* why) -> std::optional<AviFile> {
    if (error) {
      *error = why;
    }
    return std::nullopt;
  };
  ChunkWalk top(bytes, Span{0, data.size()});
  Chunk riff;
  if (!top.next(riff) || riff.id != fourcc("RIFF") || riff.list_type != fourcc("AVI ")) {
    return refuse("not an AVI file");
  }

  std::vector<StreamHeader> headers;
  std::vector<Span> movis;
  bool headers_read = false;
  // The first RIFF holds the headers; OpenDML files continue in RIFF AVIX.
  do {
    if (riff.id != fourcc("RIFF") || (riff.list_type != fourcc("AVI ") && riff.list_type != fourcc("AVIX"))) {
      continue;
    }
    ChunkWalk walk(bytes, riff.data);
    Chunk chunk;
    while (walk.next(chunk)) {
      if (chunk.id != fourcc("LIST")) {
        continue;
      }
      if (chunk.list_type == fourcc("hdrl") && !headers_read) {
        headers_read = true;
        ChunkWalk lists(bytes, chunk.data);
        Chunk strl;
        while (lists.next(strl)) {
          if (strl.id == fourcc("LIST") && strl.list_type == fourcc("strl")) {
            headers.push_back(read_stream(bytes, strl.data));
          }
        }
      } else if (chunk.list_type == fourcc("movi")) {
        movis.push_back(chunk.data);
      }
    }
  } while (top.next(riff));
  if (!headers_read) {
    return refuse("an AVI file without headers");
  }

  AviFile file;
  Streams streams;
  constexpr int MOST_STREAMS = 100;  // as two digits number them in the chunks
  for (int i = 0; i < static_cast<int>(std::min<std::size_t>(headers.size(), MOST_STREAMS)); ++i) {
    const StreamHeader& stream = headers[static_cast<std::size_t>(i)];
    if (streams.video < 0 && is_motion_jpeg(stream)) {
      streams.video = i;
      file.video = AviVideo{stream.scale, stream.rate, {}};
    } else if (streams.audio < 0 && is_pcm(stream)) {
      streams.audio = i;
      AviAudio audio;
      audio.channels = stream.channels;
      audio.sample_rate = static_cast<int>(stream.sample_rate);
      audio.bits = stream.bits;
      audio.block_align = stream.block_align;
      audio.byte_rate = stream.byte_rate > 0 ? stream.byte_rate : stream.sample_rate * stream.block_align;
      file.audio = audio;
    }
  }
  for (const Span& movi : movis) {
    read_movi(bytes, movi, streams, file);
  }
  return file;
}

uint64_t avi_frame_time(const AviVideo& video, std::size_t frame) {
  return nanoseconds(static_cast<uint64_t>(frame) * video.scale, video.rate);
}

uint64_t avi_length(const AviFile& file) {
  uint64_t length = 0;
  if (file.video) {
    length = avi_frame_time(*file.video, file.video->frames.size());
  }
  if (file.audio) {
    length = std::max(length, nanoseconds(file.audio->bytes, file.audio->byte_rate));
  }
  return length;
}
