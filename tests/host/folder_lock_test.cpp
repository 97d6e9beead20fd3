// One game per folder: a game that opens its screen in a folder where another game runs
// is refused with exit code 2 and one line naming the folder; the lock play.sh took and
// handed over is the game's own; a program without the host's settings (a test) or
// without a screen takes no lock. Each program is a child process of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_folder_lock.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs lock_working_folder(device) in a child in `folder` with the given environment
// (GP2X_HEADLESS and GP2X_FOLDER_LOCK, null: unset); its exit code (0 when it went on), and
// what it said.
int StartIn(const std::string& folder, const char* device, const char* headless, const char* handed,
            std::string* said) {
  static const TempDir aside;
  const std::string errors = aside / "said.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0 || !std::freopen(errors.c_str(), "w", stderr)) _exit(127);
    headless ? setenv("GP2X_HEADLESS", headless, 1) : unsetenv("GP2X_HEADLESS");
    handed ? setenv(gp2x::host::kFolderLockVariable, handed, 1) : unsetenv(gp2x::host::kFolderLockVariable);
    gp2x::host::lock_working_folder(device);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::vector<uint8_t> bytes = ReadWholeFile(errors);
  *said = std::string(bytes.begin(), bytes.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, ASecondGameInAFolderIsRefusedAndTheLockHandedOverIsTheGames) {
  TempDir base;
  const std::string folder = base / "game";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string said;
  // Nobody holds the folder: the game goes on.
  EXPECT_EQ(StartIn(folder, "/dev/fb0", "1", nullptr, &said), 0) << said;

  // A game runs there: this process holds the lock as that game would.
  const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(StartIn(folder, "/dev/fb0", "0", nullptr, &said), 2);
  EXPECT_EQ(said.rfind("gp2x host: a game already runs in " + folder + ",", 0), 0u) << said;
  EXPECT_NE(said.find("--dir DIR"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
  // Neither a program without the host's settings, nor the sound device, takes the lock.
  EXPECT_EQ(StartIn(folder, "/dev/fb0", nullptr, nullptr, &said), 0) << said;
  EXPECT_EQ(StartIn(folder, "/dev/dsp", "1", nullptr, &said), 0) << said;
  // The descriptor of the lock handed over (as play.sh hands it to the game it starts) is
  // the game's own; one of another folder, or a number that names no folder, is not.
  const std::string number = std::to_string(held);
  EXPECT_EQ(StartIn(folder, "/dev/fb0", "1", number.c_str(), &said), 0) << said;
  EXPECT_EQ(StartIn(base.path(), "/dev/fb0", "1", number.c_str(), &said), 0) << "another folder is free";
  EXPECT_EQ(StartIn(folder, "/dev/fb0", "1", "2", &said), 2) << said;
  EXPECT_EQ(StartIn(folder, "/dev/fb0", "1", "x", &said), 2) << said;
  close(held);
}

}  // namespace
