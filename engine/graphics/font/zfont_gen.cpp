// Writes the built-in font as a source file: the strip of zfont_design.h compressed with
// the engine's codec. Usage: zfont_gen OUTPUT.cpp; exits with 1 when it cannot, 2 on bad
// usage; --help prints the usage (exit 0).
#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/core/zmod_memory.h"
#include "engine/graphics/font/zfont_design.h"
#include "files/regular_file.h"
#include "files/replace_file.h"

int main(int argc, char** argv) {
  // Answered as every tool of tools/ answers (whose helper lies above the engine).
  const char usage[] =
      "usage: zfont_gen OUTPUT.cpp\n"
      "Writes the engine's built-in font, compressed with its codec, as a C++ source file.\n";
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc != 2 || first[0] == '-') {
    if (argc == 2) std::fprintf(stderr, "zfont_gen: unknown option \"%s\"\n", first.c_str());
    else std::fprintf(stderr, "zfont_gen: needs one OUTPUT.cpp, %d given\n", argc - 1);
    std::fputs(usage, stderr);
    return 2;
  }
  static uint8_t strip[zfont::kBytes];
  if (!zfont::RenderStrip(strip)) {
    std::fprintf(stderr, "zfont_gen: the glyphs do not fit the strip\n");
    return 1;
  }
  static uint8_t packed[zfont::kBytes + 64];
  uint32_t length = sizeof(packed);
  ClassZMemory memory;
  if (!memory.Compress(packed, length, strip, sizeof(strip))) {
    std::fprintf(stderr, "zfont_gen: compression failed\n");
    return 1;
  }
  std::string text =
      "// Generated at build time by engine/graphics/font/zfont_gen from engine/graphics/font/zfont_design.h.\n"
      "#include \"engine/graphics/zdsp_base.h\"\n\n"
      "const uint32_t zinternalfont_size = " + std::to_string(length) + ";\n"
      "const uint8_t zinternalfont[] = {";
  for (uint32_t i = 0; i < length; ++i) {
    char byte[16];
    std::snprintf(byte, sizeof byte, "%s0x%02X,", i % 16 ? " " : "\n    ", packed[i]);
    text += byte;
  }
  text += "\n};\n";
  // Replaced whole, so that a failed run leaves no half file for the build.
  switch (replace_file(argv[1], text.data(), text.size())) {
    case REPLACE_SAVED:
    case REPLACE_SAVED_UNSYNCED:
      return 0;
    case REPLACE_READONLY:
      std::fprintf(stderr, "zfont_gen: %s is read-only\n", argv[1]);
      return 1;
    default:
      std::fprintf(stderr, "zfont_gen: cannot write %s: %s\n", argv[1], regular_file_error(errno));
      return 1;
  }
}
