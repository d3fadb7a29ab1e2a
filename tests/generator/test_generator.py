"""The table generator's parts that the generated tables do not exercise
in full: string literals of any bytes, and the rejection of bad lexicon
data."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "engine" / "lexicons"))
from cpp_source import string_lines, string_literal  # noqa: E402
from lexicon_data import LexiconError, read_lexicons  # noqa: E402

# Byte strings whose literals need care: escapes followed by hex digits,
# '?' runs that would once have been trigraphs, quotes and backslashes,
# control and invisible characters, bytes that are not UTF-8, and
# right-to-left and combining text that stays as it is.
AWKWARD = [
    b"",
    "\u200bab\u200bF0\u200b9".encode(),
    b"??=??/??'??(??)??!??<??>??-???",
    b'"\\"\\\\"',
    b"\x00\x01\t\n\x1f\x7f 1",
    b"\x80a\xffF\xc3",
    "\u00a0\u00ad\u200e\u202e\u2066x\u2028".encode(),
    "سلام עברית क्षि ñ".encode(),
]


def compiled_bytes(tmp_path: pathlib.Path, literals: list[str]) -> list[bytes]:
    """The bytes of each literal as the C++ compiler reads it."""
    arrays = "".join(f"constexpr char k{i}[] =\n{literal};\n" for i, literal in enumerate(literals))
    prints = "".join(f"  print(k{i}, sizeof k{i} - 1);\n" for i in range(len(literals)))
    program = tmp_path / "literals.cpp"
    program.write_text(
        "#include <cstdio>\n#include <cstddef>\n" + arrays
        + "void print(const char* bytes, std::size_t size) {\n"
        + "  for (std::size_t i = 0; i < size; ++i) std::printf(\"%02x\", static_cast<unsigned char>(bytes[i]));\n"
        + "  std::printf(\"\\n\");\n}\nint main() {\n" + prints + "}\n",
        encoding="utf-8")
    compiler = os.environ.get("CXX", "c++")
    subprocess.run([compiler, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-o",
                    str(tmp_path / "literals"), str(program)], check=True)
    output = subprocess.run([str(tmp_path / "literals")], check=True, stdout=subprocess.PIPE).stdout.decode()
    return [bytes.fromhex(line) for line in output.splitlines()]


def test_literals_hold_exactly_their_bytes(tmp_path: pathlib.Path) -> None:
    # Pieces joined on a line meet at escapes and '?' as single literals do.
    pieces = [b"a\xe2\x80\x8b", b"b?", b"?=", b"\xc2\xa0", b"F", b"x" * 30]
    literals = [string_literal(data) for data in AWKWARD] + [string_lines(pieces, width=24)]
    assert compiled_bytes(tmp_path, literals) == AWKWARD + [b"".join(pieces)]


GOOD_ROWS = ["en\tEnglish\twords\talways\t1", "th\tThai\ttokens\tall\t2"]


@pytest.mark.parametrize("rows, lists, message", [
    (GOOD_ROWS + ["en\tEnglish again\twords\tall\t3"], {}, "a code is listed twice"),
    (["en\tEnglish\twords\talways\t1", "th\tThai\ttokens\tall\t3"], {}, "build sequences"),
    (["en\tEnglish\tphrases\talways\t1"], {}, "phrases"),
    (["en\tEnglish\twords\tsometimes\t1"], {}, "sometimes"),
    (GOOD_ROWS, {"th": ["ก", ""]}, "empty token in th"),
    (GOOD_ROWS, {"en": ["the", 1]}, "en"),
])
def test_bad_lexicon_data_is_refused(tmp_path: pathlib.Path, rows: list[str], lists: dict, message: str) -> None:
    (tmp_path / "catalogue.tsv").write_text("# code\tname\tkind\tbuilt\tsequence\n" + "\n".join(rows) + "\n")
    for code in ("en", "th"):
        (tmp_path / f"{code}.json").write_text(json.dumps(lists.get(code, ["x"])), encoding="utf-8")
    with pytest.raises(LexiconError, match=message):
        read_lexicons(tmp_path)


def test_good_lexicon_data_is_read_in_catalogue_order(tmp_path: pathlib.Path) -> None:
    (tmp_path / "catalogue.tsv").write_text("\n".join(reversed(GOOD_ROWS)) + "\n")
    (tmp_path / "en.json").write_text('["the", " a ", "the"]', encoding="utf-8")
    (tmp_path / "th.json").write_text('["\\u0e01"]', encoding="utf-8")
    lexicons = read_lexicons(tmp_path)
    assert [lexicon.code for lexicon in lexicons] == ["th", "en"]
    assert lexicons[1].entries == (b"the", b" a ", b"the")
    assert lexicons[0].entries == ("\u0e01".encode(),)
    assert lexicons[1].always and not lexicons[0].always
