#!/usr/bin/env bash
# Times the settings store on channel item files of 25, 100 and 400 items
# under Wine: store/run.sh [i686|x86_64] [passes].
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arch=${1:-i686}
rm -rf "$top/build/bench-store-$arch"
# shellcheck source=../setup.sh
source "$top/bench/setup.sh"
bench_setup "bench-store-$arch" env-bench-store store_bench.exe
"$WINE" "$bin/store_bench.exe" "${2:-3}"
