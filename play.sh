#!/usr/bin/env bash
# ./play.sh kolvo2|pellax [options]: installs what is missing, builds in Release,
# prepares the game's data folder and starts the game. Options are passed to the host
# layer (./play.sh --help lists them; host/README.md tells more), for example:
# --headless --script s.txt --shots dir
#
# A game in a window runs in run/GAME, the player's folder. A headless run runs in a folder
# laid with fresh data, so that its script meets the game's defaults on every machine and
# the player's settings and scores stay as they are: a new one of its own under run/,
# removed when the run ends, so that runs started together never share one; or the one
# --dir names, emptied first and kept afterwards. That folder is marked as one play.sh made
# (the file named in `mark`), and play.sh empties no folder that holds anything but is not
# so marked. Builds started together from one checkout wait for each other.
# A game started headless in a folder of its own ends when play.sh ends, however it ends
# (kill -9 too); a folder such a run left behind goes at a later play.sh.
set -euo pipefail
cd "$(dirname "$0")"
# A mistake: what was wrong, then where the options are, as host/play-options.sh says its own.
mistake() {
  printf 'play.sh: %s\nTry "./play.sh --help" for the options.\n' "$1" >&2
  exit 2
}
game=${1:-}
case "$game" in
  kolvo2|pellax) shift ;;
  -h|--help) eval "$(host/play-options.sh --help)" ;;
  ''|-*) mistake "name the game first: ./play.sh kolvo2|pellax [options]" ;;
  *) mistake "there is no game \"$game\": the games are kolvo2 and pellax" ;;
esac
# The options are read and checked before the build, so that --help or a mistake costs no
# build. The host's settings are exported only for the game: the build runs programs too.
options=$(host/play-options.sh "$@")
eval "$(grep -v '^export ' <<<"$options")"

mark=.play-headless-run
data=run/$game
# The button script the game will read, given as an option or in the environment: one it
# cannot read stops the game at its start, so it is found out here, before the build, in
# the host layer's words. (It is not opened: a pipe would wait for its writer.)
script=$(eval "$options"; printf '%s' "${GP2X_SCRIPT:-}")
if [ -n "$script" ]; then
  why=""
  if [ ! -e "$script" ]; then
    why="No such file or directory"
  elif [ -d "$script" ]; then
    why="it is a folder"
  elif [ ! -r "$script" ]; then
    why="Permission denied"
  fi
  if [ -n "$why" ]; then
    echo "play.sh: cannot read the button script \"$script\": $why" >&2
    exit 2
  fi
fi
if [ -n "$play_dir" ]; then
  data=$(realpath -m -- "$play_dir")
  # A player's folder keeps the settings and scores of the games played in a window: a
  # headless run empties its folder, so neither such a folder nor one that holds it will do,
  # marked or not, there already or not.
  within=${data%/}  # "/" holds everything
  for player in run/kolvo2 run/pellax; do
    player=$(realpath -m -- "$player")
    case "$player/" in
      "$within"/*)
        echo "play.sh: $data is or holds the player's folder $player, which a headless run" \
             "would empty; name another folder (--dir DIR)" >&2
        exit 2 ;;
    esac
  done
  # Nor will the build folder, a folder in it or one that holds it: every run copies its
  # data from there.
  build=$(realpath -m -- build-release)
  if [[ "$build/" == "$within"/* || "$data/" == "$build"/* ]]; then
    echo "play.sh: $data is, holds or lies in the build folder $build, which a headless run" \
         "must leave as it is; name a folder outside it (--dir DIR)" >&2
    exit 2
  fi
  if [ -e "$data" ] && [ ! -d "$data" ]; then
    echo "play.sh: $data is not a folder: a headless run needs a folder of its own (--dir DIR)" >&2
    exit 2
  fi
  if [ -d "$data" ] && [ ! -e "$data/$mark" ] && [ -n "$(ls -A -- "$data")" ]; then
    echo "play.sh: $data holds files and no headless run was made in it; as a headless run" \
         "empties its folder first, name a new or empty one (--dir DIR)" >&2
    exit 2
  fi
  case "$script/" in
    "$data"/*)
      echo "play.sh: the script $script lies in $data, which is emptied before the run" >&2
      exit 2 ;;
  esac
fi

# One game per folder: two would write over each other's saves. The lock on the folder
# itself is taken here, before the build and before anything in the folder changes, and
# handed to the game (GP2X_FOLDER_LOCK), whose host layer takes the same lock when it starts:
# so a game started by hand in the folder is kept out as well. A headless run's folder of
# its own is new, and its game locks it.
# The lock is play.sh's and its game's only. The install, the build and the copy of the data
# run without its descriptor (`apart`): they may outlive a play.sh killed outright (kill -9),
# and the folder must be free as soon as play.sh is gone.
folder_lock=""
apart() { if [ -n "$folder_lock" ]; then "$@" {folder_lock}<&-; else "$@"; fi; }
if [ "$play_headless" = 0 ] || [ -n "$play_dir" ]; then
  mkdir -p "$data"
  exec {folder_lock}< "$data"
  if ! flock -n "$folder_lock"; then
    echo "play.sh: a game already runs in $(realpath -- "$data"); to play apart, give this run a folder of its own" \
         "(--headless --dir DIR)" >&2
    exit 2
  fi
  export GP2X_FOLDER_LOCK=$folder_lock
fi

# The install, the build and the copy of its data, one play.sh at a time: another started
# together waits here rather than build in the same folder at the same time. The build
# keeps this lock, even when it outlives a play.sh killed outright: it still writes to
# build-release, and a build started beside it would break both. The next play.sh waits for
# it and says so.
# The lock is a file of play.sh's own, opened without being emptied. A link at its name (to
# a file of the user's, say) is taken away, never followed: the file is made where missing
# only if nothing stands there, and what was opened is checked to be the file at the name.
mkdir -p build-release
lock=build-release/.play.lock
[ ! -L "$lock" ] || rm -f -- "$lock"
# Opening a FIFO there to make the file would wait for a reader that never comes.
if [ -e "$lock" ] && [ ! -f "$lock" ]; then
  echo "play.sh: $lock is not a regular file (a FIFO, a folder or a device?); move it away and run play.sh again" >&2
  exit 1
fi
(set -C; : > "$lock") 2>/dev/null || true
exec {build_lock}<> "$lock"
if [ "$(stat -c %d:%i -- "$lock")" != "$(stat -L -c %d:%i -- "/proc/$$/fd/$build_lock")" ]; then
  echo "play.sh: $lock was replaced while it was opened (by a link?); run play.sh again" >&2
  exit 1
fi
if ! flock -n "$build_lock"; then
  echo "play.sh: another play.sh is building in build-release; waiting for it" >&2
  apart flock "$build_lock"
fi
. tools/install-deps.sh
apart install_deps
apart cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGP2X_TESTS=OFF -DGP2X_BENCH=OFF >/dev/null
apart cmake --build build-release -j "$(nproc)"

exe=build-release/$game/$game
[ "$game" = pellax ] && exe=build-release/pellax/game/pellax
if [ ! -x "$exe" ]; then
  echo "The program $game is not there yet: the build has no $exe."
  exit 1
fi
exe=$PWD/$exe
# A headless run in a folder of its own holds a lock on the folder's mark while play.sh or
# its game lives (the game gets the lock's descriptor). A folder of such a run that nobody
# holds is one a killed play.sh left behind, and goes. Folders are made and locked under
# the build lock, so none is taken for left behind between the two.
for old in run/kolvo2-headless.* run/pellax-headless.*; do
  [ -d "$old" ] && [ ! -L "$old" ] || continue
  if [ -f "$old/$mark" ] && [ ! -L "$old/$mark" ]; then
    exec {held}<> "$old/$mark" || continue
    if flock -n "$held"; then rm -rf -- "$old"; fi
    exec {held}>&-
  else
    rmdir -- "$old" 2>/dev/null || true  # play.sh was killed before it marked the folder
  fi
done
# The game reads and writes its data in the folder it starts in.
if [ "$play_headless" = 1 ] && [ -z "$play_dir" ]; then
  mkdir -p run
  data=$(mktemp -d "$PWD/run/$game-headless.XXXXXX")
  trap 'rm -rf -- "$data"' EXIT
  echo "A headless run's folder, made by play.sh: removed when the run ends." > "$data/$mark"
  exec {run_lock}<> "$data/$mark"
  flock "$run_lock"
elif [ "$play_headless" = 1 ]; then
  mkdir -p "$data"
  # Checked again: the folder may have been filled during the build.
  if [ ! -e "$data/$mark" ] && [ -n "$(ls -A -- "$data")" ]; then
    echo "play.sh: $data is no longer empty; it is left as it is" >&2
    exit 2
  fi
  find "$data" -mindepth 1 -maxdepth 1 ! -name "$mark" -exec rm -rf -- {} +
  echo "A headless run's folder, made by play.sh: emptied and laid afresh at every run." > "$data/$mark"
else
  mkdir -p "$data"
  # The player's folder is never one a headless run may empty, whatever marked it before.
  rm -f -- "$data/$mark"
fi
apart tools/prepare-data.sh "$game" "$data" build-release
exec {build_lock}>&-
eval "$options"
cd "$data"
if [ "$play_headless" = 0 ] || [ -n "$play_dir" ]; then
  exec "$exe"
fi
# The folder goes when the run ends, so play.sh stays: the game runs beside it and gets the
# requests to quit that play.sh gets (Ctrl+C reaches it directly too), as it would in
# play.sh's place. Should play.sh die at once (kill -9), the system asks the game to quit
# (SIGTERM as play.sh's parent-death signal), so that it never runs on alone; a game whose
# play.sh died before that signal was set has a new parent already, and does not start.
setpriv --pdeathsig TERM -- /bin/sh -c '[ "$PPID" = "$1" ] && exec "$2"' play.sh "$$" "$exe" &
game_pid=$!
trap 'kill -TERM "$game_pid" 2>/dev/null || true' INT TERM HUP
while :; do
  status=0
  wait "$game_pid" || status=$?
  kill -0 "$game_pid" 2>/dev/null || break  # else a signal ended the wait, not the game
done
exit "$status"
