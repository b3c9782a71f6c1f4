"""A machine run from Python writes what marlin-headless writes for the same run:
the state, the console, the picture and the trace."""

import json

import pytest

import marlin
from conftest import loaded, run_headless


@pytest.mark.parametrize("rom, limit", [
    ("demo", ["--instructions", 300_000]),
    ("demo", ["--frames", 7]),
    ("busy", ["--instructions", 123_457]),
    ("logger", []),   # until it stops itself
])
def test_state_console_and_picture_match_marlin_headless(roms, tmp_path, rom, limit):
    files = {name: tmp_path / name for name in ("state.json", "console.txt", "shot.png")}
    done = run_headless(roms[rom], *limit, "--state", files["state.json"], "--console", files["console.txt"],
                        "--screenshot", files["shot.png"])
    assert done.returncode == (1 if rom == "logger" else 0), done.stderr

    machine = loaded(roms[rom])
    if limit:
        assert machine.run(**{limit[0][2:]: limit[1]}) is marlin.Stop.LIMIT
    else:
        assert machine.run() is marlin.Stop.INVALID_OPCODE
    assert machine.state() == json.loads(files["state.json"].read_text())
    assert machine.console == files["console.txt"].read_bytes().decode("latin-1")
    machine.save_png(tmp_path / "mine.png")
    assert (tmp_path / "mine.png").read_bytes() == files["shot.png"].read_bytes()


def test_traces_match_marlin_headless_and_add_up_over_runs(roms, tmp_path):
    done = run_headless(roms["busy"], "--instructions", 5000, "--trace", tmp_path / "headless.log")
    assert done.returncode == 0, done.stderr
    expected = (tmp_path / "headless.log").read_bytes()
    assert expected.count(b"\n") == 5000

    machine = loaded(roms["busy"])
    machine.run(instructions=2000, trace=tmp_path / "first.log")
    machine.run(instructions=3000, trace=str(tmp_path / "second.log"))
    assert (tmp_path / "first.log").read_bytes() + (tmp_path / "second.log").read_bytes() == expected

    # A run without a trace writes none, and a trace replaces what the file held.
    machine.run(instructions=10)
    machine.run(instructions=1, trace=tmp_path / "first.log")
    assert (tmp_path / "first.log").read_bytes().count(b"\n") == 1
    assert sorted(p.name for p in tmp_path.iterdir()) == ["first.log", "headless.log", "second.log"]


def test_the_state_has_what_marlin_headless_writes_from_the_start(roms):
    state = loaded(roms["demo"]).state()
    assert state["instructions"] == 0 and state["frames"] == 0
    assert (state["pc"], state["sp"], state["a"], state["f"]) == (0x0100, 0xFFFE, 0x01, 0xB0)
    assert len(state["memory"]) == 2 * 65536 and len(state["shade"]) == 160 * 144
