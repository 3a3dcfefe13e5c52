#!/bin/sh
# Runs one pytest test of the Python package on the umockdev bench, under
# umockdev-wrapper:  run_pytest.sh PYTHON BENCH_LIBRARY FILE::TEST
# The bench goes first in LD_PRELOAD, before umockdev's preload. Exits 77,
# saying why, when the interpreter, pytest or the library is missing.
python=$1 bench=$2 test=$3
if [ ! -x "$python" ]; then
    echo "skipped: no python3 interpreter ($python)" >&2
    exit 77
fi
if ! "$python" -c 'import pytest' 2>/dev/null; then
    echo "skipped: $python has no pytest (Debian: apt-get install python3-pytest)" >&2
    exit 77
fi
if [ ! -e "${CORVANE_LIBRARY:?}" ]; then
    echo "skipped: no libcorvane at $CORVANE_LIBRARY" >&2
    exit 77
fi
export CORVANE_TEST_BENCH="$bench"
LD_PRELOAD="$bench${LD_PRELOAD:+:$LD_PRELOAD}" exec "$python" -m pytest -q -rs -p no:cacheprovider "$test"
