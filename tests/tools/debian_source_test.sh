#!/usr/bin/env bash
# cmake/debian-source.sh fetches a pinned upstream tarball once into the folder of tarballs
# and unpacks every later build folder from there without apt-get (so without the network);
# a tarball that is not the pinned one is refused, fetched or found; a file named as the
# folder of tarballs is said to be one; a FIFO at a lock's name is refused, never waited on;
# two builds at once fetch it once. The script runs from a copy beside a table of pins for a
# tarball made here, and a stand-in apt-get serves or refuses it.
# Argument: cmake/debian-source.sh.
set -euo pipefail
script=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fail() { echo "FAILED: $1" >&2; exit 1; }

mkdir -p cmake bin mirror made/pkg-1.0
cp "$script" cmake/debian-source.sh
echo 'int answer = 42;' > made/pkg-1.0/answer.c
tar -czf mirror/pkg_1.0.orig.tar.gz -C made pkg-1.0
sum=$(sha256sum mirror/pkg_1.0.orig.tar.gz | cut -d' ' -f1)
printf '# pins\n%s  pkg_1.0.orig.tar.gz\n' "$sum" > cmake/debian-source.sha256
# apt-get as the script calls it: "update", then "source --download-only PACKAGE" in the
# folder to fetch into. Each call is logged; MIRROR=off refuses them all, as a machine
# without the network does.
cat > bin/apt-get <<STUB
#!/usr/bin/env bash
echo "\$*" >> $tmp/apt.log
[ "\${MIRROR:-on}" = on ] || exit 100
for a in "\$@"; do
  case "\$a" in update) exit 0 ;; source) sleep 0.5; cp $tmp/mirror/*.orig.tar.* .; exit 0 ;; esac
done
exit 1
STUB
chmod +x bin/apt-get
export PATH=$tmp/bin:$PATH
unpack() { cmake/debian-source.sh "$1" tarballs pkg >/dev/null 2>err.txt; }
fetches() { grep -c ' source ' apt.log 2>/dev/null || true; }

unpack build1/deps || fail "the first fetch: $(cat err.txt)"
[ "$(cat build1/deps/pkg/answer.c)" = 'int answer = 42;' ] || fail "the sources are unpacked"
[ "$(fetches)" = 1 ] && cmp -s tarballs/pkg_1.0.orig.tar.gz mirror/pkg_1.0.orig.tar.gz ||
  fail "the tarball is fetched once into the folder of tarballs"
[ "$(ls -A tarballs | tr '\n' ' ')" = ".lock pkg_1.0.orig.tar.gz " ] ||
  fail "the folder of tarballs holds the tarball and its lock alone: $(ls -A tarballs)"

# Every later build folder, and the same one again, without the network.
# The locks are never emptied, not even through a link planted at their names.
echo "a user's file" > users.txt
mkdir -p build2/deps && ln -s "$tmp/users.txt" build2/deps/.lock
rm tarballs/.lock && ln -s "$tmp/users.txt" tarballs/.lock
MIRROR=off unpack build2/deps || fail "a second build folder, offline: $(cat err.txt)"
[ "$(cat users.txt)" = "a user's file" ] || fail "a lock's link keeps the file it leads to"
MIRROR=off unpack build1/deps || fail "the first again, offline: $(cat err.txt)"
cmp -s build1/deps/pkg/answer.c build2/deps/pkg/answer.c || fail "the same sources"
[ "$(fetches)" = 1 ] || fail "apt-get is not asked again: $(cat apt.log)"
# A FIFO at a lock's name is refused in one line, never waited on: the build folder's, and
# that of the folder of tarballs when a tarball is to be fetched.
mv tarballs/pkg_1.0.orig.tar.gz pinned.tar.gz
for lockname in build3/deps/.lock tarballs/.lock; do
  rm -f tarballs/.lock
  mkdir -p build3/deps && rm -rf build3/deps/.lock && mkfifo "$lockname"
  status=0
  MIRROR=off timeout 20 cmake/debian-source.sh build3/deps tarballs pkg >/dev/null 2>err.txt || status=$?
  [ "$status" = 1 ] && [ "$(wc -l < err.txt)" = 1 ] && grep -qF "$lockname is not a regular file" err.txt ||
    fail "a FIFO at $lockname: exit $status, $(cat err.txt)"
  [ -p "$lockname" ] || fail "the FIFO at $lockname stays"
  rm -f "$lockname"
done
mv pinned.tar.gz tarballs/pkg_1.0.orig.tar.gz
rm -rf build1 build2 build3

# Tarballs that are not the pinned one: found in the folder, or served by the mirror.
# Neither is unpacked, and the mirror's is not kept.
echo "something else" > made/pkg-1.0/answer.c
tar -czf other.tar.gz -C made pkg-1.0
while IFS='|' read -r what setup message; do
  rm -rf tarballs build
  eval "$setup"
  status=0
  unpack build/deps || status=$?
  [ "$status" = 1 ] || fail "$what: exit $status"
  grep -qF "$message" err.txt || fail "$what: $(cat err.txt)"
  [ ! -e build/deps/pkg ] || fail "$what: nothing is unpacked"
done <<CASES
a folder that holds another tarball|mkdir tarballs; cp other.tar.gz tarballs/pkg_1.0.orig.tar.gz|tarballs/pkg_1.0.orig.tar.gz has the SHA-256
a mirror that serves another tarball|cp other.tar.gz mirror/pkg_1.0.orig.tar.gz|the fetched pkg_1.0.orig.tar.gz has the SHA-256
a machine without the network|export MIRROR=off|put pkg_1.0.orig.tar.gz (SHA-256 $sum) in tarballs
a file where the folder of tarballs goes|touch tarballs|tarballs, the folder of source tarballs, is not a folder
CASES
unset MIRROR
[ ! -e tarballs/pkg_1.0.orig.tar.gz ] || fail "a tarball refused is not kept"

# Two build folders configured at once from an empty folder of tarballs: one fetches, the
# other waits and unpacks what it fetched.
tar -czf mirror/pkg_1.0.orig.tar.gz -C made pkg-1.0
sed -i "s/^[0-9a-f]* /$(sha256sum mirror/pkg_1.0.orig.tar.gz | cut -d' ' -f1) /" cmake/debian-source.sha256
rm -rf tarballs build apt.log
cmake/debian-source.sh a/deps tarballs pkg >/dev/null 2>a.txt & first=$!
cmake/debian-source.sh b/deps tarballs pkg >/dev/null 2>b.txt || fail "the second of two at once: $(cat b.txt)"
wait $first || fail "the first of two at once: $(cat a.txt)"
[ "$(fetches)" = 1 ] || fail "two at once fetch once: $(cat apt.log)"
[ "$(cat a/deps/pkg/answer.c)" = "something else" ] && cmp -s a/deps/pkg/answer.c b/deps/pkg/answer.c ||
  fail "both unpack the tarball"

echo "debian-source: all good"
