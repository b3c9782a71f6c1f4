"""Every kind of bad input gets Python's own error and leaves the machine as it was."""

import contextlib
import errno
import os
import tempfile
from pathlib import Path

import pytest

import marlin
from conftest import loaded, snapshot


@contextlib.contextmanager
def unprivileged():
    """Root reads and writes past every permission bit: act as nobody for a moment
    (only the effective ids change, so they can change back)."""
    if os.geteuid() != 0:
        yield
        return
    os.setegid(65534)
    os.seteuid(65534)
    try:
        yield
    finally:
        os.seteuid(0)
        os.setegid(0)


@pytest.fixture
def place():
    """A folder that nobody may enter and read, whatever the test folder's own permissions."""
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o777)
        yield Path(folder)


def load_cases(place: Path):
    (place / "empty.gb").write_bytes(b"")
    (place / "folder.gb").mkdir()
    (place / "locked.gb").write_bytes(b"\x00" * 0x200)
    (place / "locked.gb").chmod(0)
    os.mkfifo(place / "pipe.gb")
    return [
        # what load() is given, the error, its errno (for an OSError)
        (place / "missing.gb", FileNotFoundError, errno.ENOENT),
        (str(place / "missing.gb"), FileNotFoundError, errno.ENOENT),
        ("", FileNotFoundError, errno.ENOENT),
        (place / "folder.gb", IsADirectoryError, errno.EISDIR),
        (place / "locked.gb", PermissionError, errno.EACCES),
        (place / "empty.gb", ValueError, None),
        (place / "pipe.gb", ValueError, None),
        ("/dev/null", ValueError, None),
        (b"", ValueError, None),
        (bytearray(), ValueError, None),
        ("rom\0.gb", ValueError, None),
        (42, TypeError, None),
        (None, TypeError, None),
        (["game.gb"], TypeError, None),
    ]


def test_a_load_that_fails_says_why_in_pythons_terms_and_changes_nothing(roms, place):
    machine = loaded(roms["busy"])
    machine.run(instructions=10_000)
    before = snapshot(machine)
    for rom, error, number in load_cases(place):
        with unprivileged(), pytest.raises(error) as raised:
            machine.load(rom)
        if number is not None:
            assert raised.value.errno == number, rom
            assert raised.value.filename == os.fspath(rom), rom
        assert snapshot(machine) == before, rom
    # and it runs on from where it was
    machine.run(instructions=10_000)
    again = loaded(roms["busy"])
    again.run(instructions=20_000)
    assert snapshot(machine) == snapshot(again)


def test_files_that_cannot_be_written_say_why_and_leave_nothing_behind(roms, place):
    machine = loaded(roms["demo"])
    (place / "folder").mkdir()
    (place / "closed").mkdir(mode=0o555)
    cases = [
        (place / "none" / "shot.png", FileNotFoundError),
        (place / "folder", IsADirectoryError),
        (place / "closed" / "shot.png", PermissionError),
        ("", FileNotFoundError),
    ]
    for path, error in cases:
        with unprivileged(), pytest.raises(error) as raised:
            machine.save_png(path)
        assert raised.value.filename == os.fspath(path)
        with unprivileged(), pytest.raises(error):
            machine.run(instructions=5, trace=path)
    assert machine.instructions == 0   # a run whose trace cannot be written does not start
    assert sorted(p.name for p in place.rglob("*")) == ["closed", "folder"]


@pytest.mark.parametrize("arguments, error", [
    (dict(instructions=0), ValueError),
    (dict(instructions=-5), ValueError),
    (dict(frames=0), ValueError),
    (dict(instructions=2 ** 64), ValueError),
    (dict(instructions=1.5), TypeError),
    (dict(instructions="100"), TypeError),
    (dict(frames=[1]), TypeError),
    (dict(trace=12), TypeError),
    (dict(trace="a\0b"), ValueError),
    (dict(instructions=10, speed=2), TypeError),
])
def test_run_refuses_bad_arguments_before_it_runs(roms, arguments, error):
    machine = loaded(roms["demo"])
    with pytest.raises(error):
        machine.run(**arguments)
    assert machine.instructions == 0 and "CPU is Running" not in machine.console


def test_run_takes_at_most_one_positional_argument(roms):
    with pytest.raises(TypeError):
        loaded(roms["demo"]).run(10, 20)


def test_without_a_rom_there_is_nothing_to_run_or_reset():
    machine = marlin.Machine()
    for call in (machine.run, machine.step, machine.reset, lambda: machine.run(instructions=1)):
        with pytest.raises(RuntimeError, match="no ROM"):
            call()
    # What there is to see can still be seen.
    assert machine.pc == 0x0100 and machine.instructions == 0
    assert machine.console == "Kestrel Console:\n\n"
    assert bytes(machine.screen()) == bytes([239]) * (160 * 144 * 3)
