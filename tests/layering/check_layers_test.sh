#!/usr/bin/env bash
# The layering check over small made-up trees: each fault is reported with its file, its line and
# the rule, and a tree that keeps the rules passes. Usage: check_layers_test.sh <check-layers>
set -u
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A tree that keeps every rule: own and lower includes, an allowlisted data type, POSIX headers,
# GTK under src/host/, an admitted library header, a compiled source list.
make_tree() {
  rm -rf "$work/t" && mkdir -p "$work/t/scripts" "$work/t/src"/{host/gtk,foundation,imaging/codecs,widgets,tools}
  cd "$work/t" || exit 1
  printf '#include <gtk/gtk.h>\n#include "host/host.h"\n' >src/host/gtk/window.cpp
  printf '#pragma once\n' >src/host/host.h
  printf '#include <unistd.h>\n#include <vector>\n#include "host/host.h"\n#include "tools/tool.h"\n' >src/foundation/a.cpp
  printf '#include <png.h>\n#include "foundation/a.h"\n' >src/imaging/codecs/png.cpp
  printf '#pragma once\n' >src/foundation/a.h
  printf '#pragma once\n' >src/tools/tool.h
  printf '#include "imaging/codecs/png.h"\n' >src/widgets/w.cpp
  printf 'upward tools/tool.h    a data type held by value\nlibrary png.h imaging/codecs/  libpng\n' >scripts/layers.allow
  compile_commands
}
compile_commands() {
  local first=1 file
  { echo '['
    while read -r file; do
      [[ $first == 1 ]] || echo ','
      first=0
      printf '{"directory": "%s", "file": "%s", "command": "c++"}' "$work/t" "$file"
    done < <(cd "$work/t" && find src tests -name '*.cpp' 2>/dev/null | sort)
    echo ']'; } >"$work/build.json.tmp"
  mkdir -p "$work/build" && mv "$work/build.json.tmp" "$work/build/compile_commands.json"
}
# Runs the check; $1 is the expected status, the rest are texts its output must hold.
expect() {
  local want=$1 status
  shift
  out=$(/usr/bin/python3 "$check" --build "$work/build" "$work/t" 2>&1)
  status=$?
  [[ $status == "$want" ]] || fail "status $status, expected $want: $out"
  local text
  for text in "$@"; do
    [[ "$out" == *"$text"* ]] || fail "no '$text' in: $out"
  done
}

make_tree
expect 0

make_tree
printf '#include <vector>\n#include "widgets/button.h"\n' >src/foundation/up.cpp
compile_commands
expect 1 'src/foundation/up.cpp:2: #include "widgets/button.h": foundation may include only host, foundation; widgets is higher'

make_tree
printf '#include <gtk/gtk.h>\n' >src/widgets/gtk_use.cpp
compile_commands
expect 1 'src/widgets/gtk_use.cpp:1: #include <gtk/gtk.h>: system and desktop headers (GTK, SDL, X11, ...) belong under src/host/'

make_tree
printf '#include <png.h>\n' >src/widgets/png_use.cpp
compile_commands
expect 1 'src/widgets/png_use.cpp:1: #include <png.h>'

make_tree
printf '#include "tool.h"\n' >src/tools/bare.cpp
compile_commands
expect 1 'src/tools/bare.cpp:1: #include "tool.h": project includes name their subsystem folder'

make_tree
printf 'int x;\n' >src/tools/tool.cpp
compile_commands
expect 1 'scripts/layers.allow:1: allows tools/tool.h upward, but it has a source file'

make_tree
printf 'pending foundation/a.cpp imaging/gone.h  on its way out\n' >>scripts/layers.allow
expect 1 'scripts/layers.allow:3: src/foundation/a.cpp no longer includes imaging/gone.h: remove the entry'

make_tree
mkdir -p src/imaging/codecs/deeper
printf 'int y;\n' >src/imaging/codecs/deeper/lost.cpp
expect 1 'src/imaging/codecs/deeper/lost.cpp:1: no target builds this source'

make_tree
printf '#include "foundation/a.h"\n' >src/main.cpp
printf '#include "tools/tool.h"\n' >src/tools/t.cpp
compile_commands
expect 0

# Tests keep the same order: a suite's folder stands at its subsystem, support and bare names
# are open to all, the end-to-end programs may include anything.
make_tree
mkdir -p tests/{widgets,tools,support,e2e}
printf '#include "widgets/w.h"\n#include "support/s.h"\n#include "local.h"\n#include <png.h>\n' >tests/widgets/w_test.cpp
printf '#include "tools/tool.h"\n' >tests/e2e/app.cpp
printf '#include "foundation/a.h"\n' >tests/support/s.h
compile_commands
expect 0

make_tree
mkdir -p tests/foundation tests/stray
printf '#include "tools/tool.h"\n#include "widgets/w.h"\n' >tests/foundation/up_test.cpp
printf 'int z;\n' >tests/stray/z.cpp
compile_commands
expect 1 'tests/foundation/up_test.cpp:2: #include "widgets/w.h": foundation may include only host, foundation; widgets is higher' \
  'tests/stray/z.cpp:1: tests/stray/ is no test suite'

make_tree
mkdir -p tests/foundation
printf '#include "widgets/w.h"\n' >tests/foundation/up_test.cpp
printf 'pending tests/foundation/up_test.cpp widgets/w.h  on its way out\n' >>scripts/layers.allow
printf 'pending tests/foundation/gone_test.cpp widgets/w.h  gone already\n' >>scripts/layers.allow
compile_commands
expect 1 'scripts/layers.allow:4: tests/foundation/gone_test.cpp no longer includes widgets/w.h: remove the entry'

# Without an allowlist every upward include and library header is a fault, and nothing breaks.
make_tree
rm scripts/layers.allow
expect 1 'src/foundation/a.cpp:4: #include "tools/tool.h": foundation may include only host, foundation' \
  'src/imaging/codecs/png.cpp:1: #include <png.h>'

if [[ $failures -eq 0 ]]; then echo "check_layers_test: passed"; else echo "check_layers_test: $failures failed"; exit 1; fi
