#!/usr/bin/env bash
# Turns play.sh options into the host layer's settings: prints "export GP2X_...=..." lines
# for play.sh to eval, with GP2X_OPTION_NAMES telling the host layer which option set which
# variable (so its messages name the option typed), and the lines "play_headless=0|1" and
# "play_dir=FOLDER" (empty unless --dir was given) for play.sh itself. Every value is
# checked here by the host layer's own rules and refused with its own message, so that a
# mistake stops play.sh before anything is built: on a bad option or value it explains on
# stderr and prints "exit 2"; for --help it prints code that shows the usage and exits 0,
# so the eval stops play.sh either way. Relative paths, given as options or in the
# environment's GP2X_SCRIPT, GP2X_SHOTS and GP2X_WAV, count from the folder this is run in
# (play.sh runs it in the repository's folder) and are passed on as absolute paths. The
# options that set a variable, their kinds and ranges are the host layer's own table,
# host_settings.txt beside this script, which says what its columns mean.
set -euo pipefail

# The table, by variable; `settings` lists the variables in its order, the order the host
# layer reads them in.
declare -A variable_of=() kind=() min=() max=() words=() what=()
settings=()
while read -r variable opt k low high w text; do
  case "$variable" in ''|'#'*) continue ;; esac
  settings+=("$variable")
  [ "$opt" = - ] || variable_of[$opt]=$variable
  kind[$variable]=$k min[$variable]=$low max[$variable]=$high what[$variable]=$text
  words[$variable]=${w#-}
done < "$(dirname "${BASH_SOURCE[0]}")/host_settings.txt"

usage() {
  cat <<USAGE
usage: ./play.sh kolvo2|pellax [options]
Installs what is missing, builds, prepares the game's data folder and starts the game.
A game in a window runs in run/GAME, the player's own folder, where it keeps its settings
and scores. A headless run works in a folder of fresh data, so that a script does the same
everywhere and never touches the player's folder: a new one of its own, removed when the
run ends, or the one --dir names, which play.sh empties first and where what the run wrote
stays.
options (every one is in host/README.md):
  --headless            no window: virtual time, scripted buttons, pictures as files
  --window              a window (the default)
  --dir DIR             headless: run in DIR and keep what the run wrote there; DIR must
                        be new, empty, or a folder an earlier headless run was made in,
                        and neither a player's folder (run/kolvo2, run/pellax) nor one
                        holding one (play.sh refuses any other, as it empties the folder)
  --scale N             window: picture scale ${min[GP2X_SCALE]}-${max[GP2X_SCALE]} (default: the largest that fits the display)
  --script FILE         headless: the button script to play (refused in a window)
  --shots DIR           headless screenshots folder (every 1000 ms unless told otherwise)
  --shot-every MS       a screenshot every MS milliseconds
  --shot-at MS[,MS...]  screenshots at these times
  --until MS            end the run at this time
  --wav FILE            record the sound to a WAV file
  --audio ${words[GP2X_AUDIO]//,/|}  where the sound goes
  --clock ${words[GP2X_CLOCK]//,/|}  which clock the run uses
  --battery ${words[GP2X_BATTERY]//,/|}|N      battery reading
  --timer-start N       hardware timer count at the start
  --exec PROGRAM        run PROGRAM when the game hands over to another program
  -h, --help            this text
In a window: F11 or Alt+Return for full screen, F12 for a screenshot; closing the window
or Ctrl+C asks the game to quit.
USAGE
}

# A mistake: what was wrong and where the options are, in two lines that stay in view.
die() {
  printf 'play.sh: %s\nTry "./play.sh --help" for the options.\n' "$1" >&2
  echo "exit 2"
  exit 0
}
abs() { realpath -m -- "$1"; }

# The host layer's number: decimal digits (a leading 0 is no octal prefix) or hexadecimal
# after "0x", from MIN to MAX. Sets `number`; false for anything else.
number=0
whole() {  # TEXT MIN MAX
  local text=$1 digits prefix=10#
  if [[ $text =~ ^0[xX]([0-9a-fA-F]+)$ ]]; then
    digits=${BASH_REMATCH[1]} prefix=16#
  elif [[ $text =~ ^[0-9]+$ ]]; then
    digits=$text
  else
    return 1
  fi
  while [ ${#digits} -gt 1 ] && [ "${digits:0:1}" = 0 ]; do digits=${digits:1}; done
  # Past 15 digits a value is beyond every limit of the table, and beyond the shell's
  # arithmetic.
  [ ${#digits} -le 15 ] || return 1
  number=$(("$prefix$digits"))
  [ "$number" -ge "$2" ] && [ "$number" -le "$3" ]
}

# The host layer's message for a bad value of VARIABLE, set by an option, which names it:
# what the table's header says it expects.
bad() {  # VARIABLE VALUE
  local named=${words[$1]} expected
  case "$named" in *,*) named="${named%,*} or ${named##*,}"; named=${named//,/, } ;; esac
  case "${kind[$1]}" in
    flag|words) expected=$named ;;
    *) expected="${what[$1]} from ${min[$1]} to ${max[$1]}"
       [ "${kind[$1]}" != list ] || expected+=", separated by commas"
       [ -z "$named" ] || expected="$named or $expected" ;;
  esac
  die "${option[$1]} \"$2\": expected $expected"
}
is_word() {  # VARIABLE TEXT
  [[ $2 != *,* && ",${words[$1]}," == *",$2,"* ]]
}

# Option values by variable, and the options in the order first given.
declare -A value=() option=()
order=()
set_option() {  # VARIABLE OPTION VALUE
  [ -n "${option[$1]:-}" ] || order+=("$1")
  option[$1]=$2
  value[$1]=$3
}
# What the host layer will see: the option's value, else the variable already set.
effective() { if [ -n "${option[$1]:-}" ]; then printf '%s' "${value[$1]}"; else printf '%s' "${!1:-}"; fi; }
# How the host layer names the variable: by its option when one set it.
shown() { printf '%s' "${option[$1]:-$1}"; }

headless=0
dir=""
while [ $# -gt 0 ]; do
  opt=$1
  shift
  case "$opt" in
    --headless) headless=1; continue ;;
    --window) headless=0; continue ;;
    -h|--help) printf 'printf "%%s\\n" %q\nexit 0\n' "$(usage)"; exit 0 ;;
    --dir) ;;
    *) [ -n "$opt" ] && [ -n "${variable_of[$opt]:-}" ] || die "unknown option \"$opt\"" ;;
  esac
  [ $# -gt 0 ] && [ -n "$1" ] || die "option $opt needs a value"
  val=$1
  shift
  if [ "$opt" = --dir ]; then
    dir=$(abs "$val")
    continue
  fi
  variable=${variable_of[$opt]}
  [ "${kind[$variable]}" != path ] || val=$(abs "$val")
  set_option "$variable" "$opt" "$val"
done

# The values, in the order the host layer reads them, so that the first mistake named is
# the one it would name, with the two rules that tie settings together where it has them.
check() {  # VARIABLE: true when no option set it
  [ -n "${option[$1]:-}" ] || return 0
  local v=${value[$1]} rest
  case "${kind[$1]}" in
    flag) [[ $v =~ ^(1|0|yes|no|true|false)$ ]] ;;
    words) is_word "$1" "$v" ;;
    number) is_word "$1" "$v" || whole "$v" "${min[$1]}" "${max[$1]}" ;;
    list)
      rest=$v,
      while [ -n "$rest" ]; do
        whole "${rest%%,*}" "${min[$1]}" "${max[$1]}" || bad "$1" "$v"
        rest=${rest#*,}
      done ;;
  esac || bad "$1" "$v"
}
for variable in "${settings[@]}"; do
  check "$variable"
  case "$variable" in
    GP2X_WAV)
      if [ -n "${option[GP2X_AUDIO]:-}${option[GP2X_WAV]:-}" ] && [ "$(effective GP2X_AUDIO)" = wav ] &&
         [ -z "$(effective GP2X_WAV)" ]; then
        die "$(shown GP2X_AUDIO) wav needs $(shown GP2X_WAV), the file to record to"
      fi ;;
    GP2X_SHOT_EVERY)
      if [ -n "${option[GP2X_SHOT_AT]:-}${option[GP2X_SHOT_EVERY]:-}${option[GP2X_SHOTS]:-}" ] &&
         [ -z "$(effective GP2X_SHOTS)" ]; then
        every=$(effective GP2X_SHOT_EVERY)
        if [ -n "$(effective GP2X_SHOT_AT)" ] || { [ -n "$every" ] && ! { whole "$every" 0 0; }; }; then
          die "$(shown GP2X_SHOT_AT) and $(shown GP2X_SHOT_EVERY) need $(shown GP2X_SHOTS), the folder for the pictures"
        fi
      fi ;;
  esac
done
if [ -n "$dir" ] && [ "$headless" = 0 ]; then
  die "--dir names the folder of a headless run: add --headless"
fi
# A script in a window would play in the player's folder and write over the player's record.
if [ -n "$(effective GP2X_SCRIPT)" ] && [ "$headless" = 0 ]; then
  die "$(shown GP2X_SCRIPT) plays a button script in a headless run only: add --headless"
fi

# A path set in the environment counts from the same folder as one given as an option: the
# game runs in a folder of its own, where a relative one would be looked for.
for variable in "${settings[@]}"; do
  [ "${kind[$variable]}" = path ] && [ -z "${option[$variable]:-}" ] || continue
  case "${!variable:-}" in
    ''|/*) ;;
    *) printf 'export %s=%q\n' "$variable" "$(abs "${!variable}")" ;;
  esac
done

names=()
for variable in "${order[@]}"; do
  printf 'export %s=%q\n' "$variable" "${value[$variable]}"
  names+=("$variable=${option[$variable]}")
done
printf 'export GP2X_HEADLESS=%s\nexport GP2X_OPTION_NAMES=%q\nplay_headless=%s\nplay_dir=%q\n' \
  "$headless" "${names[*]:-}" "$headless" "$dir"
