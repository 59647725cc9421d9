#include "platform/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace {

// libjpeg's own error handler ends the process; ours jumps back to the decoder instead.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}

// Only C objects live in this frame, so the jump skips no destructor; the picture's buffer
// belongs to the caller and is released there.
bool decode(const unsigned char* data, unsigned long size, JpegPicture& picture) {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = jumpBack;
  trap.manager.output_message = stayQuiet;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  if (static_cast<long>(info.image_width) * info.image_height > MaxJpegPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t{info.output_width} * 3;
  picture.rgb.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.rgb.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool JpegDecodeFile(const std::string& path, JpegPicture& picture) {
  picture = {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  // Every JPEG starts with the start-of-image marker; anything else is not tried at all.
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return false;
  if (decode(data.data(), data.size(), picture)) return true;
  picture = {};
  return false;
}
