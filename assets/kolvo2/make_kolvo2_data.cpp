// Writes the puzzle game's data packs into DATA/res: make_kolvo2_data TUNES
// DATA (TUNES: the folder of the tunes' sources). Exits with 1 on any failure,
// 2 on bad usage.
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

#include "assets/kolvo2/data_set.h"
#include "cli/tool_usage.h"

int main(int argc, char **argv) {
  const char usage[] = "usage: make_kolvo2_data TUNES DATA\nWrites kolvo2's "
                       "packs into DATA/res from the tunes' sources in TUNES.\n";
  // Help is checked first, then any argument starting with '-' is rejected before the count, so
  // "-x a b" reports an unknown option.
  if (ToolHelpAsked(argc, argv)) return ToolUsage(usage, true);
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-')
      return ToolMistake("make_kolvo2_data", std::string("unknown option \"") + argv[i] + "\"", usage);
  if (argc != 3)
    return ToolMistake("make_kolvo2_data", "needs TUNES and DATA, " + std::to_string(argc - 1) + " given", usage);
  const std::string res = std::string(argv[2]) + "/res";
  // The mkdir results are ignored, so an existing folder is fine; a real failure surfaces when
  // WritePack cannot make its part file.
  mkdir(argv[2], 0755);
  mkdir(res.c_str(), 0755);
  try {
    // All packs, music included, are built before the first is written, so a missing tune source
    // throws before anything reaches disk.
    for (const k2data::Pack &pack : k2data::BuildPacks(argv[1])) {
      const std::string path = res + "/" + pack.file;
      const std::string error = k2data::WritePack(path, pack.entries);
      if (!error.empty()) {
        std::fprintf(stderr, "make_kolvo2_data: %s\n", error.c_str());
        // A failing pack stops the run, and packs written before it stay in place.
        return 1;
      }
      // Counts the entries' sizes before packing, which is the "unpacked" figure printed.
      size_t bytes = 0;
      for (const k2data::Entry &e : pack.entries)
        bytes += e.bytes.size();
      std::printf("%s: %zu entries, %zu bytes unpacked\n", path.c_str(),
                  pack.entries.size(), bytes);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "make_kolvo2_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
