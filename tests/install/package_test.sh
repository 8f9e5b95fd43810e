#!/usr/bin/env bash
# The Debian package of a Release tree: cpack builds lumivor_<version>_amd64.deb, whose Depends
# (from dpkg-shlibdeps) name the libraries the program links, whose listing is the installed tree
# under /usr file for file, and whose program, unpacked into a throw-away root, starts headless
# from there. lintian, where installed, reports no error (its warnings are printed).
# Usage: package_test.sh <release build folder> <work folder>
set -uo pipefail
build=$(cd "$1" && pwd)
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work/cpack") >cpack.log 2>&1 || { echo "FAIL: cpack"; cat cpack.log; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/cpack/lumivor_${version}_amd64.deb"
[[ -f "$deb" ]] || { echo "FAIL: no $deb"; ls cpack; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libgtk-3-0 libfreetype6 libpng16-16 libjpeg62-turbo libtiff6 libgif7 libsdl2-2.0-0 libdeflate0 libfontconfig1; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

# The package holds the installed tree, nothing more and nothing less.
cmake --install "$build" --prefix "$work/tree/usr" >install.log || { echo "FAIL: cmake --install"; exit 1; }
(cd tree && find . -type f | sort) >tree.txt
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^[^.]*\./, "."); print}' | sort >package.txt
diff tree.txt package.txt >listing.diff || fail "the package's files differ from the installed tree: $(cat listing.diff)"

dpkg-deb -x "$deb" root
chmod -R a-w root
mkdir -p home
if HOME="$work/home" root/usr/bin/lumivor --headless >headless.log 2>&1; then :; else
  fail "the packaged program did not start headless: $(cat headless.log)"
fi
chmod -R u+w root

if command -v lintian >/dev/null; then
  # Root is what CI runs as; lintian only warns about it.
  lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' | tee lintian.txt
  grep -q '^E:' lintian.txt && fail "lintian reports errors"
else
  echo "lintian is not installed: not checked"
fi

echo "package_test: $(basename "$deb"), $failures failed"
[[ $failures -eq 0 ]]
