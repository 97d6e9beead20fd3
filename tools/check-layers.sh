#!/usr/bin/env bash
# tools/check-layers.sh: fails when a file includes from a layer that its own layer may not
# use. The layers (folders) and what each may include are listed in tools/layers.txt
# (LAYERS names another table); a file belongs to the layer with the longest matching
# folder. Every folder of the tree is in some layer: a top folder that no row names, a
# source file in no layer and an include of the tree's own that lands in no layer fail too,
# so a new folder cannot slip by unchecked. Two layers that may include each other fail as
# well: they would form a circle, not layers. Only the project's own includes
# ("folder/file.h") are checked. Files not yet added to git are checked as well. Prints
# each fault as FILE:LINE: LAYER includes TARGET (or what else is wrong) and a count at the
# end.
set -euo pipefail
cd "$(dirname "$0")/.."
table=${LAYERS:-tools/layers.txt}
[ -r "$table" ] || { echo "check-layers: cannot read the table $table" >&2; exit 2; }
files=$(git ls-files --cached --others --exclude-standard)
tops=$(printf '%s\n' "$files" | sed -n 's|/.*||p' | sort -u | tr '\n' ' ')

printf '%s\n' "$files" | { grep -E '\.(h|hpp|c|cc|cpp|S|inc)$' || true; } | awk -v table="$table" -v tops="$tops" '
  BEGIN {
    split(tops, t, " ")
    for (i in t) topdirs[t[i]] = 1
    row = 0
    while ((getline line < table) > 0) {
      row++
      sub(/#.*/, "", line)
      n = split(line, f, " ")
      if (n < 1) continue
      rooms[f[1]] = 1
      rowof[f[1]] = row
      for (i = 1; i <= n; i++) {
        allowed[f[1], f[i]] = 1
        named[f[i]] = row
      }
    }
    close(table)
    # Two layers that may include each other are one layer in two folders: each row must
    # stand above the layers it names.
    for (pair in allowed) {
      split(pair, two, SUBSEP)
      if (two[1] < two[2] && (two[2], two[1]) in allowed) {
        later = rowof[two[1]] > rowof[two[2]] ? rowof[two[1]] : rowof[two[2]]
        printf "%s:%d: %s and %s may include each other\n", table, later, two[1], two[2]
        bad++
      }
    }
    for (r in named)
      if (r != "*" && !(r in rooms)) {
        printf "%s:%d: names %s, which no row of the table lists as a layer\n", table, named[r], r
        bad++
      }
    for (d in topdirs) {
      listed = 0
      for (r in rooms)
        if (r == d || index(r, d "/") == 1) listed = 1
      if (!listed) {
        printf "%s/: a top folder that no layer of %s names\n", d, table
        bad++
      }
    }
  }
  function room_of(path,   best, r) {
    best = ""
    for (r in rooms)
      if (index(path, r "/") == 1 && length(r) > length(best)) best = r
    return best
  }
  {
    file = $0
    own = room_of(file)
    if (own == "") {
      printf "%s: in no layer of %s\n", file, table
      bad++
      next
    }
    lineno = 0
    while ((getline text < file) > 0) {
      lineno++
      if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
      target = text
      sub(/^[^"]*"/, "", target)
      sub(/".*/, "", target)
      if (target !~ /\//) continue
      to = room_of(target)
      if (to == "") {
        top = target
        sub(/\/.*/, "", top)
        if (!(top in topdirs)) continue  # a library of the system, not of the tree
        printf "%s:%d: %s includes %s, which is in no layer\n", file, lineno, own, target
        bad++
        continue
      }
      if ((own, to) in allowed || (own, "*") in allowed) continue
      printf "%s:%d: %s includes %s\n", file, lineno, own, target
      bad++
    }
    close(file)
  }
  END {
    if (bad) {
      printf "%d fault(s): includes must reach only the layers their layer may use, and every folder must be in a layer (%s)\n", bad, table
      exit 1
    }
  }
'
