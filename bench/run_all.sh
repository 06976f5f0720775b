#!/usr/bin/env bash
# Runs every benchmark of the project and prints every ratio (our time or memory / the reference
# measured in the same run) with its goal beside it, in one table. Each benchmark's own output
# goes to BUILD_DIR/bench-logs/. Usage: bench/run_all.sh [BUILD_DIR]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
logs="$build/bench-logs"
mkdir -p "$logs"

# name and goal of every ratio; "-" where none is set.
goals="
decode_rgb - decode_grey - encode_rgb - encode_grey -
scale_to_1024 - scale_to_1632 -
render_view - render_vs_qpainter 0.6 render_vs_qpainter_1thread - render_drag_vs_view -
add_photo 1.05 open - save - check - thumbnail_decode -
convert_one_job 1.15 convert_scaling 1.3
printer_fetch_vs_local_copy - printer_write_vs_local_store -
vpg_read - vpg_write -
make_vs_floor - make_vs_imagemagick - make_vs_floor_1core 1.1 make_rss_vs_floor 1.05
startup_vs_bare_qt 1.3 open_window_vs_info 1.5
compose_vs_imagemagick 0.25 compose_batch_scaling 1.3 compose_batch_cpu -
"

run() {
  local name=$1
  shift
  echo "run_all: $name" >&2
  "$@" >"$logs/$name.txt" 2>&1 || echo "run_all: $name ended with status $?" >&2
}
for bench in codec_bench scale_bench render_bench add_photo_bench open_bench save_bench \
  check_bench thumbnail_bench convert_bench transfer_bench pagelayout_bench; do
  if [ -x "$build/bin/$bench" ]; then
    run "$bench" "$build/bin/$bench"
  else
    echo "run_all: $bench is not built in $build" >&2
  fi
done
run make_bench "$root/bench/make_bench.sh" "$build"
run startup_bench "$root/bench/startup_bench.sh" "$build"
run compose_bench "$root/bench/compose_bench.sh" "$build"

cat "$logs"/*.txt | awk -v goals="$goals" '
  BEGIN { n = split(goals, g, " "); for (i = 1; i < n; i += 2) goal[g[i]] = g[i + 1] }
  /^ratio / { value[$2] = $3; if (!($2 in seen)) { seen[$2] = 1; order[++count] = $2 } }
  END {
    printf "%-34s %10s %8s  %s\n", "ratio", "value", "goal", "met"
    for (i = 1; i <= count; ++i) {
      name = order[i]; v = value[name]; want = (name in goal) ? goal[name] : "-"
      met = want == "-" || v == "unmeasured" ? "" : (v + 0 <= want + 0 ? "yes" : "no")
      printf "%-34s %10s %8s  %s\n", name, v, want == "-" ? "" : "<= " want, met
    }
    for (name in goal) if (!(name in seen)) printf "%-34s %10s %8s  %s\n", name, "missing", goal[name] == "-" ? "" : "<= " goal[name], ""
  }'
