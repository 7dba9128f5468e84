#!/bin/sh
# Installs what the benchmark suite needs and the machine lacks: hyperfine
# for whole-process timing, GNU time for peak memory, qalc and pint
# (python3-pint) to compare against, and Google Benchmark for the code-level
# figures. Debian packages; needs root. Installs nothing already there.
set -eu
missing=""
command -v hyperfine >/dev/null 2>&1 || missing="$missing hyperfine"
command -v qalc >/dev/null 2>&1 || missing="$missing qalc"
[ -x /usr/bin/time ] || missing="$missing time"
/usr/bin/python3 -c 'import pint' >/dev/null 2>&1 || missing="$missing python3-pint"
[ -e /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
if [ -n "$missing" ]; then
  echo "bench: installing$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi
