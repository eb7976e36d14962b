#!/usr/bin/env bash
# Times the settings store on channel item files of 25, 100 and 400 items
# under Wine: store/run.sh [i686|x86_64] [passes].
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arch=${1:-i686}
bin="$top/build/$arch/bin"
[ -x "$bin/store_bench.exe" ] || "$top/scripts/build.sh" "$arch"
work="$top/build/bench-store-$arch"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# shellcheck source=../../scripts/wine-env.sh
source "$top/scripts/wine-env.sh"
trap wine_env_down EXIT
wine_env_up "$top/build/env-bench-store" "$arch"
echo "Build: $arch"
"$WINE" "$bin/store_bench.exe" "${2:-3}"
