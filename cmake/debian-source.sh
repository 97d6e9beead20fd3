#!/usr/bin/env bash
# cmake/debian-source.sh DEST TARBALLS PACKAGE...: unpacks the upstream sources of Debian's
# source packages into DEST/<package>. Each package's upstream tarball is the one pinned by
# name and SHA-256 in debian-source.sha256 beside this script. It is taken from the folder
# TARBALLS, or when missing there fetched into it once with apt-get, under an apt state of
# its own (the machine's sources list turned into deb-src lines, so the machine's package
# lists stay as they are). So once a folder holds the tarballs, every build folder unpacks
# from it without the network. A tarball whose sum is not the pinned one is refused. A
# package unpacked before from the pinned tarball is left alone. Builds that run this at
# the same time wait for each other: on DEST, and on TARBALLS while one fetches.
set -euo pipefail
dest=$1 tarballs=$2
shift 2
pins=$(dirname "$0")/debian-source.sha256
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
# A lock is a file of the script's own, opened without being emptied. A link at its name (to
# a user's file, say) goes, never followed; anything else there that is not a regular file
# is refused: opening a FIFO would wait for its other end.
lock_name() {  # FILE
  [ ! -L "$1" ] || rm -f -- "$1"
  if [ -e "$1" ] && [ ! -f "$1" ]; then
    echo "$1 is not a regular file (a FIFO, a folder or a device?), so it cannot be the lock: move it away" >&2
    return 1
  fi
}
lock_name "$dest/.lock" || exit 1
exec {dest_lock}<> "$dest/.lock"
flock "$dest_lock"

pinned() {  # PACKAGE: "SUM NAME" of its upstream tarball
  local sum name
  while read -r sum name; do
    case "$sum" in ''|'#'*) continue ;; esac
    case "$name" in "$1"_*.orig.tar.*) echo "$sum $name"; return 0 ;; esac
  done < "$pins"
  echo "no upstream tarball of $1 is pinned in $pins" >&2
  return 1
}
sum_of() { sha256sum "$1" | cut -d' ' -f1; }

# Fetches PACKAGE's tarball NAME into the folder of tarballs, checked against SUM. The
# first fetch of a run takes the folder's lock, held to the end, and sets up the apt state.
work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
apt_src=()
fetch() {  # PACKAGE NAME SUM
  local package=$1 name=$2 sum=$3 got
  if [ -z "$work" ]; then
    # What stands there is looked at before whether it is a folder: another build may make
    # the folder between the two looks, and the other order would call it not a folder.
    if { [ -e "$tarballs" ] || [ -L "$tarballs" ]; } && [ ! -d "$tarballs" ]; then
      echo "$tarballs, the folder of source tarballs, is not a folder: name a folder with" \
           "-DGP2X_SOURCE_TARBALLS=DIR, or move what stands there away" >&2
      return 1
    fi
    [ ! -d "$tarballs" ] || lock_name "$tarballs/.lock" || return 1
    if ! mkdir -p "$tarballs" || ! exec {cache_lock}<> "$tarballs/.lock"; then
      echo "cannot use $tarballs as the folder of source tarballs: name another with" \
           "-DGP2X_SOURCE_TARBALLS=DIR" >&2
      return 1
    fi
    flock "$cache_lock"
    rm -rf "$tarballs"/.fetch.*  # left by a fetch that was stopped
    work=$(mktemp -d "$tarballs/.fetch.XXXXXX")
  fi
  # Another build may have fetched it while this one waited.
  [ -f "$tarballs/$name" ] && return 0
  echo "Fetching $name into $tarballs"
  if [ ${#apt_src[@]} = 0 ]; then
    local state=$work/apt
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts"
    apt_src=(apt-get -q -o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/parts"
             -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o APT::Sandbox::User=root)
    : > "$state/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" > "$state/parts/$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$state/sources.list"
    fi
    if ! "${apt_src[@]}" update > "$work/update.log" 2>&1; then
      cat "$work/update.log" >&2
      echo "cannot fetch the sources of $package: put $name (SHA-256 $sum) in $tarballs" >&2
      return 1
    fi
  fi
  # The Debian part of a source package is not needed and may be missing from a mirror:
  # what counts is the upstream tarball.
  rm -rf "$work/download"
  mkdir "$work/download"
  (cd "$work/download" && "${apt_src[@]}" source --download-only "$package" > fetch.log 2>&1) || true
  if [ ! -f "$work/download/$name" ]; then
    cat "$work/download/fetch.log" >&2
    got=$(cd "$work/download" && ls ./*.orig.tar.* 2>/dev/null | tr '\n' ' ')
    echo "cannot fetch $name, the pinned sources of $package${got:+ (the mirror has $got)}:" \
         "put it in $tarballs" >&2
    return 1
  fi
  got=$(sum_of "$work/download/$name")
  if [ "$got" != "$sum" ]; then
    echo "the fetched $name has the SHA-256 $got, not the pinned $sum" >&2
    return 1
  fi
  mv "$work/download/$name" "$tarballs/$name"
}

for package in "$@"; do
  pin=$(pinned "$package")
  read -r sum name <<<"$pin"
  [ "$(cat "$dest/$package/.unpacked" 2>/dev/null)" = "$sum $name" ] && continue
  if [ -f "$tarballs/$name" ]; then
    got=$(sum_of "$tarballs/$name")
    if [ "$got" != "$sum" ]; then
      echo "$tarballs/$name has the SHA-256 $got, not the pinned $sum: remove it to fetch it" \
           "again, or put the pinned one there" >&2
      exit 1
    fi
  else
    fetch "$package" "$name" "$sum" || exit 1
  fi
  rm -rf "$dest/$package"
  mkdir -p "$dest/$package"
  tar -xf "$tarballs/$name" -C "$dest/$package" --strip-components=1
  echo "$sum $name" > "$dest/$package/.unpacked"
done
