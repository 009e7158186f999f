#!/usr/bin/env bash
# Installs what is missing, builds Quib and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build"
exec env QUIB_HOME="$top/build/home" "$top/build/quib" "$@"
