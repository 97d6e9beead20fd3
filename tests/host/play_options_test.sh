#!/usr/bin/env bash
# play.sh's options become the host layer's settings; a bad option or value stops play.sh,
# and --help shows them, both before anything is built. A headless run works in a folder of
# its own, laid afresh each time and removed afterwards unless named with --dir, and
# play.sh empties no folder it did not make.
# Two play.sh started together take turns to build, and their headless runs never share a
# folder; with the real kolvo2, when given, the same headless command twice at once ends
# well twice with the same screenshots.
# A headless play.sh killed outright ends its game, and the folder it leaves goes at the
# next play.sh; one killed during its build leaves its folder free at once. A second game in
# the folder of one that runs is refused, with the real kolvo2 also one started by hand with
# no settings; so are an unknown game, --script in a window and a FIFO at the builds' lock.
# Arguments: host/play-options.sh, play.sh, the table of option values the host's settings
# test reads too; optionally the program kolvo2 and its generated data folder.
set -euo pipefail
script=$1
play=$2
values=$3
program=${4:-}
game_data=${5:-}
tmp=$(mktemp -d)
# Stand-in games left running by a failed check are ended with the test (they list
# themselves in "running").
trap '[ ! -s "$tmp/running" ] || kill $(cat "$tmp/running") 2>/dev/null || true; rm -rf "$tmp"' EXIT
cd "$tmp"
fail() { echo "FAILED: $1" >&2; exit 1; }
# The host's settings of whoever runs the test are none of its business.
for v in "${!GP2X_@}"; do unset "$v"; done

got=$("$script" --headless --script s.txt --shots "my shots" --scale 2 --wav /tmp/o.wav --until 60000 --shot-at 5,10)
eval "$got"
[ "$GP2X_HEADLESS" = 1 ] || fail "headless"
[ "$GP2X_SCRIPT" = "$PWD/s.txt" ] || fail "script path made absolute: $GP2X_SCRIPT"
[ "$GP2X_SHOTS" = "$PWD/my shots" ] || fail "folder with a space: $GP2X_SHOTS"
[ "$GP2X_SCALE" = 2 ] && [ "$GP2X_WAV" = /tmp/o.wav ] && [ "$GP2X_UNTIL" = 60000 ] || fail "values"
[ "$GP2X_SHOT_AT" = 5,10 ] || fail "shot list"
# The host layer's messages name the option typed, not the variable behind it.
[ "$GP2X_OPTION_NAMES" = "GP2X_SCRIPT=--script GP2X_SHOTS=--shots GP2X_SCALE=--scale GP2X_WAV=--wav GP2X_UNTIL=--until GP2X_SHOT_AT=--shot-at" ] ||
  fail "option names: $GP2X_OPTION_NAMES"

# Paths set in the environment count from the same folder as the options' paths; an option
# still wins, and an absolute path stays as it is.
unset GP2X_SCRIPT GP2X_SHOTS GP2X_WAV GP2X_OPTION_NAMES
got=$(GP2X_SCRIPT=host/s.txt GP2X_SHOTS="my shots" GP2X_WAV=/tmp/o.wav "$script" --headless)
eval "$got"
[ "$GP2X_SCRIPT" = "$PWD/host/s.txt" ] && [ "$GP2X_SHOTS" = "$PWD/my shots" ] ||
  fail "environment paths made absolute: $GP2X_SCRIPT, $GP2X_SHOTS"
! grep -q GP2X_WAV <<<"$got" || fail "an absolute path is left as it is: $got"
[ -z "$GP2X_OPTION_NAMES" ] || fail "no option set them: $GP2X_OPTION_NAMES"
got=$(GP2X_SCRIPT=env.txt "$script" --headless --script opt.txt)
[ "$(grep -c "^export GP2X_SCRIPT=" <<<"$got")" = 1 ] && grep -qx "export GP2X_SCRIPT=$PWD/opt.txt" <<<"$got" ||
  fail "the option wins: $got"

unset GP2X_SCALE GP2X_SCRIPT GP2X_SHOTS GP2X_WAV
eval "$("$script")"
[ "$GP2X_HEADLESS" = 0 ] || fail "a window by default"
[ -z "$GP2X_OPTION_NAMES" ] && [ -z "${GP2X_SCALE:-}" ] || fail "no options, no names"

# A mistake is said in one line, and the next says where the options are: no more, so that
# it stays in view.
help_line='Try "./play.sh --help" for the options.'
for bad in "--bogus" "--script" "--until"; do
  # shellcheck disable=SC2086
  out=$("$script" $bad 2>err.txt)
  [ "$out" = "exit 2" ] || fail "$bad gives exit 2, got: $out"
  [ "$(wc -l < err.txt)" = 2 ] && [[ $(head -n 1 err.txt) == "play.sh: "* ]] &&
    [ "$(tail -n 1 err.txt)" = "$help_line" ] || fail "$bad explains itself in two lines: $(cat err.txt)"
done
grep -q 'needs a value' err.txt || fail "missing value message"
(eval "$("$script" --nope 2>/dev/null)"; exit 0) && fail "eval of a bad option stops" || true

# play.sh itself: --help (with or without a game) and a bad option end before any install
# or build, which stand-ins on the PATH would notice.
mkdir bin
for tool in cmake apt-get dpkg-query sudo ninja; do
  printf '#!/bin/sh\ntouch %s/built\nexit 1\n' "$tmp" > "bin/$tool"
  chmod +x "bin/$tool"
done
for args in "--help" "pellax --help" "kolvo2 -h"; do
  # shellcheck disable=SC2086
  PATH="$tmp/bin:$PATH" "$play" $args > help.txt 2>err.txt || fail "./play.sh $args exits 0"
  grep -q -- '--scale N' help.txt && grep -q -- '--headless' help.txt || fail "./play.sh $args lists the options"
  [ ! -s err.txt ] || fail "./play.sh $args says nothing on stderr: $(cat err.txt)"
done
# A bad option, a game missing or named after an option, and a game misspelled.
while IFS='|' read -r args said; do
  status=0
  # shellcheck disable=SC2086
  PATH="$tmp/bin:$PATH" "$play" $args 2>err.txt >/dev/null || status=$?
  [ "$status" = 2 ] && [ "$(cat err.txt)" = "play.sh: $said
$help_line" ] || fail "./play.sh $args: exit $status, $(cat err.txt)"
done <<'ROWS'
pellax --scael 2|unknown option "--scael"
|name the game first: ./play.sh kolvo2|pellax [options]
--scale 2 pellax|name the game first: ./play.sh kolvo2|pellax [options]
kolvo|there is no game "kolvo": the games are kolvo2 and pellax
ROWS
[ ! -e built ] || fail "nothing is installed or built for --help or a bad option"

# Every option's values: taken or refused as the host layer takes or refuses them, in its
# words, and a refused one stops play.sh with exit 2 before anything is built. (The
# variables the first checks exported would count as set.)
for v in "${!GP2X_@}"; do unset "$v"; done
rows=0
while read -r option variable value message; do
  case "$option" in ''|'#'*) continue ;; esac
  rows=$((rows + 1))
  out=$("$script" "$option" "$value" 2>err.txt)
  if [ "$message" = - ]; then
    grep -qx "export $variable=$value" <<<"$out" || fail "$option $value is taken: $out $(cat err.txt)"
    continue
  fi
  [ "$out" = "exit 2" ] || fail "$option $value is refused, got: $out"
  [ "$(head -n 1 err.txt)" = "play.sh: $message" ] || fail "$option $value: $(head -n 1 err.txt)"
  status=0
  PATH="$tmp/bin:$PATH" "$play" pellax "$option" "$value" 2>err.txt >/dev/null || status=$?
  [ "$status" = 2 ] && [ "$(head -n 1 err.txt)" = "play.sh: $message" ] ||
    fail "./play.sh $option $value: exit $status, $(head -n 1 err.txt)"
done < "$values"
[ "$rows" -gt 20 ] || fail "the table of values is read ($rows rows)"
[ ! -e built ] || fail "nothing is built for a bad value"

# The options' variables, kinds and ranges are the host layer's table beside the script:
# a range changed there is the option reader's at once.
mkdir table
cp "$script" table/
sed 's/^\(GP2X_SCALE .*\) 8 /\1 9 /' "$(dirname "$script")/host_settings.txt" > table/host_settings.txt
grep -qx 'export GP2X_SCALE=9' <<<"$(table/play-options.sh --scale 9)" || fail "the table's range is taken"
[ "$(table/play-options.sh --scale 10 2>&1 >/dev/null | head -n 1)" = \
  'play.sh: --scale "10": expected a whole number from 1 to 9' ] || fail "the table's range is named"

# play.sh's folders, in a copy of its part of the tree with a build that is there already:
# the stand-in game says where it runs and whether it found settings, then writes its own.
repo=$tmp/repo
source_tree=$(dirname "$play")
mkdir -p "$repo/host" "$repo/tools" "$repo/build-release/kolvo2/data/res" "$repo/run/kolvo2" stub
cp "$play" "$repo/play.sh"
cp "$script" "$repo/host/play-options.sh"
cp "$(dirname "$script")/host_settings.txt" "$repo/host/"
cp "$source_tree/tools/prepare-data.sh" "$repo/tools/"
echo 'install_deps() { :; }' > "$repo/tools/install-deps.sh"
echo pack > "$repo/build-release/kolvo2/data/res/gfx.zpk"
cat > "$repo/build-release/kolvo2/kolvo2" <<'GAME'
#!/bin/sh
echo "in $(pwd)"
if [ -e Kolvo2.cfg ]; then echo "settings $(cat Kolvo2.cfg)"; else echo "settings none"; fi
[ -e res/gfx.zpk ] || echo "no data"
echo "written by the run" > Kolvo2.cfg
GAME
chmod +x "$repo/build-release/kolvo2/kolvo2"
printf '#!/bin/sh
echo built >> %s/builds
' "$tmp" > stub/cmake
chmod +x stub/cmake
echo "the player's" > "$repo/run/kolvo2/Kolvo2.cfg"
playing() { PATH="$tmp/stub:$PATH" "$repo/play.sh" kolvo2 "$@" 2>err.txt; }
builds() { cat builds 2>/dev/null | wc -l; }

got=$(playing --headless)
headless=${got#in }
headless=${headless%%$'\n'*}
case "$got" in
  "in $repo/run/kolvo2-headless."*"
settings none") ;;
  *) fail "a headless run starts from the defaults in a folder of its own: $got" ;;
esac
[ ! -e "$headless" ] || fail "a headless run's folder goes when the run ends"
[ "$(cat "$repo/run/kolvo2/Kolvo2.cfg")" = "the player's" ] || fail "the player's settings are not touched"
[ "$(playing)" = "in $repo/run/kolvo2
settings the player's" ] || fail "a window runs in the player's folder"
echo "the player's" > "$repo/run/kolvo2/Kolvo2.cfg"
mkdir "$tmp/empty"
[ "$(playing --headless --dir "$tmp/empty")" = "in $tmp/empty
settings none" ] || fail "--dir takes an empty folder"
[ "$(cat "$tmp/empty/Kolvo2.cfg")" = "written by the run" ] || fail "what the run wrote stays in --dir"
touch "$tmp/empty/left-from-before"
[ "$(playing --headless --dir "$tmp/empty")" = "in $tmp/empty
settings none" ] || fail "--dir takes a folder a headless run was made in, laid afresh"
[ ! -e "$tmp/empty/left-from-before" ] || fail "the --dir folder is emptied before a run"

# Folders play.sh must not empty: refused with exit 2 before the build, left as they were.
mkdir "$tmp/mine"
echo "keep me" > "$tmp/mine/notes.txt"
echo "100 a" > "$tmp/empty/s.txt"
before=$(builds)
while IFS='|' read -r args message; do
  status=0
  # shellcheck disable=SC2086
  playing $args >/dev/null || status=$?
  [ "$status" = 2 ] || fail "./play.sh kolvo2 $args: exit $status"
  grep -qF "play.sh: $message" err.txt || fail "./play.sh kolvo2 $args: $(cat err.txt)"
done <<CASES
--headless --dir $tmp/mine|$tmp/mine holds files and no headless run was made in it
--headless --dir $repo/run/kolvo2|$repo/run/kolvo2 is or holds the player's folder $repo/run/kolvo2
--headless --dir $tmp/mine/notes.txt|$tmp/mine/notes.txt is not a folder
--headless --dir $tmp/empty --script $tmp/empty/s.txt|the script $tmp/empty/s.txt lies in $tmp/empty
--dir $tmp/elsewhere|--dir names the folder of a headless run: add --headless
--headless --dir $repo/build-release/kolvo2/data/sub|$repo/build-release/kolvo2/data/sub is, holds or lies in the build folder $repo/build-release,
--headless --script $tmp/absent.txt|cannot read the button script "$tmp/absent.txt": No such file or directory
--headless --script $tmp/mine|cannot read the button script "$tmp/mine": it is a folder
--script $tmp/empty/s.txt|--script plays a button script in a headless run only: add --headless
CASES
[ "$(builds)" = "$before" ] || fail "nothing is built for a folder refused"
[ "$(cat "$tmp/mine/notes.txt")" = "keep me" ] && [ "$(ls -A "$tmp/mine")" = notes.txt ] ||
  fail "a folder refused keeps what it held"
[ -e "$tmp/empty/s.txt" ] || fail "a script in the headless folder is kept"
[ "$(cat "$repo/run/kolvo2/Kolvo2.cfg")" = "the player's" ] || fail "the player's folder is kept"
[ ! -e "$repo/build-release/kolvo2/data/sub" ] || fail "the build's data is left as it is"
# The builds' lock never reaches through a link at its name: the file linked to keeps what
# it held, and none is made where a link to nothing points.
echo "the user's" > "$tmp/linked.txt"
for target in "$tmp/linked.txt" "$tmp/nothing.txt"; do
  ln -sfn "$target" "$repo/build-release/.play.lock"
  playing --headless >/dev/null || fail "a link at the lock's name: $(cat err.txt)"
done
[ "$(cat "$tmp/linked.txt")" = "the user's" ] && [ ! -e "$tmp/nothing.txt" ] ||
  fail "the lock reached through a link: $(cat "$tmp/linked.txt" 2>&1)"
# A FIFO at the lock's name is refused in one line, never waited on, and nothing is built.
rm -f "$repo/build-release/.play.lock" && mkfifo "$repo/build-release/.play.lock"
before=$(builds) status=0
(cd "$repo" && PATH="$tmp/stub:$PATH" timeout 20 ./play.sh kolvo2 --headless) >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] && [ "$(cat err.txt)" = "play.sh: build-release/.play.lock is not a regular file (a FIFO, a folder or a device?); move it away and run play.sh again" ] ||
  fail "a FIFO at the lock's name: exit $status, $(cat err.txt)"
[ "$(builds)" = "$before" ] && [ -p "$repo/build-release/.play.lock" ] || fail "a FIFO at the lock's name stays, unbuilt"
rm -f "$repo/build-release/.play.lock"
# A player's folder, and any folder that holds one, is never a headless run's: not on a fresh
# checkout before a game was played, and not once a game in a window kept its record there.
rm -rf "$repo/run"
mkdir -p "$repo/build-release/pellax/game" "$repo/build-release/pellax/data"
cat > "$repo/build-release/pellax/game/pellax" <<'GAME'
#!/bin/sh
echo "scores of the run" > pellax.dat
GAME
chmod +x "$repo/build-release/pellax/game/pellax"
user() { (cd "$repo" && PATH="$tmp/stub:$PATH" ./play.sh "$@") >/dev/null 2>err.txt; }
refused() {  # GAME ARGS...: exit 2 before the build, naming the folder
  local status=0 before folder
  before=$(builds)
  user "$@" || status=$?
  folder=${*: -1}
  folder=$(cd "$repo" && realpath -m "$folder")
  [ "$status" = 2 ] && grep -qF "play.sh: $folder is or holds the player's folder" err.txt ||
    fail "./play.sh $*: exit $status, $(cat err.txt)"
  [ "$(builds)" = "$before" ] || fail "./play.sh $*: nothing is built"
}
refused kolvo2 --headless --dir run/kolvo2
[ ! -e "$repo/run/kolvo2" ] || fail "a refused folder is not made"
user kolvo2 || fail "a window run after a refused headless one: $(cat err.txt)"
user pellax || fail "pellax in a window: $(cat err.txt)"
for args in "kolvo2 --headless --dir run/kolvo2" "pellax --headless --dir run/pellax" \
            "pellax --headless --dir run" "kolvo2 --headless --dir run" "kolvo2 --headless --dir ." "pellax --headless --dir /"; do
  # shellcheck disable=SC2086
  refused $args
  [ "$(cat "$repo/run/kolvo2/Kolvo2.cfg")" = "written by the run" ] &&
    [ "$(cat "$repo/run/pellax/pellax.dat")" = "scores of the run" ] || fail "./play.sh $args: the records stand"
done
# A mark an earlier headless run left in a player's folder goes at the next game in a window.
echo "from before" > "$repo/run/kolvo2/.play-headless-run"
user kolvo2 || fail "a window run in a marked folder: $(cat err.txt)"
[ ! -e "$repo/run/kolvo2/.play-headless-run" ] || fail "a window run's folder keeps no headless mark"

# Two ./play.sh started together from one checkout.
# A build that notices another one under way in the same checkout.
# With TOGETHER set, it holds the build until the other play.sh says that it waits (a minute
# at most): a busy machine may start the two far apart.
# With STALL set, it stays (a long build), its process in the file STALL names.
cat > stub/cmake <<STUB
#!/bin/sh
[ -z "\$STALL" ] || { echo \$\$ >> "$tmp/running"; echo \$\$ > "\$STALL"; exec sleep 60; }
mkdir "$tmp/building" 2>/dev/null || { echo "\$*" >> "$tmp/overlapped"; exit 0; }
if [ -n "\$TOGETHER" ]; then
  for _ in \$(seq 600); do grep -qs "waiting for it" "$tmp/one.txt" "$tmp/two.txt" && break; sleep 0.1; done
fi
rmdir "$tmp/building"
STUB
chmod +x stub/cmake
# A game that notices another in its folder: it writes its own record, waits, and finds it
# changed or its data gone.
cat > "$repo/build-release/kolvo2/kolvo2" <<'GAME'
#!/bin/sh
echo "in $(pwd)"
[ ! -e Kolvo2.cfg ] || { echo "found a record"; exit 1; }
echo "$$" > Kolvo2.cfg
sleep 1
[ "$(cat Kolvo2.cfg 2>/dev/null)" = "$$" ] && [ -e res/gfx.zpk ] || { echo "shared"; exit 1; }
GAME
chmod +x "$repo/build-release/kolvo2/kolvo2"
together() {  # ARGS...: two ./play.sh kolvo2 ARGS at once, their output in one.txt and two.txt
  local first status=0
  rm -f "$tmp/one.txt" "$tmp/two.txt"
  (cd "$repo" && PATH="$tmp/stub:$PATH" TOGETHER=1 ./play.sh kolvo2 "$@" > "$tmp/one.txt" 2>&1) & first=$!
  (cd "$repo" && PATH="$tmp/stub:$PATH" TOGETHER=1 ./play.sh kolvo2 "$@" > "$tmp/two.txt" 2>&1) || status=$?
  wait "$first" || fail "./play.sh kolvo2 $*, the first of two: $(cat one.txt)"
  [ "$status" = 0 ] || fail "./play.sh kolvo2 $*, the second of two: exit $status, $(cat two.txt)"
}

together --headless
[ ! -e overlapped ] || fail "two builds at once in one checkout: $(cat overlapped)"
one=$(sed -n 's/^in //p' one.txt) two=$(sed -n 's/^in //p' two.txt)
case "$one|$two" in
  "$repo"/run/kolvo2-headless.*"|$repo"/run/kolvo2-headless.*) ;;
  *) fail "each run in a folder of its own under run/: $one, $two" ;;
esac
[ "$one" != "$two" ] || fail "the two runs shared $one"
[ ! -e "$one" ] && [ ! -e "$two" ] || fail "a run's folder goes when it ends"
grep -q "waiting for it" one.txt two.txt || fail "the build that waits says so"

# A headless play.sh killed outright (kill -9): its game is asked to quit and ends, and the
# folder left behind goes at the next play.sh, which keeps the folder of a run still going.
# The stand-in game says its process and folder in the file STARTED names, then stays.
cat > "$repo/build-release/kolvo2/kolvo2" <<'GAME'
#!/bin/sh
[ -z "$STARTED" ] || { echo $$ >> "$tmp/running"; echo "$$ $(pwd)" > "$STARTED"; exec sleep 60; }
GAME
chmod +x "$repo/build-release/kolvo2/kolvo2"
staying() {  # NAME: a headless play.sh in the background whose game stays; sets pid, game, folder
  (cd "$repo" && export PATH="$tmp/stub:$PATH" tmp STARTED="$tmp/$1" && exec ./play.sh kolvo2 --headless) \
    >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ ! -s "$tmp/$1" ] || break; sleep 0.1; done
  read -r game folder < "$tmp/$1" || fail "the game of a play.sh in the background starts"
}
gone() {  # PID: true once the process has ended, within a minute
  for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
staying killed
{ kill -9 "$pid"; wait "$pid"; } 2>/dev/null || true  # without the shell's word on it
gone "$game" || fail "the game of a play.sh killed ends"
left=$folder
staying live
(cd "$repo" && PATH="$tmp/stub:$PATH" STARTED="" ./play.sh kolvo2 --headless) >/dev/null 2>&1 ||
  fail "a run after a play.sh killed"
[ ! -e "$left" ] || fail "the folder a play.sh killed left behind goes at the next run"
[ -d "$folder" ] && kill -0 "$game" || fail "the folder of a run still going is kept"
kill -TERM "$pid"
wait "$pid" || true
gone "$game" && [ ! -e "$folder" ] || fail "a play.sh asked to quit ends its game and removes its folder"

# One game per folder: a second game in the folder of one that runs (a window's, or a
# --dir's) is refused with exit 2 before anything in the folder changes, and the first goes
# on. The stand-in game holds the lock play.sh handed it, as the real one does.
mkdir -p "$tmp/shared"
for args in "" "--headless --dir $tmp/shared"; do
  # shellcheck disable=SC2086
  (cd "$repo" && export PATH="$tmp/stub:$PATH" tmp STARTED="$tmp/first" && exec ./play.sh kolvo2 $args) \
    >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ ! -s "$tmp/first" ] || break; sleep 0.1; done
  read -r game folder < "$tmp/first" || fail "the first game starts ($args)"
  listed=$(ls -A "$folder")
  status=0
  # shellcheck disable=SC2086
  (cd "$repo" && PATH="$tmp/stub:$PATH" STARTED="$tmp/second" ./play.sh kolvo2 $args) >/dev/null 2>err.txt ||
    status=$?
  [ "$status" = 2 ] && [ "$(cat err.txt)" = "play.sh: a game already runs in $folder; to play apart, give this run a folder of its own (--headless --dir DIR)" ] ||
    fail "a second game in $folder: exit $status, $(cat err.txt)"
  [ ! -e "$tmp/second" ] && [ "$(ls -A "$folder")" = "$listed" ] || fail "the folder is left as it was ($args)"
  kill -0 "$game" || fail "the first game goes on ($args)"
  kill "$game"
  wait "$pid" 2>/dev/null || true
  rm -f "$tmp/first"
done

# A play.sh killed outright during its build leaves its folder free at once, though the build
# goes on; the build keeps the builds' lock, as it still writes there.
for args in "" "--headless --dir $tmp/shared"; do
  rm -f "$tmp/stalled"
  # shellcheck disable=SC2086
  (cd "$repo" && export PATH="$tmp/stub:$PATH" STALL="$tmp/stalled" && exec ./play.sh kolvo2 $args) \
    >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ ! -s "$tmp/stalled" ] || break; sleep 0.1; done
  read -r build < "$tmp/stalled" || fail "the build of a play.sh starts ($args)"
  { kill -9 "$pid"; wait "$pid"; } 2>/dev/null || true
  folder=$repo/run/kolvo2
  [ -z "$args" ] || folder=$tmp/shared
  kill -0 "$build" || fail "the build outlives its play.sh ($args)"
  flock -n "$folder" true || fail "the folder of a play.sh killed during its build is free ($args)"
  ! flock -n "$repo/build-release/.play.lock" true || fail "the build keeps the builds' lock ($args)"
  kill "$build"
done

# The game's exit status is play.sh's, and its folder goes all the same.
printf '#!/bin/sh\necho "in $(pwd)"\nexit 3\n' > "$repo/build-release/kolvo2/kolvo2"
status=0
(cd "$repo" && PATH="$tmp/stub:$PATH" ./play.sh kolvo2 --headless > one.txt 2>&1) || status=$?
[ "$status" = 3 ] || fail "the game's exit status: $status"
[ ! -e "$(sed -n 's/^in //p' one.txt)" ] || fail "a failed run's folder goes too"

[ -n "$program" ] || { echo "play-options: all good (not run: the real game twice at once)"; exit 0; }
# The real game: one headless command twice at once, the same screenshots. Each run's
# pictures go to a folder of their own below the one named, to be compared.
rm -rf "$repo/build-release/kolvo2"
mkdir -p "$repo/build-release/kolvo2"
printf '#!/bin/sh\nGP2X_SHOTS="$GP2X_SHOTS/$$" exec %q\n' "$program" > "$repo/build-release/kolvo2/kolvo2"
chmod +x "$repo/build-release/kolvo2/kolvo2"
ln -s "$game_data" "$repo/build-release/kolvo2/data"
printf '#!/bin/sh\n' > stub/cmake
together --headless --until 12000 --shot-at 3000,11500 --shots "$tmp/shots" \
  --script "$source_tree/host/examples/kolvo2-buttons.txt"
set -- "$tmp"/shots/*
[ $# = 2 ] || fail "a folder of pictures for each run: $*"
[ "$(ls "$1")" = "shot-00003000.png
shot-00011500.png" ] || fail "the screenshots: $(ls "$1")"
diff -r "$1" "$2" || fail "the same screenshots"
! ls -d "$repo"/run/kolvo2-headless.* 2>/dev/null || fail "no run's folder stays"

# A game started by hand with no settings (as pellax/README.md shows) locks its folder too.
# Beside it, another such start is refused with exit 2, and so is a play.sh for that folder,
# which would empty it; the folder keeps what it held.
hand=$tmp/by-hand
mkdir "$hand"
cp -a "$game_data"/. "$hand"/
echo "made by play.sh" > "$hand/.play-headless-run"
(cd "$hand" && exec "$program") >/dev/null 2>&1 &
first=$!
echo "$first" >> "$tmp/running"
# Waited for in the kernel's list of locks: a probe with flock(1) would hold the lock for a
# moment itself, and a game opening its screen in that moment would be refused.
inode=$(stat -c %i "$hand")
holds() { awk -v pid="$first" -v ino=":$inode" '$2 == "FLOCK" && $5 == pid && $6 ~ ino "$"' /proc/locks | grep -q .; }
for _ in $(seq 600); do ! holds && kill -0 "$first" || break; sleep 0.1; done
! flock -n "$hand" true || fail "a game started with no settings locks its folder"
listed=$(ls -A "$hand")
status=0
(cd "$hand" && "$program") >/dev/null 2>err.txt || status=$?
[ "$status" = 2 ] && grep -q "^gp2x host: a game already runs in $hand," err.txt ||
  fail "a second start with no settings: exit $status, $(cat err.txt)"
status=0
(cd "$repo" && PATH="$tmp/stub:$PATH" ./play.sh kolvo2 --headless --dir "$hand") >/dev/null 2>err.txt || status=$?
[ "$status" = 2 ] && grep -q "^play.sh: a game already runs in $hand;" err.txt ||
  fail "a play.sh beside a game started by hand: exit $status, $(cat err.txt)"
[ "$(ls -A "$hand")" = "$listed" ] || fail "the folder of a game started by hand is left as it was"
kill -0 "$first" || fail "the game started by hand goes on"
kill "$first"
wait "$first" 2>/dev/null || true

echo "play-options: all good"
