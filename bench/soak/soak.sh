#!/bin/sh
# Soak: a whole Load run (`jizdomat load`) over 200 and over 2,000 generated
# record files against the stand-in Nominatim on 127.0.0.1, each measured
# with /usr/bin/time -v. Memory should stay flat as the file count grows.
# Usage: bench/soak/soak.sh BUILD [WORK_FOLDER]
set -eu
build=$(cd "$1" && pwd)
work=${2:-$build/bench/soak/work}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds_per_file=120

rm -rf "$work"
mkdir -p "$work/all" "$work/first200" "$work/home"
# The Load command reads its stored settings; keep them out of the user's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"

echo "Generating 2000 record files of ${seconds_per_file} s each..."
start=$(date -u -d 2024-01-01T06:00:00 +%s)
i=0
while [ $i -lt 2000 ]; do
  t=$(date -u -d "@$((start + i * 1800))" +%Y-%m-%dT%H:%M:%S)
  name=$(date -u -d "@$((start + i * 1800))" +%Y%m%d_%H%M%S).clb
  "$build/bench/generator/generate_records" "$work/all/$name" --seconds $seconds_per_file --seed $((i + 1)) --start "$t" \
    >/dev/null
  [ $i -lt 200 ] && ln "$work/all/$name" "$work/first200/$name"
  i=$((i + 1))
done

port_file="$work/port"
"${PYTHON:-python3}" "$root/tests/support/fake_nominatim.py" --log "$work/requests.log" --lifetime 3600 >"$port_file" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
while [ ! -s "$port_file" ]; do sleep 0.1; done
url="http://127.0.0.1:$(cat "$port_file")/"

for folder in first200 all; do
  files=$(ls "$work/$folder" | wc -l)
  /usr/bin/time -v "$build/cli/jizdomat" load "$work/$folder" --workbook "$work/$folder.xls" \
    --nominatim-url "$url" >"$work/$folder.out" 2>"$work/$folder.err" || {
    echo "the Load run over $files files failed:"; tail -n 5 "$work/$folder.err"; exit 1; }
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$folder.err")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$folder.err")
  printf '%5d files: peak memory %6d kB, wall time %s, %d trips analysed\n' \
    "$files" "$rss" "$wall" "$(wc -l <"$work/$folder.out")"
done
echo "Lookups served: $(wc -l <"$work/requests.log")"
