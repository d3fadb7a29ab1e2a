"""Importing the module again: the first module object stays."""

import importlib
import sys

import trelvanic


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
