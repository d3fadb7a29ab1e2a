"""Fixtures: a runner for checks that need an interpreter of their own, and
the paths that CTest hands over."""

import json
import os
import subprocess
import sys
import textwrap

import pytest

# The checks of shared.py report what they compared, as the tests' own do.
pytest.register_assert_rewrite("shared")


@pytest.fixture
def run_python():
    """Runs a script in a fresh interpreter, without the variables named in
    env_drop and with those of env_extra; returns (stdout, the JSON the script
    printed as the last line of stderr). Its path holds a PYTHONPATH given in
    env_extra first, then this directory, whose modules (shared.py) it finds,
    then the PYTHONPATH it inherits."""

    def run(script, env_extra=None, env_drop=()):
        env = {key: value for key, value in os.environ.items() if key not in env_drop}
        extra = dict(env_extra or {})
        here = os.path.dirname(os.path.abspath(__file__))
        paths = [extra.pop("PYTHONPATH", None), here, env.get("PYTHONPATH")]
        env["PYTHONPATH"] = os.pathsep.join(filter(None, paths))
        env.update(extra)
        completed = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(script)],
            env=env,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            universal_newlines=True,
            timeout=120,
        )
        assert completed.returncode == 0, completed.stderr
        return completed.stdout, json.loads(completed.stderr.splitlines()[-1])

    return run


@pytest.fixture
def env_path():
    """The path held in an environment variable set by CTest; skips without it."""

    def get(name):
        path = os.environ.get(name)
        if not path:
            pytest.skip(name + " is not set (the test runs under CTest)")
        return path

    return get
