# Set-up shared by the benchmarks' run.sh, sourced with $top (the source
# tree) and $arch set:
#   bench_setup WORK ENV EXE...
# sets $bin, builds the tree for $arch unless every EXE is there, makes
# build/WORK and enters it, brings up the Wine environment build/ENV for
# $arch (taken down on exit) and says which build runs.
bench_setup() {
  local work=$1 env=$2 exe
  shift 2
  bin="$top/build/$arch/bin"
  for exe in "$@"; do
    [ -x "$bin/$exe" ] || { "$top/scripts/build.sh" "$arch"; break; }
  done
  mkdir -p "$top/build/$work"
  cd "$top/build/$work"
  # shellcheck source=../scripts/wine-env.sh
  source "$top/scripts/wine-env.sh"
  trap wine_env_down EXIT
  wine_env_up "$top/build/$env" "$arch"
  echo "Build: $arch"
}
