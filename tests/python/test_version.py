"""The interpreter version check at import, seen through a preloaded
Py_GetVersion that reports another version once the interpreter is up."""

import json

import pytest

SCRIPT = """
    import ctypes, json, sys
    version = ctypes.pythonapi.Py_GetVersion
    version.restype = ctypes.c_char_p
    try:
        import trelvanic
        trelvanic.ostrevik("x" * 60)
        error = None
    except ImportError as refused:
        error = [type(refused).__name__, str(refused), "trelvanic" in sys.modules]
    print(json.dumps([version().decode(), sys.version, error]), file=sys.stderr)
"""

MISMATCH = "Python version mismatch: module was compiled for Python 3.8, but the interpreter version is incompatible: {}."


@pytest.mark.parametrize(
    "version, passes",
    [
        ("3.8", True),
        ("3.8.10 (default, Jan  1 2024, 00:00:00) \n[GCC 12.2.0]", True),
        ("3.8+", True),
        ("3.8\u00e9", True),
        ("3.80", False),
        ("3.81.0", False),
        ("3.9.1", False),
        ("3.7.9", False),
        ("3.", False),
        ("3", False),
        ("", False),
    ],
    ids=json.dumps,
)
def test_version_check(run_python, env_path, version, passes):
    interposer = env_path("TRELVANIC_VERSION_INTERPOSER")
    _, (reported, real, error) = run_python(
        SCRIPT, env_extra={"LD_PRELOAD": interposer, "TRELVANIC_FAKE_PY_VERSION": version})
    # The stand-in is in place, and the interpreter itself started as 3.8.
    assert reported == version
    assert real.startswith("3.8.")
    assert error == (None if passes else ["ImportError", MISMATCH.format(version), False])
