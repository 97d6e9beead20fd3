/*
 * Runs the layer's hand-overs and run ends as death tests: a gp2x::execl to any program ends the
 * run with exit code 0 naming that program, or 1 after start_failed; a named exec_program runs
 * instead, with the caller's arguments; a chdir to /usr/gp2x is recorded but not made; and a sleep
 * past until_ms ends the run.
 */
#include <climits>
#include <unistd.h>

#include "tests/host/host_fixture.h"

namespace {

using namespace gp2x;  // host:: and the register accessors

class HandoverTest : public HostTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostTest::SetUp();
  }
};

TEST_F(HandoverTest, MenuHandOverEndsTheProgramCleanly) {
  EXPECT_EXIT(gp2x::execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", nullptr), testing::ExitedWithCode(0),
              "hands over to \"/usr/gp2x/gp2xmenu\"");
  EXPECT_EXIT(gp2x::execl("./ora.lvl", "./ora.lvl", nullptr), testing::ExitedWithCode(0), "\"./ora.lvl\"");
}

// A program that could not start says so first: its hand-over ends the run as a failure.
TEST_F(HandoverTest, AStartThatFailedEndsTheRunWithOne) {
  EXPECT_EXIT(
      {
        gp2x::start_failed();
        gp2x::execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", nullptr);
      },
      testing::ExitedWithCode(1), "hands over to \"/usr/gp2x/gp2xmenu\"");
}

TEST_F(HandoverTest, NamedProgramRunsInstead) {
  settings_.exec_program = "/bin/sh";
  reconfigure();
  // The arguments after the path go to /bin/sh, so its "exit 7" becomes the child's exit code.
  EXPECT_EXIT(gp2x::execl("/usr/gp2x/gp2xmenu", "gp2xmenu", "-c", "exit 7", nullptr), testing::ExitedWithCode(7), "");
}

TEST_F(HandoverTest, ConsoleFolderChangeIsRecordedNotMade) {
  char before[PATH_MAX], after[PATH_MAX];
  ASSERT_TRUE(getcwd(before, sizeof before));
  EXPECT_EQ(gp2x::chdir("/usr/gp2x"), 0);
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
  EXPECT_EQ(host::recorded_chdir(), "/usr/gp2x");
  EXPECT_EQ(gp2x::chdir("/nonexistent/folder"), -1);  // others are real
}

TEST_F(HandoverTest, RunEndsAtTheGivenTime) {
  settings_.until_ms = 50;
  reconfigure();
  gp2x::usleep(40000);
  // 40 of the 50 ms have passed, so this 20 ms sleep crosses the end; the message gives the end
  // time, 50 ms, not 60.
  EXPECT_EXIT(gp2x::usleep(20000), testing::ExitedWithCode(0), "run ended at 50 ms");
}

}  // namespace
