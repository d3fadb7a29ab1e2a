"""Importing the module again: the first module object stays. Importing it
in a sub-interpreter: refused, in an interpreter of its own so that a hang
fails the test."""

import importlib
import sys

import pytest

import trelvanic
from shared import SHARED_WORD_TEXT


def test_import_after_removal_gives_the_same_module():
    module, function = sys.modules["trelvanic"], trelvanic.ostrevik
    del sys.modules["trelvanic"]
    try:
        again = importlib.import_module("trelvanic")
    finally:
        sys.modules["trelvanic"] = module
    assert again is module
    assert again.ostrevik is function


def test_reload_changes_nothing():
    function, names = trelvanic.ostrevik, set(dir(trelvanic))
    assert importlib.reload(trelvanic) is trelvanic
    assert trelvanic.ostrevik is function
    assert set(dir(trelvanic)) == names


SUBINTERPRETER_SCRIPT = """
    import ast, importlib, json, os, sys, _testcapi
    if {main_first!r}:
        import trelvanic
    reading, writing = os.pipe()
    status = _testcapi.run_in_subinterp('''if True:
        import os, sys
        outcomes = []
        for attempt in range(2):
            try:
                import trelvanic
                outcomes.append(None)
            except ImportError as error:
                outcomes.append([type(error).__name__, str(error), "trelvanic" in sys.modules])
        os.write({{}}, repr(outcomes).encode())
    '''.format(writing))
    os.close(writing)
    outcomes = ast.literal_eval(os.read(reading, 1 << 16).decode())
    main = None
    if {main_after!r}:
        import trelvanic
        module = sys.modules.pop("trelvanic")
        main = [importlib.import_module("trelvanic") is module, trelvanic.ostrevik({text!r}, False, 1)]
    print(json.dumps([status, outcomes, main]), file=sys.stderr)
"""

REFUSAL = ["ImportError", "trelvanic supports only the main interpreter, not sub-interpreters", False]


@pytest.mark.parametrize("main_first", [False, True], ids=["sub-interpreter-first", "main-interpreter-first"])
def test_sub_interpreter_is_refused_and_the_main_one_is_not(run_python, main_first):
    script = SUBINTERPRETER_SCRIPT.format(main_first=main_first, main_after=True, text=SHARED_WORD_TEXT)
    _, (status, outcomes, main) = run_python(script)
    assert status == 0
    assert outcomes == [REFUSAL, REFUSAL]
    # The main interpreter's module and its cache as ever.
    assert main == [True, [["Catalan", 100.0]]]


def test_version_is_checked_first_in_a_sub_interpreter_too(run_python, env_path):
    env = {"LD_PRELOAD": env_path("TRELVANIC_VERSION_INTERPOSER"), "TRELVANIC_FAKE_PY_VERSION": "3.9.1"}
    script = SUBINTERPRETER_SCRIPT.format(main_first=False, main_after=False, text="")
    _, (status, outcomes, _) = run_python(script, env_extra=env)
    mismatch = ("Python version mismatch: module was compiled for Python 3.8, but the interpreter version "
                "is incompatible: 3.9.1.")
    assert status == 0
    assert outcomes == [["ImportError", mismatch, False]] * 2
