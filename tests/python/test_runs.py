"""Runs that carry on where the last one stopped, whatever the pieces; what a run
returns; loading, resetting and several machines side by side."""

import pytest

import marlin
from conftest import loaded, snapshot

# Pieces of a run, each a run() call's keyword arguments; every list adds up to
# the same 150,000 instructions (frames are turned into instructions below).
CHUNKINGS = {
    "whole": [dict(instructions=150_000)],
    "halves": [dict(instructions=75_000), dict(instructions=75_000)],
    "uneven": [dict(instructions=1), dict(instructions=16_383), dict(instructions=99_999),
               dict(instructions=33_617)],
    "positional": [(149_990,)] + [(1,)] * 10,
    "steps": ["step"] * 300 + [dict(instructions=149_700)],
}


def run_pieces(machine, pieces):
    for piece in pieces:
        if piece == "step":
            assert machine.step() is marlin.Stop.LIMIT
        elif isinstance(piece, tuple):
            assert machine.run(*piece) is marlin.Stop.LIMIT
        else:
            assert machine.run(**piece) is marlin.Stop.LIMIT


@pytest.mark.parametrize("rom", ["demo", "busy"])
def test_runs_in_pieces_end_where_one_run_ends(roms, rom):
    expected = None
    for name, pieces in CHUNKINGS.items():
        machine = loaded(roms[rom])
        run_pieces(machine, pieces)
        assert machine.instructions == 150_000, name
        seen = snapshot(machine)
        if expected is None:
            expected = seen
        assert seen == expected, name


def test_a_frame_limit_ends_where_the_same_count_of_instructions_ends(roms):
    pieces = loaded(roms["busy"])
    assert pieces.run(frames=3) is marlin.Stop.LIMIT
    assert pieces.frames == 3
    assert pieces.run(instructions=1000, frames=100) is marlin.Stop.LIMIT
    assert pieces.run(frames=2) is marlin.Stop.LIMIT
    assert pieces.frames == 5

    whole = loaded(roms["busy"])
    whole.run(instructions=pieces.instructions)
    assert snapshot(whole) == snapshot(pieces)


def test_vsync_paces_the_run_without_changing_what_it_does(roms):
    paced = loaded(roms["demo"])
    assert paced.run(frames=5, vsync=True) is marlin.Stop.LIMIT
    fast = loaded(roms["demo"])
    fast.run(instructions=paced.instructions)
    assert paced.state() == fast.state()


def test_a_rom_that_stops_itself_stays_stopped_until_reset_or_load(roms):
    machine = loaded(roms["logger"])
    assert machine.run() is marlin.Stop.INVALID_OPCODE
    stopped = snapshot(machine)
    assert stopped["state"]["running"] == 0
    assert stopped["console"].count("daa\n") == 3000
    # The CPU names the two bytes before the opcode, newest first: those of jr nz,loop.
    opcode = roms["logger"].read_bytes().index(b"\xD3", 0x150)
    before = machine.memory[opcode - 1], machine.memory[opcode - 2]
    assert before[1] == 0x20
    assert stopped["console"].endswith("halt\n%02X\n%02X\n" % before)

    # Every later run and step says so at once and changes nothing.
    assert machine.run(instructions=10) is marlin.Stop.INVALID_OPCODE
    assert machine.run() is marlin.Stop.INVALID_OPCODE
    assert machine.step() is marlin.Stop.INVALID_OPCODE
    assert snapshot(machine) == stopped

    machine.reset()
    assert machine.instructions == 0 and machine.frames == 0
    assert machine.run(instructions=6) is marlin.Stop.LIMIT   # nop, jp start, then to the first daa
    assert machine.console.endswith("20\nReset\nInitializing Memory...\nInitializing Register...\n"
                                    "CPU is Running...\ndaa\n")

    # The step that meets the opcode says so: nop and jp start, then the opcode.
    machine.load(roms["stops_at_once"])
    assert [machine.step() for _ in range(3)] == [marlin.Stop.LIMIT] * 2 + [marlin.Stop.INVALID_OPCODE]


def test_reset_starts_the_rom_over_as_a_fresh_load_does(roms):
    machine = loaded(roms["logger"])
    machine.run(instructions=20_000)
    machine.memory[0xC123] = 0x77
    machine.reset()
    machine.run(instructions=10_000)

    fresh = loaded(roms["logger"])
    fresh.run(instructions=10_000)
    # DIV's count carries over a reset, as in the desktop program; all else starts afresh.
    assert without_divider(machine.state()) == without_divider(fresh.state())


def without_divider(state):
    div = 2 * 0xFF04
    memory = state["memory"]
    return {**state, "divider_count": None, "memory": memory[:div] + memory[div + 2:]}


def test_load_takes_a_file_name_a_path_or_the_bytes_alike(roms):
    data = roms["demo"].read_bytes()
    sources = [str(roms["demo"]), roms["demo"], data, bytearray(data), memoryview(data)]
    snapshots = []
    for source in sources:
        machine = loaded(source)
        machine.run(instructions=20_000)
        snapshots.append(snapshot(machine))
    assert all(s == snapshots[0] for s in snapshots)


def test_a_short_rom_leaves_the_previous_roms_bytes_after_its_end(roms):
    machine = loaded(roms["demo"])
    tail = bytes(machine.memory[0x4000:0x8000])
    machine.load(b"\x00" * 0x4000)
    assert bytes(machine.memory[0:0x4000]) == bytes(0x4000)
    assert bytes(machine.memory[0x4000:0x8000]) == tail


def test_machines_are_independent_when_interleaved(roms):
    alone = {}
    for name in ("demo", "busy", "logger"):
        machine = loaded(roms[name])
        machine.run(instructions=60_000)
        alone[name] = snapshot(machine)

    machines = {name: loaded(roms[name]) for name in alone}
    for _ in range(3):
        for machine in machines.values():
            machine.run(instructions=20_000)
    assert {name: snapshot(m) for name, m in machines.items()} == alone


def test_a_machine_is_gone_when_dropped_and_its_buffers_keep_it(roms):
    machine = loaded(roms["demo"])
    machine.run(instructions=10_000)
    memory = machine.memory
    shades = machine.shades
    expected = bytes(memory)
    del machine
    assert bytes(memory) == expected
    assert len(bytes(shades)) == 160 * 144
