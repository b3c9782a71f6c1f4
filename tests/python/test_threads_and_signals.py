"""Runs let go of the interpreter: other threads go on, two machines run in two
threads, interrupt() and signal handlers cut a run short, and Ctrl+C stops a
run with KeyboardInterrupt, the machine ready to carry on."""

import json
import signal
import subprocess
import sys
import threading
import time

import marlin
from conftest import loaded, snapshot

# Bounds, not timings: a test that gets here has hung.
HUNG = 120


def test_two_threads_run_two_machines_as_each_runs_alone(roms):
    names = ["demo", "busy", "logger", "demo"]
    alone = []
    for name in names:
        machine = loaded(roms[name])
        machine.run(instructions=400_000)
        alone.append(snapshot(machine))

    machines = [loaded(roms[name]) for name in names]
    results = [None] * len(machines)

    def run(index):
        results[index] = machines[index].run(instructions=400_000)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(machines))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(HUNG)
    assert results == [marlin.Stop.LIMIT, marlin.Stop.LIMIT, marlin.Stop.INVALID_OPCODE, marlin.Stop.LIMIT]
    assert [snapshot(m) for m in machines] == alone


def wait_until_running(machine, deadline):
    """Waits until the machine's run() has begun in another thread."""
    while True:
        try:
            machine.pc
        except RuntimeError:
            return
        assert time.monotonic() < deadline, "the run never began"
        time.sleep(0.001)


def test_a_run_in_another_thread_leaves_the_interpreter_free_and_stops_on_interrupt(roms):
    machine = loaded(roms["demo"])
    result = {}
    worker = threading.Thread(target=lambda: result.setdefault("stop", machine.run()))
    assert machine.interrupt() is False   # nothing to interrupt yet
    worker.start()
    # This thread gets to run at all only because the run let go of the interpreter.
    wait_until_running(machine, time.monotonic() + HUNG)

    # While it runs, the machine is off limits to everything but interrupt().
    for touch in (machine.state, machine.step, machine.reset, lambda: machine.load(roms["busy"]),
                  lambda: machine.memory, lambda: machine.console, lambda: setattr(machine, "a", 1)):
        try:
            touch()
        except RuntimeError as error:
            assert "interrupt()" in str(error)
        else:
            raise AssertionError(f"{touch} went through while the machine ran")
    assert "running" in repr(machine)

    assert machine.interrupt() is True
    worker.join(HUNG)
    assert result["stop"] is marlin.Stop.INTERRUPTED
    # Usable again, and it carries on exactly.
    done = machine.instructions
    assert machine.run(instructions=1000) is marlin.Stop.LIMIT
    straight = loaded(roms["demo"])
    straight.run(instructions=done + 1000)
    assert snapshot(machine) == snapshot(straight)


def test_an_exception_from_a_signal_handler_ends_the_run_in_the_main_thread(roms):
    class Alarm(Exception):
        pass

    def ring(signum, frame):
        raise Alarm

    previous = signal.signal(signal.SIGALRM, ring)
    machine = loaded(roms["demo"])
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.05)
        try:
            machine.run()   # the demo never stops by itself
            raise AssertionError("the run returned")
        except Alarm:
            pass
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert machine.instructions > 0
    assert machine.run(instructions=10) is marlin.Stop.LIMIT


def test_a_signal_handler_that_does_not_raise_lets_the_run_go_on(roms):
    rang = []
    previous = signal.signal(signal.SIGALRM, lambda signum, frame: rang.append(signum))
    machine = loaded(roms["busy"])
    try:
        signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
        # Handlers run while the machine runs; they cannot touch it, and it goes on.
        result = machine.run(instructions=3_000_000)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert result is marlin.Stop.LIMIT
    straight = loaded(roms["busy"])
    straight.run(instructions=3_000_000)
    assert snapshot(machine) == snapshot(straight)


# Runs the demo until Ctrl+C, then 5000 instructions more, and prints what it saw.
CHILD = r"""
import json, sys, marlin
machine = marlin.Machine()
machine.load(sys.argv[1])
machine.run(instructions=1000)
print("running", flush=True)
try:
    outcome = str(machine.run())
except KeyboardInterrupt:
    outcome = "KeyboardInterrupt"
interrupted_at = machine.instructions
machine.run(instructions=5000)
print(json.dumps({"outcome": outcome, "interrupted_at": interrupted_at, "state": machine.state(),
                  "console": machine.console}), flush=True)
"""


def test_ctrl_c_stops_a_run_with_keyboard_interrupt_and_the_machine_carries_on(roms):
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(roms["demo"])], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "running\n"
        time.sleep(0.5)   # well inside the unbounded run
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=HUNG)
    finally:
        child.kill()
    assert child.returncode == 0, err
    seen = json.loads(out)
    assert seen["outcome"] == "KeyboardInterrupt"
    assert seen["interrupted_at"] > 1000

    straight = loaded(roms["demo"])
    straight.run(instructions=seen["interrupted_at"] + 5000)
    assert seen["state"] == straight.state()
    assert seen["console"] == straight.console
