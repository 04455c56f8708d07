"""Fails when a game global has more than one alias in the game program.

A global's address comes from the constants generated from the globals tables; the code reads it
under one alias (`constexpr u32 kWork = game_globals::field_work;`), declared once, in the header
of the lowest layer that reads it, and every other source names that alias. A second alias, in
another header, a source's own namespace or as an alias of the alias (`constexpr u32 kMembers =
mode::kPartyMembers;`) or under a term that adds nothing (`= game_globals::x + 0`), however it is
declared (constexpr or const, given with `=`, braces or parentheses, an enumerator, or an
object-like `#define`), is the same address under another name that a reader cannot tell apart.
A record's member that names an alias binds a template's role to it (`struct ItemShop { static
constexpr u32 kPortraitXTable = kShopPortraitXTable; }`) and is no new name. The suites under
tests/ lay their hosts out themselves and are left alone.

usage: check_global_aliases.py GAME_DIR
"""

import collections
import pathlib
import re
import sys

# A namespace, an enumeration with its enumerators, a brace that opens or closes some other
# scope, a `using namespace`, a constexpr or const declaration with its declarators (initialised
# with `=`, braces, both or parentheses), or an object-like macro with its value.
TOKEN = re.compile(r"namespace\s+(\w+(?:::\w+)*)?\s*\{|"
                   r"\benum\b(?:\s+(class|struct)\b)?(?:\s+(\w+))?(?:\s*:\s*[\w:]+)?\s*"
                   r"\{([^{}]*)\}|extern\s*\{|\{|\}|"
                   r"using\s+namespace\s+((?:::)?\w+(?:::\w+)*)\s*;|"
                   r"\b(?:constexpr|const)\s+(?:(?:constexpr|const|static|inline)\s+)*[\w:]+\s+"
                   r"((?:[^;{}]|\{[^;{}]*\})*);|"
                   r"^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+([^\n]*)", re.M)
RECORD = re.compile(r"\b(?:struct|class|union)\s+\w+\s*(?::[^{};]*)?$")
DECLARATOR = re.compile(r"^\s*(\w+)\s*(?:\{(.*)\}|\((.*)\)|=\s*\{(.*)\}|=\s*(.*?))\s*$", re.S)
NAME = re.compile(r"(?:::)?[A-Za-z_]\w*(?:::\w+)*")
CAST = re.compile(r"\bstatic_cast\s*<\s*[\w:]+\s*>")
ARITHMETIC = re.compile(r"[\s()0-9a-fA-FxX+\-*/%|&^~<>]*")
GLOBALS = "game_globals"


def code_only(text):
    """The source with its comments, string and character literals blanked, lines kept."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'',
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)


def same_value(expression):
    """The one name an expression stands for, written alone or with terms that add nothing
    (`game_globals::x + 0`, `(x)`, `static_cast<u32>(x) | 0`), or None: the expression is the
    name's value itself for every value of the name."""
    expression = re.sub(r"\b(\d\w*)[uUlL]+\b", r"\1", CAST.sub("", expression))
    names = [name for name in NAME.findall(expression) if not re.fullmatch(r"[xX]\w*", name) or
             not re.search(r"0" + re.escape(name), expression)]
    if len(set(names)) != 1:
        return None
    rest = expression.replace(names[0], "(v)")
    # Integer arithmetic only, bounded: no powers, no shift past a word.
    if (not ARITHMETIC.fullmatch(rest.replace("(v)", "")) or "**" in rest or
            any(int(n, 0) > 63 for n in re.findall(r"(?:<<|>>)\s*(\w+)", rest))):
        return None
    try:
        return names[0] if all(eval(rest, {"__builtins__": {}}, {"v": v}) == v
                               for v in (0, 1, 0x80010000, 0x801FFFFC)) else None
    except (SyntaxError, ArithmeticError, TypeError):
        return None


def top_level(declarators):
    """The declarators of a declaration, split at the commas outside parentheses."""
    parts, depth, start = [], 0, 0
    for at, char in enumerate(declarators):
        depth += {"(": 1, ")": -1, "{": 1, "}": -1}.get(char, 0)
        if char == "," and depth == 0:
            parts.append(declarators[start:at])
            start = at + 1
    return parts + [declarators[start:]]


def declarations(relative, text):
    """(scope, name, right-hand name, line) of each constexpr declarator naming one thing, and
    the namespaces the file uses. A scope is a tuple of namespace names; an anonymous namespace,
    a function or a record is a part of its own, private to the file."""
    found, used, stack = [], [], []
    for match in TOKEN.finditer(text):
        token = match.group(0)
        line = text.count("\n", 0, match.start()) + 1
        if token.startswith("namespace"):
            name = match.group(1)
            stack.append(tuple(name.split("::")) if name else (f"{relative}:anonymous",))
        elif token.startswith("enum"):
            # A scoped enumeration's names are the enumeration's own; the others its scope's.
            scope = tuple(part for parts in stack for part in parts)
            if match.group(2):
                scope += (match.group(3) or f"{relative}:{line}:enum",)
            for named in map(DECLARATOR.match, top_level(match.group(4))):
                value = named and same_value(named.group(5) or "")
                if value:
                    found.append((scope, named.group(1), value.lstrip(":"), line))
        elif token.startswith("extern"):
            stack.append(())
        elif token == "{":
            record = RECORD.search(text[max(0, match.start() - 160):match.start()])
            stack.append((f"{relative}:{line}:{'record' if record else 'scope'}",))
        elif token == "}":
            if stack:
                stack.pop()
        elif token.startswith("using"):
            used.append(tuple(match.group(5).lstrip(":").split("::")))
        else:
            scope = tuple(part for parts in stack for part in parts)
            if match.group(7):
                pairs = [(match.group(7), match.group(8))]
            else:
                pairs = [(named.group(1), next(v for v in named.groups()[1:] if v is not None))
                         for named in map(DECLARATOR.match, top_level(match.group(6))) if named]
            for name, expression in pairs:
                value = same_value(expression)
                if value:
                    found.append((scope, name, value.lstrip(":"), line))
    return found, used


def enclosing(scope):
    """The scope and each scope round it, innermost first."""
    return [scope[:n] for n in range(len(scope), -1, -1)]


def aliases(game_dir):
    """{global: [(path, line, qualified name)]} of every alias in the game program's sources."""
    every, values = [], {}
    for path in sorted(game_dir.rglob("*")):
        relative = path.relative_to(game_dir).as_posix()
        if path.suffix not in (".h", ".cc") or "tests" in path.relative_to(game_dir).parts:
            continue
        found, used = declarations(relative, code_only(path.read_text()))
        for scope, name, value, line in found:
            # A name in a private scope is seen from its own file only.
            shown = tuple(part for part in scope if ":" not in part)
            owner = relative if shown != scope else None
            # A record's member naming an alias binds a template's role to it: not a new name.
            binding = (any(part.endswith(":record") for part in scope) and
                       not value.lstrip(":").startswith(GLOBALS + "::"))
            if not binding:
                every.append((relative, line, shown, name, value, used))
            values[(owner, shown, name)] = value

    def resolve(path, scope, value, used, depth=0):
        parts = tuple(value.split("::"))
        if parts[:1] == (GLOBALS,) and len(parts) == 2:
            return parts[1]
        for prefix in enclosing(scope) + used if depth < 16 else []:
            for owner in (path, None):
                key = (owner, prefix + parts[:-1], parts[-1])
                if key in values:
                    return resolve(path, key[1], values[key], used, depth + 1)
        return None

    named = collections.defaultdict(list)
    for path, line, scope, name, value, used in every:
        target = resolve(path, scope, value, used)
        if target:
            named[target].append((path, line, "::".join(scope + (name,))))
    return named


def main():
    named = aliases(pathlib.Path(sys.argv[1]))
    repeated = {target: places for target, places in named.items() if len(places) > 1}
    for target, places in sorted(repeated.items()):
        listed = ", ".join(f"{name} ({path}:{line})" for path, line, name in places)
        print(f"game_globals::{target} has {len(places)} aliases: {listed} (keep one, in the "
              f"lowest header that reads it, and name it everywhere)", file=sys.stderr)
    sys.exit(1 if repeated else 0)


if __name__ == "__main__":
    main()
