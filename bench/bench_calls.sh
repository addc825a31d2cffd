#!/bin/sh
# What one count costs from R: count_nonzero() of an empty vector and of
# 32 KiB, with this tree's package and with the earlier commits named by
# REFS (each built from git into BUILD/calls-REF), and numpy's
# count_nonzero on the same 32 KiB. Each round runs every contender once,
# in a new process and in an order reversed every other round, so the
# host's drift hits them alike. The first of REFS is the baseline.
# Usage: bench_calls.sh BUILD LIB "REF..." [R]
set -eu
build=$1
lib=$2
refs=$3
R=${4:-R}
rounds=5
# Debian's own Python, which python3-numpy serves, whatever else is on PATH.
python=${PYTHON:-/usr/bin/python3}
calls=200000

for ref in $refs; do
  previous=$build/calls-$ref
  if [ ! -f "$previous/lib/Vantrel/DESCRIPTION" ]; then
    rm -rf "$previous"
    mkdir -p "$previous/src" "$previous/lib"
    git archive "$ref" | tar -x -C "$previous/src"
    "$R" CMD INSTALL --no-test-load --library="$previous/lib" "$previous/src" >"$previous/install.log" 2>&1
  fi
done

# Nanoseconds per call: "<empty> <32 KiB>".
r_round() {
  R_LIBS=$1 "$R" --vanilla --no-echo -e "
    library(Vantrel); e <- raw(0); x <- as.raw(rep(0:3, 8192)); n <- $calls
    invisible(count_nonzero(e) + count_nonzero(x))
    empty <- system.time(for (i in seq_len(n)) count_nonzero(e))[['elapsed']]
    full <- system.time(for (i in seq_len(n)) count_nonzero(x))[['elapsed']]
    cat(empty / n * 1e9, full / n * 1e9, '\n')"
}
numpy_round() {
  "$python" -c "
import timeit, numpy
x = numpy.frombuffer(bytes([0, 1, 2, 3]) * 8192, dtype=numpy.uint8)
e = numpy.zeros(0, dtype=numpy.uint8)
n = $calls
print(timeit.timeit(lambda: numpy.count_nonzero(e), number=n) / n * 1e9,
      timeit.timeit(lambda: numpy.count_nonzero(x), number=n) / n * 1e9)"
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
contenders="this $refs numpy"
reversed=$(echo "$contenders" | tr ' ' '\n' | sed '1!G;h;$!d' | tr '\n' ' ')
for round in $(seq $rounds); do
  if [ $((round % 2)) -eq 1 ]; then order=$contenders; else order=$reversed; fi
  for who in $order; do
    case $who in
      this) echo "this $(r_round "$lib")" ;;
      numpy) echo "numpy $(numpy_round)" ;;
      *) echo "$who $(r_round "$build/calls-$who/lib")" ;;
    esac
  done >>"$results"
done
baseline=${refs%% *}

echo "Per call, ns: median of $rounds rounds of $calls calls [lowest-highest]"
echo "(the loop's own cost included, the same for every R row)"
"$R" --vanilla --no-echo -e "
  d <- read.table('$results', col.names = c('who', 'empty', 'kib32'))
  f <- function(v) sprintf('%6.0f [%4.0f-%4.0f]', median(v), min(v), max(v))
  for (w in c(strsplit('$refs', ' ')[[1]], 'this', 'numpy')) {
    v <- d[d\$who == w, ]
    cat(sprintf('%-9s empty %s   32 KiB %s\n', w, f(v\$empty), f(v\$kib32)))
  }
  m <- function(w, col) median(d[d\$who == w, col])
  cat(sprintf('this / $baseline, empty: %.2f (target <= 1.1)\n', m('this', 'empty') / m('$baseline', 'empty')))
  cat(sprintf('numpy / this, 32 KiB: %.2f (target >= 3)\n', m('numpy', 'kib32') / m('this', 'kib32')))"
