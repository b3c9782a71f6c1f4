"""The README's example runs as written, from the top of a tree with a build."""

import os
import re
import subprocess
import sys
from pathlib import Path

from conftest import DEMO_ROM, run_headless

README = Path(os.environ["MARLIN_README"])
BUILD_TREE = Path(os.environ["MARLIN_BUILD_TREE"])


def readme_example() -> str:
    section = README.read_text().split("## Scripting from Python\n", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"^(    \S.*\n(?:    .*\n|\n)*)", section, re.MULTILINE).group(1)   # the first indented block
    return "".join(line[4:] + "\n" for line in block.rstrip().split("\n"))


def test_the_readme_example_runs_the_demo_prints_the_registers_and_saves_the_picture(tmp_path):
    example = readme_example()
    assert example.startswith("PYTHONPATH=build/python python3 - <<'EOF'\n")
    # A tree whose build/ is this build, and python3 the interpreter the module is for.
    (tmp_path / "build").symlink_to(BUILD_TREE)
    (tmp_path / "bin").mkdir()
    (tmp_path / "bin" / "python3").symlink_to(sys.executable)
    environment = {**os.environ, "PATH": f"{tmp_path / 'bin'}:{os.environ['PATH']}"}
    environment.pop("PYTHONPATH", None)

    done = subprocess.run(["bash", "-e", "-c", example], cwd=tmp_path, env=environment, capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("Stop.LIMIT ")
    assert re.search(r"^PC=[0-9A-F]{4} SP=[0-9A-F]{4} AF=[0-9A-F]{4} BC=[0-9A-F]{4} DE=[0-9A-F]{4} HL=[0-9A-F]{4}$",
                     done.stdout, re.MULTILINE), done.stdout

    headless = run_headless(DEMO_ROM, "--frames", 60, "--screenshot", tmp_path / "headless.png")
    assert headless.returncode == 0, headless.stderr
    assert (tmp_path / "demo.png").read_bytes() == (tmp_path / "headless.png").read_bytes()
