// One game per folder: a game that opens its screen in a folder where another game runs
// is refused with exit code 2 and one line naming the folder, whether it was started with
// settings or none; the lock play.sh took and handed over is the game's own; a test's own
// record of settings, or a program without a screen, takes no lock. Each program is a child
// process of its own.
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
#include "host/host_settings.h"
#include "tests/support/temp_dir.h"

namespace {

using gp2x::host::Settings;

// A start of the layer in a child process.
struct Start {
  const char* what;
  bool from_environment;           // else a test's record (configure)
  const char* headless;            // GP2X_HEADLESS, null: unset (no settings at all)
  const char* device;
  const char* handed;              // GP2X_FOLDER_LOCK, null: unset
};

// Runs `start` in a child in `folder`: its exit code (0 when it went on), and what it said.
int StartIn(const std::string& folder, const Start& start, std::string* said) {
  static const TempDir aside;
  const std::string errors = aside / "said.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0 || !std::freopen(errors.c_str(), "w", stderr)) _exit(127);
    clearenv();  // the settings of whoever runs the test are none of its business
    if (start.headless) setenv("GP2X_HEADLESS", start.headless, 1);
    if (start.handed) setenv(gp2x::host::kFolderLockVariable, start.handed, 1);
    Settings settings;
    std::string error;
    if (start.from_environment && !gp2x::host::settings_from_env(&settings, &error)) _exit(126);
    gp2x::host::lock_working_folder(start.device, settings.lock_folder);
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
  EXPECT_EQ(StartIn(folder, {"a game", true, "1", "/dev/fb0", nullptr}, &said), 0) << said;

  // A game runs there: this process holds the lock as that game would.
  const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string number = std::to_string(held);
  const Start starts[] = {
      {"a game with no settings", true, nullptr, "/dev/fb0", nullptr},
      {"a game in a window", true, "0", "/dev/fb0", nullptr},
      {"a headless game", true, "1", "/dev/fb1", nullptr},
      // A descriptor that is not of this folder's lock hands nothing over.
      {"a game handed a descriptor of no folder", true, "1", "/dev/fb0", "2"},
      {"a game handed no number", true, "1", "/dev/fb0", "x"},
  };
  for (const Start& start : starts) {
    EXPECT_EQ(StartIn(folder, start, &said), 2) << start.what;
    EXPECT_EQ(said.rfind("gp2x host: a game already runs in " + folder + ",", 0), 0u) << start.what << ": " << said;
    EXPECT_NE(said.find("--dir DIR"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
  }
  const Start free_starts[] = {
      {"a test's record", false, nullptr, "/dev/fb0", nullptr},
      {"the sound device", true, nullptr, "/dev/dsp", nullptr},
      // The descriptor of the lock handed over, as play.sh hands it to the game it starts.
      {"a game handed the lock", true, nullptr, "/dev/fb0", number.c_str()},
  };
  for (const Start& start : free_starts) EXPECT_EQ(StartIn(folder, start, &said), 0) << start.what << ": " << said;
  // The lock handed over is of its own folder only: another folder is free anyway.
  EXPECT_EQ(StartIn(base.path(), {"elsewhere", true, "1", "/dev/fb0", number.c_str()}, &said), 0) << said;
  close(held);
}

}  // namespace
