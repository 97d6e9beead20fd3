/*
 * Builds a PNG file in memory. Each row gets a filter byte of 0 and the rows are deflated with
 * zlib at level 6. The signature then comes first, followed by the IHDR, IDAT and IEND chunks,
 * each framed by a length and a CRC. write_png encodes 3-channel pixels this way and hands the
 * bytes to replace_file.
 */
#include "host/host_png.h"

#include <cerrno>

#include <zlib.h>

#include "files/regular_file.h"
#include "files/replace_file.h"

namespace gp2x::host {
namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  put_be32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  // The CRC covers the type and the data but not the length, so it starts at `start`, after the
  // length word.
  put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

}  // namespace

std::vector<uint8_t> encode_png(const uint8_t* pixels, int width, int height, int channels) {
  const size_t row = static_cast<size_t>(width) * channels;
  std::vector<uint8_t> raw;
  // Each row takes one extra byte for its filter tag: 320 RGB pixels make 961 bytes a row.
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels + y * row, pixels + (y + 1) * row);
  }
  // compressBound gives the worst case; compress2 then lowers packed_size to the real length,
  // which IDAT uses.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  // Any failure of compress2 gives the empty result that write_png reports as out of memory.
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_be32(header, static_cast<uint32_t>(width));
  put_be32(header, static_cast<uint32_t>(height));
  // 8-bit RGB or RGBA, deflate, no interlace.
  header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  chunk(out, "IHDR", header.data(), header.size());
  chunk(out, "IDAT", packed.data(), packed_size);
  chunk(out, "IEND", nullptr, 0);
  return out;
}

bool write_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string* error,
               const char* what) {
  const std::vector<uint8_t> png = encode_png(rgb, width, height);
  if (png.empty()) {
    *error = "cannot write " + std::string(what) + " \"" + path + "\": out of memory";
    return false;
  }
  // A link at the name is replaced, never followed: a link planted where a picture goes
  // must not lead the picture over another file.
  const int result = replace_file(path.c_str(), png.data(), png.size(), system_file_calls(), name_link::replaced);
  if (replace_saved(result)) return true;
  *error = "cannot write " + std::string(what) + " \"" + path + "\": " + regular_file_error(errno);
  return false;
}

}  // namespace gp2x::host
