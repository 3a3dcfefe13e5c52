"""The Python package beside its peers, each pair timed in turns within one
run (as in_turns.h does for the C++ benchmarks: which goes first
alternates), reporting ratios:

  SetModeOverItsWaits      reader.set(mode=...) beside a sleep as long as the
                           waits the reader mandates for it (vs_waits, at most 1.01)
  EightThreadsBesideOne    8 readers set from 8 threads at once beside one
                           reader set alone (vs_one_reader, at most 1.1)

Run on the umockdev bench by the script the build writes:
  umockdev-wrapper build/bench/python_benchmarks
"""

from __future__ import annotations

import concurrent.futures
import re
import sys
import time
from typing import Callable, List, Tuple

import bench as readers  # tests/python/bench.py: the umockdev bench through ctypes
import corvane

WAIT = re.compile(r": waiting (\d+) ms")


def in_turns(iterations: int, ours: Callable[[], None], theirs: Callable[[], None]) -> Tuple[float, float]:
    """Our and their mean seconds an iteration, each iteration running both."""
    spent = [0.0, 0.0]
    for iteration in range(iterations):
        order = [(0, ours), (1, theirs)] if iteration % 2 == 0 else [(1, theirs), (0, ours)]
        for slot, way in order:
            start = time.perf_counter()
            way()
            spent[slot] += time.perf_counter() - start
    return spent[0] / iterations, spent[1] / iterations


def set_mode_over_its_waits(iterations: int) -> str:
    machine = readers.Bench()
    try:
        machine.attach("VR0001")
        waits: List[int] = []
        modes = ["hf", "lf"]
        with corvane.open(log=lambda line: waits.extend(int(ms) for ms in WAIT.findall(line))) as reader:
            reader.set(mode="hf")  # the waits of one set, as the library's log tells them
            wait_seconds = sum(waits) / 1000
            if not wait_seconds:
                return "SetModeOverItsWaits: the log told no wait"

            def ours() -> None:
                modes.reverse()
                reader.set(mode=modes[0])

            mean, slept = in_turns(iterations, ours, lambda: time.sleep(wait_seconds))
        return (f"SetModeOverItsWaits      {mean * 1000:8.1f} ms  iterations={iterations}  "
                f"waits_ms={wait_seconds * 1000:.0f}  vs_waits={mean / slept:.4f}")
    finally:
        machine.stop()


def eight_threads_beside_one(iterations: int) -> str:
    machine = readers.Bench()
    try:
        for number in range(9):
            machine.attach(f"VR{number + 1:04d}")
        alone = corvane.open("VR0009")
        eight = [corvane.open(f"VR{number + 1:04d}") for number in range(8)]
        modes = ["hf", "lf"]
        with concurrent.futures.ThreadPoolExecutor(8) as pool:

            def together() -> None:
                for done in [pool.submit(reader.set, mode=modes[0]) for reader in eight]:
                    done.result()

            def one() -> None:
                modes.reverse()
                pool.submit(alone.set, mode=modes[0]).result()

            mean, one_mean = in_turns(iterations, together, one)
        for reader in [alone, *eight]:
            reader.close()
        return (f"EightThreadsBesideOne    {mean * 1000:8.1f} ms  iterations={iterations}  "
                f"one_reader_ms={one_mean * 1000:.1f}  vs_one_reader={mean / one_mean:.4f}")
    finally:
        machine.stop()


def main() -> int:
    print(f"corvane {corvane.__version__}, Python {sys.version.split()[0]}")
    print(set_mode_over_its_waits(10))
    print(eight_threads_beside_one(10))
    return 0


if __name__ == "__main__":
    sys.exit(main())
