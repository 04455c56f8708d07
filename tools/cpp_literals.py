"""The hexadecimal integer literals of C++ source text in every form the language gives them:
digits split by separators (`0x8001'8088`) and any suffix (`u`, `UL`, `ull`, `z`, ...), so that
a check reading addresses misses none of the ways one is written."""

import re

HEX = re.compile(r"\b0[xX]([0-9A-Fa-f](?:'?[0-9A-Fa-f])*)"
                 r"(?:[uU](?:ll|LL|[lLzZ])?|(?:ll|LL|[lLzZ])[uU]?)?\b")


def hex_literals(text):
    """(offset, value) of each hexadecimal literal in `text`."""
    for match in HEX.finditer(text):
        yield match.start(), int(match.group(1).replace("'", ""), 16)
