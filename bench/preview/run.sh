#!/usr/bin/env bash
# Times the items preview's filter on 1, 2 and 4 MB of text under Wine:
# preview/run.sh [i686|x86_64]. Twice the text takes about twice the time.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arch=${1:-i686}
bin="$top/build/$arch/bin"
[ -x "$bin/preview_bench.exe" ] || "$top/scripts/build.sh" "$arch"
work="$top/build/bench-preview"
mkdir -p "$work"
cd "$work"
# shellcheck source=../../scripts/wine-env.sh
source "$top/scripts/wine-env.sh"
trap wine_env_down EXIT
wine_env_up "$top/build/env" "$arch"
echo "Build: $arch"
for mb in 1 2 4; do "$WINE" "$bin/preview_bench.exe" "$mb"; done
