#!/usr/bin/env python3
"""Figures of the Python module: run()'s instructions per second against
marlin-headless's on the same ROM, the cost of one step(), how soon Ctrl+C ends a
run, and two machines in two threads. Figures only mean something from a Release
build on a quiet machine.

    /usr/bin/python3 bench/python_speed.py [--build build] [--rom ROM] [--instructions N] [--repeats R]
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=Path(__file__).resolve().parent.parent / "build")
    parser.add_argument("--rom", type=Path, help="the ROM to run (default: the build's demo)")
    parser.add_argument("--instructions", type=int, default=200_000_000)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--steps", type=int, default=2_000_000)
    return parser.parse_args()


# Both in CPU seconds of the process (user and system), which other programs
# running on the machine change less than the wall clock.
def headless_seconds(program, rom, instructions):
    child = subprocess.Popen([program, "--quiet", "--instructions", str(instructions), str(rom)])
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    assert child.returncode == 0, child.returncode
    return usage.ru_utime + usage.ru_stime


# `clock` is time.thread_time for CPU seconds of the calling thread, which run()
# spends all of, or time.perf_counter for wall seconds.
def run_seconds(marlin, rom, instructions, clock=time.thread_time):
    machine = marlin.Machine()
    machine.load(rom)
    start = clock()
    machine.run(instructions=instructions)
    return clock() - start


def step_cost(marlin, rom, steps):
    machine = marlin.Machine()
    machine.load(rom)
    step = machine.step
    start = time.perf_counter()
    for _ in range(steps):
        step()
    stepping = time.perf_counter() - start
    # The loop's own cost, with a call that does next to nothing, for comparison.
    start = time.perf_counter()
    for _ in range(steps):
        machine.interrupt()
    calling = time.perf_counter() - start
    return stepping / steps, calling / steps


CHILD = """
import sys, marlin
m = marlin.Machine(); m.load(sys.argv[1]); m.run(instructions=1000)
print("running", flush=True)
try:
    m.run()
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


def ctrl_c_delay(module_folder, rom):
    environment = {**os.environ, "PYTHONPATH": str(module_folder)}
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(rom)], stdout=subprocess.PIPE, text=True,
                             env=environment)
    try:
        child.stdout.readline()
        time.sleep(0.5)
        start = time.perf_counter()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline()
        delay = time.perf_counter() - start
        child.wait(timeout=60)
    finally:
        child.kill()
    assert line == "interrupted\n", line
    return delay


def two_threads(marlin, rom, instructions):
    """Two machines in two threads: their combined rate against one machine's, and
    the CPU time they took per second of wall time (2 when both ran all along)."""
    one = run_seconds(marlin, rom, instructions, time.perf_counter)
    machines = []
    for _ in range(2):
        machine = marlin.Machine()
        machine.load(rom)
        machines.append(machine)
    threads = [threading.Thread(target=m.run, kwargs=dict(instructions=instructions)) for m in machines]
    start, cpu_start = time.perf_counter(), time.process_time()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    both, cpu = time.perf_counter() - start, time.process_time() - cpu_start
    return 2 * one / both, cpu / both


def main():
    arguments = parse_arguments()
    sys.path.insert(0, str(arguments.build / "python"))
    import marlin

    rom = arguments.rom or arguments.build / "demo" / "demo.gb"
    headless = arguments.build / "headless" / "marlin-headless"
    n = arguments.instructions

    startup = statistics.median(headless_seconds(headless, rom, 1) for _ in range(5))
    headless_times, run_times = [], []
    for _ in range(arguments.repeats):   # alternated, so that a busy moment hits both alike
        headless_times.append(headless_seconds(headless, rom, n))
        run_times.append(run_seconds(marlin, rom, n))
    headless_rate = n / (statistics.median(headless_times) - startup)
    run_rate = n / statistics.median(run_times)
    print(f"ROM {rom}, {n:,} instructions, {arguments.repeats} runs each")
    print(f"marlin-headless  {headless_rate / 1e6:7.1f} M instructions per CPU second (median, {startup * 1e3:.0f} ms start-up taken off)")
    print(f"Machine.run()    {run_rate / 1e6:7.1f} M instructions per CPU second (median)")
    print(f"ratio            {run_rate / headless_rate:7.3f}")

    stepping, calling = step_cost(marlin, rom, arguments.steps)
    print(f"Machine.step()   {stepping * 1e9:7.0f} ns per call ({calling * 1e9:.0f} ns for a call that does nothing)")

    delays = [ctrl_c_delay(arguments.build / "python", rom) for _ in range(5)]
    print(f"Ctrl+C           {statistics.median(delays) * 1e3:7.1f} ms to KeyboardInterrupt (median, max {max(delays) * 1e3:.1f})")
    speedup, cores = two_threads(marlin, rom, n // 4)
    print(f"two threads      {speedup:7.2f} x one machine's rate, {cores:.2f} CPU seconds per second")


if __name__ == "__main__":
    main()
