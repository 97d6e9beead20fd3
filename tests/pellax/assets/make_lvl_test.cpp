// The ".lvl" pictures' generator, run as the build runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "pellax/game/render/procedural_art.h"
#include "tests/support/temp_dir.h"

#ifndef PELLAX_MAKE_LVL
#error "PELLAX_MAKE_LVL: the generator to run"
#endif

namespace {

// Runs the generator once into an empty temporary folder and checks each listed picture's size,
// then runs it on a folder that does not exist and expects it to fail.
TEST(ArtTest, GeneratorWritesEveryPictureAtItsExactSize) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string folder = temp.path();
  ASSERT_EQ(std::system((std::string(PELLAX_MAKE_LVL) + " " + folder).c_str()), 0);
  for (int i = 0; i < pellax_art::kLvlPictureCount; ++i) {
    struct stat st;
    ASSERT_EQ(stat((folder + "/" + pellax_art::kLvlPictureNames[i]).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1179648);
  }
  // Standard error goes to /dev/null, so the expected failure prints nothing into the test log.
  EXPECT_NE(std::system((std::string(PELLAX_MAKE_LVL) + " /nonexistent/folder 2>/dev/null").c_str()), 0);
}

}  // namespace
