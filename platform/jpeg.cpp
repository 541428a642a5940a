#include "platform/jpeg.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include <array>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the setjmp in decode_header or decode_planes. Between
// those and the library's frames there are no C++ objects to destroy.
struct ErrorManager {
  jpeg_error_mgr library;  // first, so that the library's pointer is ours too
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void stop_on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (data ended early, a damaged stretch) leave the picture decoded as
// far as it goes, as jpegdec does; nothing goes to standard error.
void ignore_message(j_common_ptr, int) {}

// A progressive picture may hold any number of scans, each a pass over the
// whole picture: a hostile one could take minutes.
constexpr int MAX_SCANS = 500;

struct Progress {
  jpeg_progress_mgr library;  // first, as above
  ErrorManager* errors;
};

void limit_scans(j_common_ptr info) {
  const auto* decoding = reinterpret_cast<j_decompress_ptr>(info);
  if (decoding->input_scan_number > MAX_SCANS) {
    auto* errors = reinterpret_cast<Progress*>(info->progress)->errors;
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", MAX_SCANS);
    std::longjmp(errors->jump, 1);
  }
}

bool decode_header(jpeg_decompress_struct& info, ErrorManager& errors, std::span<const uint8_t> jpeg) {
  if (setjmp(errors.jump)) {
    return false;
  }
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // jpegdec's settings: planes as stored, the fast integer DCT.
  info.raw_data_out = TRUE;
  info.out_color_space = info.jpeg_color_space;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
  return true;
}

// Decodes into planes already sized for whole blocks by decode_layout.
bool decode_planes(jpeg_decompress_struct& info, ErrorManager& errors, JpegPicture& picture) {
  if (setjmp(errors.jump)) {
    return false;
  }
  jpeg_start_decompress(&info);
  // One row of blocks of every component per call: v_samp_factor x 8 rows each.
  std::array<std::array<JSAMPROW, 4 * DCTSIZE>, 3> rows{};
  std::array<JSAMPARRAY, 3> components{rows[0].data(), rows[1].data(), rows[2].data()};
  for (JDIMENSION band = 0; band < info.total_iMCU_rows; ++band) {
    for (int c = 0; c < picture.planes; ++c) {
      const int band_rows = info.comp_info[c].v_samp_factor * DCTSIZE;
      for (int r = 0; r < band_rows; ++r) {
        rows[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] =
            picture.samples[c].data() +
            (static_cast<std::size_t>(band) * band_rows + r) * static_cast<std::size_t>(picture.stride[c]);
      }
    }
    jpeg_read_raw_data(&info, components.data(), static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE));
  }
  jpeg_finish_decompress(&info);
  return true;
}

// Checks the layout after the header and sizes the planes; false with the
// reason when it is not one we show.
bool decode_layout(const jpeg_decompress_struct& info, JpegPicture& picture, std::string& reason) {
  if (info.image_width > JPEG_MAX_SIDE || info.image_height > JPEG_MAX_SIDE) {
    reason = "picture larger than " + std::to_string(JPEG_MAX_SIDE) + " pixels each way";
    return false;
  }
  const jpeg_component_info* components = info.comp_info;
  if (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1) {
    picture.planes = 1;
    picture.chroma_shift_x = picture.chroma_shift_y = 0;
  } else if (info.jpeg_color_space == JCS_YCbCr && info.num_components == 3) {
    const jpeg_component_info& y = components[0];
    const jpeg_component_info& cb = components[1];
    const jpeg_component_info& cr = components[2];
    const bool chroma_alike = cb.h_samp_factor == cr.h_samp_factor && cb.v_samp_factor == cr.v_samp_factor;
    const auto shift = [](int luma, int chroma) { return luma == chroma ? 0 : luma == 2 * chroma ? 1 : -1; };
    picture.chroma_shift_x = shift(y.h_samp_factor, cb.h_samp_factor);
    picture.chroma_shift_y = shift(y.v_samp_factor, cb.v_samp_factor);
    if (!chroma_alike || picture.chroma_shift_x < 0 || picture.chroma_shift_y < 0) {
      reason = "chroma sampled other than full or half size each way";
      return false;
    }
    picture.planes = 3;
  } else {
    reason = "neither grey nor YCbCr";
    return false;
  }
  for (int c = 0; c < picture.planes; ++c) {
    const jpeg_component_info& component = components[c];
    picture.width[c] = static_cast<int>(component.downsampled_width);
    picture.height[c] = static_cast<int>(component.downsampled_height);
    picture.stride[c] = static_cast<int>(component.width_in_blocks) * DCTSIZE;
    const std::size_t rows = static_cast<std::size_t>(info.total_iMCU_rows) * component.v_samp_factor * DCTSIZE;
    picture.samples[c].resize(rows * static_cast<std::size_t>(picture.stride[c]));
  }
  return true;
}

}  // namespace

bool jpeg_decode(std::span<const uint8_t> jpeg, JpegPicture& picture, std::string* error) {
  ErrorManager errors{};
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = stop_on_error;
  errors.library.emit_message = ignore_message;
  Progress progress{};
  progress.library.progress_monitor = limit_scans;
  progress.errors = &errors;
  jpeg_create_decompress(&info);
  info.progress = &progress.library;

  std::string reason;
  bool decoded = !jpeg.empty() && decode_header(info, errors, jpeg);
  if (jpeg.empty()) {
    reason = "an empty picture";
  } else if (!decoded) {
    reason = errors.message;
  } else if (!decode_layout(info, picture, reason)) {
    decoded = false;
  } else if (!decode_planes(info, errors, picture)) {
    reason = errors.message;
    decoded = false;
  }
  jpeg_destroy_decompress(&info);
  if (!decoded) {
    picture.planes = 0;
    if (error) {
      *error = reason;
    }
  }
  return decoded;
}

FilmPlanes jpeg_planes(const JpegPicture& picture) {
  FilmPlanes planes;
  FilmPlane* targets[3] = {&planes.y, &planes.cb, &planes.cr};
  for (int c = 0; c < picture.planes; ++c) {
    *targets[c] = FilmPlane{picture.samples[c].data(), picture.width[c], picture.height[c], picture.stride[c]};
  }
  planes.chroma_shift_x = picture.chroma_shift_x;
  planes.chroma_shift_y = picture.chroma_shift_y;
  return planes;
}
