"""The run_python fixture of conftest.py: the path of the interpreter it starts."""

import os

SCRIPT = """
    import json, sys
    import given_module, inherited_module, shared
    print(json.dumps([[module.__file__ for module in (given_module, shared, inherited_module)], sys.path]),
          file=sys.stderr)
"""


def test_a_given_pythonpath_goes_first_then_this_directory_then_the_inherited_one(run_python, tmp_path, monkeypatch):
    """A child given a PYTHONPATH imports from it, from this directory
    (shared.py) and from the PYTHONPATH the test runs with, in that order."""
    given, inherited = tmp_path / "given", tmp_path / "inherited"
    for directory in (given, inherited):
        directory.mkdir()
        (directory / (directory.name + "_module.py")).write_text("")
    monkeypatch.setenv("PYTHONPATH", str(inherited))
    here = os.path.dirname(os.path.abspath(__file__))
    _, (files, path) = run_python(SCRIPT, env_extra={"PYTHONPATH": str(given)})
    directories = [str(given), here, str(inherited)]
    assert [os.path.dirname(file) for file in files] == directories
    places = [path.index(directory) for directory in directories]
    assert places == sorted(places)
