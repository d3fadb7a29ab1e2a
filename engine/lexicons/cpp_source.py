"""Writing data as C++ source: string literals of bytes, and initialiser
lists packed into lines."""

from __future__ import annotations

import string
from typing import Iterable

LINE_WIDTH = 100
INDENT = "    "


def escaped(char: str) -> str:
    """A character as a string literal holds it. Printable characters stay
    as they are (the source is UTF-8, and so is the execution character
    set); others become hex escapes of their bytes."""
    if char in '"\\':
        return "\\" + char
    if char.isprintable():
        return char
    return "".join(f"\\x{byte:02X}" for byte in char.encode("utf-8", "surrogateescape"))


def literal_body(data: bytes) -> str:
    """The bytes between the quotes of a string literal. A hex escape takes
    every hex digit that follows it, so the literal is closed and reopened
    after one that a hex digit follows; a '?' after a '?' is escaped, so
    that nothing reads as a trigraph."""
    out: list[str] = []
    previous = ""
    for char in data.decode("utf-8", "surrogateescape"):
        piece = escaped(char)
        if out and out[-1].startswith("\\x") and piece[0] in string.hexdigits:
            out.append('" "')
        elif char == previous == "?":
            piece = "\\?"
        out.append(piece)
        previous = char
    return "".join(out)


def string_literal(data: bytes) -> str:
    """The bytes as a string literal."""
    return f'"{literal_body(data)}"'


def string_lines(pieces: Iterable[bytes], width: int = LINE_WIDTH) -> str:
    """The pieces one after the other as string literals, a line of about
    width characters each (never breaking a piece), indented."""
    lines: list[bytes] = []
    line, line_width = b"", len(INDENT) + 2
    for piece in pieces:
        piece_width = len(literal_body(piece))
        if line and line_width + piece_width > width:
            lines.append(line)
            line, line_width = b"", len(INDENT) + 2
        line += piece
        line_width += piece_width
    lines.append(line)
    return "\n".join(INDENT + string_literal(line) for line in lines)


def pack(items: Iterable[str], width: int = LINE_WIDTH) -> str:
    """The items as initialisers, each followed by a comma and no space (the
    lines are data), in lines of at most width characters (an item longer
    than that alone), indented."""
    lines: list[str] = []
    line = ""
    for item in items:
        if line and len(INDENT) + len(line) + len(item) + 1 > width:
            lines.append(line)
            line = ""
        line += item + ","
    if line:
        lines.append(line)
    return "\n".join(INDENT + line for line in lines)
