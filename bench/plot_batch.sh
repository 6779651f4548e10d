#!/bin/sh
# The plots of doc/performance.md's batch figures, drawn by gnuplot (package
# gnuplot-nox) from the table that batch_throughput.sh (cmake --build build
# --target bench-batch) prints, saved as it came:
#   plot_batch.sh TABLE OUTPUT_FOLDER
# gives OUTPUT_FOLDER/batch-scaling.png (ns per line on 1 core to all, to
# /dev/null and to a file, each build against the I/O floor) and
# OUTPUT_FOLDER/batch-one-core.png (one core against the two C filters, on the
# usual lines and on the mix).
set -eu
table=$1
out=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-plot-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# The table's rows: "program,cores,output,input  ns-per-line  [ratio against] ...".
# ns NAME: NAME's ns per line, or nothing.
ns() { awk -v k="$1" '$1 == k { print $2; exit }' "$table"; }

# Scaling: a row for each core count, a column for each build and output.
programs=$(awk -F, '$1 ~ /price-batch$/ && $2 ~ /-core/ { print $1 }' "$table" | sort -u)
[ -n "$programs" ] || { echo "$table: no price-batch rows" >&2; exit 1; }
cores=$(awk -F, '$1 ~ /price-batch$/ { sub(/-cores?$/, "", $2); print $2 }' "$table" | sort -nu)
: >"$dir/scaling"
for n in $cores; do
  suffix=cores
  [ "$n" = 1 ] && suffix=core
  line=$n
  for program in $programs; do
    for output in /dev/null file; do
      value=$(ns "$program,$n-$suffix,$output,usual")
      line="$line ${value:-NaN}"
    done
  done
  echo "$line" >>"$dir/scaling"
done
floor_null=$(ns "io-floor,/dev/null,usual")
floor_file=$(ns "io-floor,file,usual")

plots=""
column=2
for program in $programs; do
  name=$(basename "$program")
  [ "$program" = "${program#musl}" ] || name="price-batch (musl)"
  [ "$program" = "${program#build/}" ] || name="price-batch (default build)"
  plots="$plots '$dir/scaling' using 1:$column with linespoints title '$name, to /dev/null',"
  plots="$plots '$dir/scaling' using 1:$((column + 1)) with linespoints dashtype 2 title '$name, to a file',"
  column=$((column + 2))
done
plots="$plots ${floor_null:-NaN} with lines lc rgb 'gray' title 'I/O floor, to /dev/null',"
plots="$plots ${floor_file:-NaN} with lines lc rgb 'gray' dashtype 2 title 'I/O floor, to a file'"

lines=$(awk '/ lines, / { print $1; exit }' "$table")
gnuplot <<GNUPLOT
set terminal pngcairo size 900,540 font "DejaVu Sans,11"
set output "$out/batch-scaling.png"
set title "price-batch on ${lines:-10^7} usual request lines: ns per line by cores (lower is faster)"
set xlabel "threads (-T N)"
set ylabel "ns per line"
set logscale x 2
set xtics ($(echo "$cores" | awk '{ printf "%s\"%s\" %s", (NR > 1 ? ", " : ""), $1, $1 }'))
set yrange [0:*]
set key top right
set grid
plot $plots
GNUPLOT

# One core against the C filters: a bar for each program, on each input.
: >"$dir/one_core"
for program in fgets+strtof careful-c $programs; do
  name=$program
  case $program in
    fgets+strtof) name="fgets + strtof" ;;
    careful-c) name="careful C filter" ;;
    build/*) name="price-batch (default)" ;;
    musl/*) name="price-batch (musl)" ;;
  esac
  usual=$(ns "$program,1-core,/dev/null,usual")
  mix=$(ns "$program,1-core,/dev/null,mix")
  echo "\"$name\" ${usual:-NaN} ${mix:-NaN}" >>"$dir/one_core"
done
gnuplot <<GNUPLOT
set terminal pngcairo size 900,540 font "DejaVu Sans,11"
set output "$out/batch-one-core.png"
set title "One core, to /dev/null: ns per line (lower is faster)"
set ylabel "ns per line"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set yrange [0:*]
set grid ytics
set key top right
plot "$dir/one_core" using 2:xtic(1) title "the usual lines", "" using 3 title "the mix"
GNUPLOT
echo "$out/batch-scaling.png $out/batch-one-core.png"
