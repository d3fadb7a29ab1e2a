"""What the module and its one function show of themselves."""

import shutil
import subprocess
import types

import pytest

import trelvanic
from shared import SIGNATURE

# What the import system itself gives an extension module.
IMPORT_SYSTEM_ATTRIBUTES = {"__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__"}


def test_function_identity():
    function = trelvanic.ostrevik
    assert isinstance(function, types.BuiltinFunctionType)
    assert function.__name__ == "ostrevik"
    assert function.__module__ == "trelvanic"
    assert function.__doc__ == "ostrevik" + SIGNATURE + "\n"


def test_module_has_no_docstring_and_one_attribute_of_its_own():
    assert trelvanic.__doc__ is None
    assert trelvanic.__name__ == "trelvanic"
    assert set(dir(trelvanic)) == IMPORT_SYSTEM_ATTRIBUTES | {"ostrevik"}


def test_init_function_is_the_only_export():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run(
        [nm, "-D", "--defined-only", trelvanic.__file__],
        check=True,
        stdout=subprocess.PIPE,
        universal_newlines=True,
    ).stdout
    assert [line.split()[-1] for line in listing.splitlines() if line.strip()] == ["PyInit_trelvanic"]
