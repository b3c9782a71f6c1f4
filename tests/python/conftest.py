"""Shared helpers of the module's tests: the built programs, small ROMs assembled
with the project's own assembler, and a snapshot of everything a machine shows."""

import hashlib
import os
import subprocess
from pathlib import Path

import pytest

import marlin

DEMO_ROM = Path(os.environ["MARLIN_DEMO_ROM"])
HEADLESS = os.environ["MARLIN_HEADLESS"]
MAKE_ROM = os.environ["MARLIN_MAKE_ROM"]

# Every ROM below starts at $0150, after a cartridge header that make_demo_rom fills in.
_HEADER = """
            org $0100
            nop
            jp start
            org $0150
start:
"""

# Stores everywhere, keeps the timer, DIV and LY busy, and changes the picture: the
# program the C++ session tests run too, kept in one file for both.
BUSY = (Path(__file__).resolve().parent.parent / "support" / "busy.asm").read_text()

# Logs on the console (DAA and HALT each add a line), changes BGP as it goes and
# stops itself at an undefined opcode after 3000 rounds.
LOGGER = """
            ld bc,3000
            ld hl,$9800
loop:       ld a,c
            daa
            ld (hl+),a
            ldh ($47),a
            ld a,h
            cp $9C
            jr nz,.on
            ld hl,$9800
.on:        halt
            dec bc
            ld a,b
            or c
            jr nz,loop
            db $D3
"""

# Stops itself at once: an undefined opcode is its first instruction.
STOPS_AT_ONCE = """
            db $DD
"""


def assemble(body: str, folder: Path, name: str) -> Path:
    """A 32 KiB ROM of `body` at $0150, written by make_demo_rom into `folder`."""
    source = folder / f"{name}.asm"
    rom = folder / f"{name}.gb"
    source.write_text(_HEADER + body)
    subprocess.run([MAKE_ROM, str(source), str(rom)], check=True, timeout=60)
    return rom


@pytest.fixture(scope="session")
def roms(tmp_path_factory) -> dict:
    """The demo and the assembled ROMs by name."""
    folder = tmp_path_factory.mktemp("roms")
    built = {name: assemble(body, folder, name) for name, body in
             [("busy", BUSY), ("logger", LOGGER), ("stops_at_once", STOPS_AT_ONCE)]}
    built["demo"] = DEMO_ROM
    return built


def loaded(rom) -> marlin.Machine:
    machine = marlin.Machine()
    machine.load(rom)
    return machine


def snapshot(machine: marlin.Machine) -> dict:
    """Everything a script can see of a machine: the state (registers, memory,
    counters, shades), the console and the coloured picture."""
    return {
        "state": machine.state(),
        "console": machine.console,
        "screen": hashlib.sha256(bytes(machine.screen())).hexdigest(),
    }


def run_headless(rom, *arguments, timeout=120) -> subprocess.CompletedProcess:
    return subprocess.run([HEADLESS, "--quiet", *map(str, arguments), str(rom)], capture_output=True,
                          timeout=timeout)
