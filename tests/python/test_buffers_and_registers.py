"""The machine's memory and picture as buffers, and its registers as attributes."""

import numpy
import pytest

import marlin
from conftest import loaded

PALETTE = [(239, 239, 239), (154, 154, 154), (76, 76, 76), (34, 34, 34)]


def test_memory_is_the_machines_own_bytes_without_a_copy(roms):
    machine = loaded(roms["demo"])
    view = memoryview(machine.memory)
    array = numpy.asarray(machine.memory)
    assert (view.format, view.shape, view.readonly) == ("B", (65536,), False)
    assert (array.dtype, array.shape) == (numpy.uint8, (65536,))

    view[0xC000] = 0x12
    array[0xC001] = 0x34
    machine.memory[0xC002] = 0x56
    assert bytes(machine.memory[0xC000:0xC003]) == b"\x12\x34\x56"
    assert machine.state()["memory"][2 * 0xC000:2 * 0xC003] == "123456"

    # The machine's own writes show through a view taken earlier.
    machine.run(instructions=50_000)
    assert bytes(view) == bytes.fromhex(machine.state()["memory"])


def test_a_poke_bypasses_the_store_routine(roms):
    machine = loaded(roms["demo"])
    machine.memory[0x0100] = 0x76          # the ROM area takes it, until the next reset
    machine.memory[0xC000] = 0xAB          # work RAM without its echo at $E000
    machine.memory[0xFF04] = 0x99          # DIV, without restarting the divider
    assert (machine.memory[0x0100], machine.memory[0xC000], machine.memory[0xE000]) == (0x76, 0xAB, 0x00)
    assert machine.state()["last_write_address"] == 0
    machine.reset()
    assert machine.memory[0x0100] == roms["demo"].read_bytes()[0x0100]


def test_memory_refuses_what_does_not_fit(roms):
    machine = loaded(roms["demo"])
    with pytest.raises(IndexError):
        machine.memory[0x10000] = 1
    with pytest.raises((ValueError, TypeError)):
        machine.memory[0] = 256
    with pytest.raises(ValueError):
        machine.memory[0:2] = b"\x01"


def test_shades_are_a_read_only_picture_of_colour_numbers(roms):
    machine = loaded(roms["demo"])
    machine.run(frames=10)
    shades = machine.shades
    assert (shades.format, shades.shape, shades.readonly) == ("B", (144, 160), True)
    assert bytes(shades) == bytes(int(d) for d in machine.state()["shade"])
    assert set(bytes(shades)) <= {0, 1, 2, 3}
    with pytest.raises(TypeError):
        shades[0, 0] = 1
    with pytest.raises(ValueError):
        numpy.asarray(shades)[0, 0] = 1


def test_the_screen_is_the_picture_coloured_through_the_bgp_it_was_drawn_with(roms):
    machine = loaded(roms["logger"])
    machine.run(frames=3)   # the logger changes BGP as it goes
    screen = numpy.asarray(machine.screen())
    assert screen.shape == (144, 160, 3) and screen.dtype == numpy.uint8
    shades = numpy.asarray(machine.shades)
    # One grey of the palette for each colour number, wherever it stands.
    for colour_number in set(shades.flat):
        greys = {tuple(rgb) for rgb in screen[shades == colour_number]}
        assert len(greys) == 1 and greys <= set(PALETTE)

    # A later BGP colours the next picture, not this one; and a screen is a copy.
    before = bytes(machine.screen())
    machine.memory[0xFF47] ^= 0xFF
    assert bytes(machine.screen()) == before
    copy = machine.screen()
    machine.run(frames=2)
    assert bytes(copy) == before


BYTE_REGISTERS = ["a", "f", "b", "c", "d", "e", "h", "l"]
PAIRS = {"af": ("a", "f"), "bc": ("b", "c"), "de": ("d", "e"), "hl": ("h", "l")}


def test_registers_read_and_write_as_ints_and_pairs_compose(roms):
    machine = loaded(roms["demo"])
    assert (machine.af, machine.bc, machine.de, machine.hl) == (0x01B0, 0x0013, 0x00D8, 0x014D)
    assert (machine.sp, machine.pc, machine.ime) == (0xFFFE, 0x0100, 0)

    for value, name in enumerate(BYTE_REGISTERS, start=0x11):
        setattr(machine, name, value)
    for pair, (high, low) in PAIRS.items():
        assert getattr(machine, pair) == getattr(machine, high) << 8 | getattr(machine, low)
        setattr(machine, pair, 0xBEEF)
        assert (getattr(machine, high), getattr(machine, low)) == (0xBE, 0xEF)
    machine.sp, machine.pc, machine.ime = 0xC100, 0x0150, 1
    state = machine.state()
    assert (state["a"], state["f"], state["sp"], state["pc"], state["ime"]) == (0xBE, 0xEF, 0xC100, 0x0150, 1)


@pytest.mark.parametrize("name, value, error", [
    ("a", 256, ValueError),
    ("l", -1, ValueError),
    ("ime", 2, ValueError),
    ("sp", 0x10000, ValueError),
    ("hl", -1, ValueError),
    ("pc", 2 ** 70, ValueError),
    ("b", 1.0, TypeError),
    ("de", "12", TypeError),
    ("pc", None, TypeError),
])
def test_registers_refuse_values_that_do_not_fit(roms, name, value, error):
    machine = loaded(roms["demo"])
    before = machine.state()
    with pytest.raises(error, match=name):
        setattr(machine, name, value)
    assert machine.state() == before


def test_a_poked_program_runs_from_where_pc_is_set(roms):
    machine = loaded(roms["demo"])
    machine.run(instructions=1000)
    machine.memory[0xC000:0xC003] = bytes([0x3E, 0x42, 0xDD])   # ld a,$42, then an undefined opcode
    machine.pc = 0xC000
    assert machine.run() is marlin.Stop.INVALID_OPCODE
    assert machine.a == 0x42 and machine.instructions == 1002
