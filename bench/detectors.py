"""The detectors that the peer benchmark measures.

- `ostrevik`: trelvanic.ostrevik(text) with its defaults, from the module
  installed in .venv, or from another build of it given as the path of its
  trelvanic*.so (loaded beside the installed one as before.trelvanic);
- `pycld2`: pycld2.detect(text, bestEffort=True), installed into .venv from
  bench/requirements.txt.

Each detector has a loop that calls it `calls` times on one text, the call
written out in the loop so that no wrapper is timed with it, and a `top`
function giving its best answer as a code of engine/lexicons/catalogue.tsv
when the answer is one of the benchmark's languages.
"""

import collections
import importlib.machinery
import importlib.util
import pathlib

from peer_texts import LANGUAGES

Detector = collections.namedtuple("Detector", "label loop top origin")

ROOT = pathlib.Path(__file__).resolve().parent.parent

_CODE_BY_NAME = {name: code for code, name, _, _ in LANGUAGES}
_CODE_BY_PEER_CODE = {peer: code for code, _, peer, _ in LANGUAGES}


def shown_path(path):
    """PATH relative to the repository when it lies inside it, as results show
    it: no checkout's own location."""
    path = pathlib.Path(path).resolve()
    return str(path.relative_to(ROOT)) if ROOT in path.parents else str(path)


def load_build(path, package="before"):
    """A trelvanic build loaded from its shared object as PACKAGE.trelvanic.

    The qualified name keeps the init function's name (PyInit_trelvanic) and
    keeps the build apart from the installed module: a module initialiser may
    hand back the module already in sys.modules under the name it is given.
    """
    name = f"{package}.trelvanic"
    loader = importlib.machinery.ExtensionFileLoader(name, str(path))
    spec = importlib.util.spec_from_file_location(name, str(path), loader=loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def ostrevik(label, module):
    function = module.ostrevik

    def loop(text, calls):
        for _ in range(calls):
            function(text)

    def top(text):
        rows = function(text)
        return _CODE_BY_NAME.get(rows[0][0], rows[0][0]) if rows else None

    return Detector(label, loop, top, shown_path(module.__file__))


def pycld2():
    import pycld2 as peer

    detect = peer.detect

    def loop(text, calls):
        for _ in range(calls):
            detect(text, bestEffort=True)

    def top(text):
        peer_code = detect(text, bestEffort=True)[2][0][1]
        return _CODE_BY_PEER_CODE.get(peer_code, peer_code)

    return Detector("pycld2", loop, top, f"pycld2 {getattr(peer, '__version__', '?')}, {shown_path(peer.__file__)}")

