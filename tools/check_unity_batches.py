#!/usr/bin/env python3
"""Checks a build's batched test units (QEL_UNITY_TESTS): no unit reads a name that an earlier unit
of its batch declares at namespace scope. In one translation unit the earlier unit's anonymous
namespace is the later one's too, so such a name would hide the one the later unit means (a
constant of the same name in a header, say) without a word from the compiler.

usage: check_unity_batches.py BUILD_DIR [--under FOLDER] [--list]

--under checks only the batches of units below FOLDER (the project's `game`, say). A unit
found is to be named in QEL_UNITY_SEPARATE_UNITS (cmake/QelComponent.cmake); --list
prints only the units, a line each. The names are read from the text (comments and literals
aside), so a name found may be harmless: the check errs on the side of a unit of its own.
A name declared inside named namespaces reaches only a unit that names each of them (opens them or
qualifies a name with them): a unit keeps its helpers its own in a namespace named after its file.
"""

import argparse
import pathlib
import re
import sys

MAX_BYTES = 1 << 30
IDENTIFIER = re.compile(r"[A-Za-z_]\w*$")
# Words that declare nothing of the unit's own, and the test framework's macros.
IGNORED = set("""alignas alignof asm auto bool break case catch char class const constexpr consteval
constinit const_cast continue decltype default delete do double dynamic_cast else enum explicit
export extern false float for friend goto if inline int long mutable namespace new noexcept
nullptr private protected public register reinterpret_cast requires return short signed sizeof
static static_assert static_cast struct switch template this throw true try typedef typeid
typename union unsigned using virtual void volatile while std TEST TEST_F TEST_P
INSTANTIATE_TEST_SUITE_P BENCHMARK u8 u16 u32 u64 s8 s16 s32 s64""".split())


def stripped(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    return re.sub(r"'(\\.|[^'\\])*'", "''", text)


def declared(text):
    """The names a unit declares at namespace scope (a superset), each with the names of the
    namespaces it is in (anonymous ones aside), its macros among them; a using directive or an
    operator there stands for everything."""
    # A macro the unit undefines again is its own.
    macros = set(re.findall(r"^\s*#\s*define\s+(\w+)", text, re.M)) - set(
        re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
    text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
    tokens = re.findall(r"\d[\w.']*|[A-Za-z_]\w*|::|->|\S", text)
    # Each open brace: None for a block, else the names of the namespace it opens ([] if none).
    braces, opening_namespace, namespace_names, parens, before = [], False, [], 0, None
    names = set()
    for i, token in enumerate(tokens):
        if token == "namespace":
            opening_namespace = True
            namespace_names = []
        elif token == "{":
            braces.append(namespace_names if opening_namespace else None)
            opening_namespace = False
        elif token == "}":
            if braces:
                braces.pop()
        elif token == ";":
            opening_namespace = False
        elif token == "(":
            parens += 1
        elif token == ")":
            parens = max(0, parens - 1)
        elif opening_namespace and IDENTIFIER.match(token):
            namespace_names.append(token)
        at_namespace_scope = parens == 0 and all(brace is not None for brace in braces)
        scope = tuple(name for brace in braces if brace for name in brace)
        if at_namespace_scope and token == "using":
            statement = []
            for later in tokens[i + 1:]:
                if later in (";", "="):
                    break
                statement.append(later)
            if statement[:1] == ["namespace"]:
                names.add(("using namespace", scope))
            else:
                words = [w for w in statement if IDENTIFIER.match(w)]
                alias = len(tokens) > i + 1 + len(statement) and tokens[i + 1 + len(statement)] == "="
                if words:
                    names.add((words[0] if alias else words[-1], scope))
        if at_namespace_scope and IDENTIFIER.match(token) and token not in IGNORED:
            after = tokens[i + 1] if i + 1 < len(tokens) else ""
            if token == "operator":
                names.add(("operator", scope))
            if after in ("=", "(", "{", "[", ";", ",") and not opening_namespace and before not in (
                    "::", ".", "->", "public", "private", "protected", ":", ",", "="):
                names.add((token, scope))
            if after == "=" and before == ",":
                names.add((token, scope))
            if before in ("struct", "class", "enum", "using", "typedef", "union"):
                names.add((token, scope))
        before = token
    return {(name, ()) for name in macros} | names


def used(text):
    return set(re.findall(r"(?<![\w.])[A-Za-z_]\w*", text))


def hazards(batches):
    """[(unit, earlier unit, names)] for each batch (a list of unit paths in their order)."""
    found = []
    for units in batches:
        earlier = []
        for unit in units:
            text = stripped(pathlib.Path(unit).read_text(errors="replace"))
            reads = used(text)
            for other, names in earlier:
                shared = {name for name, scope in names
                          if (name in reads or name in ("using namespace", "operator"))
                          and reads.issuperset(scope)}
                if shared:
                    found.append((unit, other, sorted(shared)))
                    break
            earlier.append((unit, declared(text)))
    return found


def live_batches(build):
    """The batches the build compiles: the unity sources its rules name, with their units."""
    ninja = (build / "build.ninja").read_text(errors="replace")[:MAX_BYTES]
    batches = []
    for source in sorted(set(re.findall(r"^build (\S+/Unity/unity_\d+_cxx\.cxx)\.o:", ninja, re.M))):
        path = build / source
        batches.append(re.findall(r'#include "(.*)"', path.read_text(errors="replace")))
    return batches


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--under", default="")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args(argv)
    under = str(pathlib.Path(args.under).resolve()) + "/" if args.under else ""
    try:
        batches = [units for units in live_batches(pathlib.Path(args.build))
                   if all(unit.startswith(under) for unit in units)]
        found = hazards(batches)
    except OSError as error:
        print(f"check_unity_batches: {error}", file=sys.stderr)
        return 1
    for unit, other, names in found:
        if args.list:
            print(unit)
        else:
            print(f"{unit} reads {', '.join(names[:6])}, which {other} declares in the same batch: "
                  "name it in QEL_UNITY_SEPARATE_UNITS", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
