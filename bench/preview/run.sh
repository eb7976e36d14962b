#!/usr/bin/env bash
# Times the items preview's filter on 1, 2 and 4 MB of text under Wine:
# preview/run.sh [i686|x86_64]. Twice the text takes about twice the time.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arch=${1:-i686}
# shellcheck source=../setup.sh
source "$top/bench/setup.sh"
bench_setup bench-preview env preview_bench.exe
for mb in 1 2 4; do "$WINE" "$bin/preview_bench.exe" "$mb"; done
