// Setting a file aside as any caller asks: its own suffix and its own number of names. The
// ways of moving a file (and those refused) are kolvo2's record's tests; these are the
// limits a caller sets, and what a call that cannot be made leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/set_aside.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(SetAside, TakesTheFirstFreeOfTheNamesItMayTry) {
  const struct Case {
    const char* what;
    const char* name;
    const char* suffix;
    uint32_t names;
    std::vector<std::string> taken;  // names standing before, each a file of its own
    const char* kept;                // null: nothing moves
    int error;
  } cases[] = {
      {"the first name", "score.dat", "~", 3, {}, "score.dat~", 0},
      {"the last name it may try", "score.dat", ".old", 3, {"score.dat.old", "score.dat.old.1"}, "score.dat.old.2",
       0},
      {"every name it may try taken", "score.dat", ".old", 2, {"score.dat.old", "score.dat.old.1"}, nullptr, EEXIST},
      {"no name to try", "score.dat", ".old", 0, {}, nullptr, EEXIST},
      {"nothing at the name", "", ".old", 3, {}, nullptr, EINVAL},
      {"no file there", "missing", ".old", 3, {}, nullptr, ENOENT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::vector<std::string> expected = k.taken;
    for (const std::string& taken : k.taken) ASSERT_TRUE(WriteWholeFile(dir / taken, {'k'}));
    const bool present = *k.name && std::strcmp(k.name, "missing") != 0;
    if (present) {
      ASSERT_TRUE(WriteWholeFile(dir / k.name, {'f'}));
    }
    const std::string name = *k.name ? std::string(dir / k.name) : std::string();
    std::string kept = "stale";
    errno = 0;
    const int result = set_aside(name.c_str(), k.suffix, k.names, kept);
    const int error = errno;
    if (k.kept) {
      EXPECT_EQ(result, 1) << std::strerror(error);
      EXPECT_EQ(kept, std::string(dir / k.kept));
      EXPECT_EQ(ReadWholeFile(kept), std::vector<uint8_t>{'f'});
      expected.push_back(k.kept);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(error, k.error) << std::strerror(error);
      EXPECT_TRUE(kept.empty());
      if (present) expected.push_back(k.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(dir.path()), expected) << "a file moved that should stay, or a name made";
    for (const std::string& taken : k.taken) EXPECT_EQ(ReadWholeFile(dir / taken), std::vector<uint8_t>{'k'});
  }
}

}  // namespace
