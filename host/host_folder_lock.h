// One program of the console per folder. A game keeps its settings and scores in the folder
// it starts in, and saves them when it quits: two games in one folder would each write over
// what the other saved. So the host layer takes a lock on the working folder when a game
// opens its screen, before it saves anything (flock on the folder itself, which leaves
// nothing in it), held until the program ends and let go at an exec, and refuses to go on
// in a folder whose lock another program holds. A game is a program with a screen: every
// start from the environment locks, with settings or none (Settings::lock_folder). A test
// starts the layer with a record of its own, which takes no lock: tests run many programs in
// one folder at once.
//
// play.sh takes the same lock before it changes anything in the folder (it empties a
// headless run's folder), and hands its descriptor to the game in GP2X_FOLDER_LOCK: a
// descriptor of the working folder that holds the lock already is kept as the program's.
//
//   lock_working_folder  called at every open of a console device, with the start's
//                        Settings::lock_folder: at the first open of the screen of a game,
//                        takes the lock, or says that another game runs in the folder and
//                        ends the program with exit code 2. A file system without locks
//                        (some network ones) leaves the folder unguarded.
#pragma once

namespace gp2x::host {

constexpr const char* kFolderLockVariable = "GP2X_FOLDER_LOCK";

void lock_working_folder(const char* device, bool lock_folder);

}  // namespace gp2x::host
