#!/usr/bin/env python3
"""Splits one translated module's C source into several translation units.

Usage: split_module_c.py SOURCE OUTPUT_DIR PARTS

Writes OUTPUT_DIR/game_core.c (the module's set-up, data, exports), module_info.h (facts the
glue needs) and PARTS files OUTPUT_DIR/game_part_<k>.c. The module's functions are spread over
the core and the parts by size, largest first, each into the unit holding the fewest bytes so
far, so that the units compile in about the same time and none is left empty. Every file keeps
the translator's prelude (macros and inline helpers); the functions lose their internal linkage
and are declared in every file, so calls cross files freely. A function that calls through
the function table fails the build. A file is rewritten only when its text changes.

A module whose one memory cannot grow (its initial size is its maximum) has its bounds checks
compare with that size as a constant: the translator's checks read the size from the memory
record at every access, which the compiler must reload after each store. Such a module's
functions also read the memory's data pointer once, at entry, and reach the memory through it:
the translator's accesses read the pointer from the memory record each time, and since any store
might overwrite the record, the compiler reloads it after every store. The pointer changes only
when the memory grows, so a module whose code grows its memory keeps the translator's accesses.

A function that calls no other (of the module or the host) does not count itself in the call
depth: the depth limit exists to stop runaway recursion, and a call chain that reaches the limit
passes through functions that call on, so a leaf can add at most one frame past it.

Every function that saves a frame when the module unwinds adds the frame's bytes to
`qel_unwind_bytes` while it runs, so that the forwarding routine can refuse a suspension whose
frames would not fit the unwind area before any of them is written."""
import heapq
import os
import re
import sys

DECL = re.compile(r"^static [^=(]*\b(w2c_\w+)\([^)]*\);$")
DEFN = re.compile(r"^static [^=(]*\b(w2c_\w+)\([^)]*\) \{$")
SHARED_NAMES = "#define func_types qel_module_func_types\n"
UNWIND_COUNTER = "extern u32 qel_unwind_bytes;\n"
START_UNWIND = re.compile(r"^static void w2c_asyncify_start_unwind\(.*\) \{$")


def unwind_data_global(lines):
    """The global that holds the unwind area's address: start_unwind stores its argument there."""
    start = next((i for i, l in enumerate(lines) if START_UNWIND.match(l)), None)
    if start is None:
        return None
    for i in range(start, len(lines) - 1):
        if lines[i] == "}":
            break
        if lines[i].strip() == "w2c_i0 = w2c_p0;":
            stored = re.match(r"^\s*instance->(w2c_\w+) = w2c_i0;$", lines[i + 1])
            if stored:
                return stored.group(1)
    sys.exit("the unwind area's global was not found in asyncify_start_unwind")


def frame_bytes(item, data_global):
    """The bytes a function saves when it unwinds: the sum of its advances of the area's
    current position (rewinding moves it back and is not counted). The optimiser may write an
    advance of n as a subtraction of -n and a move back as an addition of -n, so each step is
    read as a signed 32-bit amount."""
    g = re.escape(data_global)
    step = re.compile(
        rf"(w2c_i\d+) = instance->{g};\n\s*(w2c_i\d+) = instance->{g};\n"
        rf"\s*\2 = i32_load\(&instance->w2c_\w+, \(u64\)\(\2\)\);\n"
        rf"\s*(w2c_i\d+) = (\d+)u;\n\s*\2 ([+-])= \3;\n"
        rf"\s*i32_store\(&instance->w2c_\w+, \(u64\)\(\1\), \2\);")
    total = 0
    for m in step.finditer("\n".join(item)):
        amount = int(m.group(4))
        if amount >= 1 << 31:
            amount -= 1 << 32
        if m.group(5) == "-":
            amount = -amount
        total += max(amount, 0)
    return total


def count_frame(item, data_global):
    """The function with its frame's bytes added at entry and taken off at every exit."""
    n = frame_bytes(item, data_global) if data_global else 0
    if n == 0:
        return item
    out = []
    for line in item:
        if line.strip() == "FUNC_EPILOGUE;":
            out.append(f"  qel_unwind_bytes -= {n}u;")
        out.append(line)
        if line.strip() == "FUNC_PROLOGUE;":
            out.append(f"  qel_unwind_bytes += {n}u;")
    return out


RANGE_TEST = "  if (UNLIKELY(offset + (uint64_t)len > mem->size)) \\"
ALLOCATION = re.compile(r"^\s*wasm_rt_allocate_memory\(&instance->w2c_\w+, (\d+), (\d+)\);$")


def fixed_size_checks(lines, prelude):
    """The prelude with its bounds check against the memory's size in bytes, when the module has
    one memory and it never grows; else the prelude as it was."""
    size = fixed_memory_size(lines)
    if size is None or prelude.count(RANGE_TEST) != 1:
        return prelude
    return prelude.replace(RANGE_TEST, RANGE_TEST.replace("mem->size", f"{size}ull"))


ACCESSOR = re.compile(r"^DEFINE_(LOAD|STORE)\((\w+), ([^)]*)\)$", re.M)
MEMORY_ARGUMENT = "(&instance->w2c_memory, "
MEMORY_BASE = "qel_memory"
MEMORY_BASE_LOAD = f"  u8* const {MEMORY_BASE} = instance->w2c_memory.data;"
# Accessors on the data pointer, for each byte order the translator's prelude supports.
BASE_ACCESSORS = """
#if WABT_BIG_ENDIAN
#define QEL_AT(data, addr, t) (&(data)[{size}ull - (addr) - sizeof(t)])
#else
#define QEL_AT(data, addr, t) (&(data)[addr])
#endif
// Always inlined: in the largest functions the compiler's growth limits otherwise leave them as
// calls, each access a call and a return around one bounds test.
#define QEL_ACCESSOR inline __attribute__((always_inline))
#define DEFINE_LOAD_AT(name, t1, t2, t3)                        \\
  static QEL_ACCESSOR t3 name##_at(u8* data, u64 addr) {         \\
    if (UNLIKELY(addr + (uint64_t)sizeof(t1) > {size}ull))      \\
      TRAP(OOB);                                                \\
    t1 result;                                                  \\
    wasm_rt_memcpy(&result, QEL_AT(data, addr, t1), sizeof(t1)); \\
    wasm_asm("" ::"r"(result));                                 \\
    return (t3)(t2)result;                                      \\
  }
#define DEFINE_STORE_AT(name, t1, t2)                            \\
  static QEL_ACCESSOR void name##_at(u8* data, u64 addr, t2 value) { \\
    if (UNLIKELY(addr + (uint64_t)sizeof(t1) > {size}ull))      \\
      TRAP(OOB);                                                \\
    t1 wrapped = (t1)value;                                     \\
    wasm_rt_memcpy(QEL_AT(data, addr, t1), &wrapped, sizeof(t1)); \\
  }
"""


def fixed_memory_size(lines):
    """The memory's size in bytes when the module has one memory that never grows, else None."""
    sizes = [m.groups() for m in map(ALLOCATION.match, lines) if m]
    if len(sizes) != 1 or sizes[0][0] != sizes[0][1]:
        return None
    return int(sizes[0][0]) * 65536


def base_accessors(lines, prelude, size):
    """The prelude with accessors on the memory's data pointer beside the translator's, and the
    names of the accessors so doubled; no names when the pointer may change (the module's code
    grows its memory) or the prelude defines no accessors."""
    names = [m.group(2) for m in ACCESSOR.finditer(prelude)]
    if size is None or not names or any("wasm_rt_grow_memory(" in l for l in lines):
        return prelude, set()
    doubled = "".join(f"DEFINE_{kind}_AT({name}, {types})\n"
                      for kind, name, types in ACCESSOR.findall(prelude))
    return prelude + BASE_ACCESSORS.replace("{size}", str(size)) + doubled, set(names)


def through_base(item, names):
    """The function reading the memory's data pointer at entry and reaching the memory through
    it, when it uses one of the doubled accessors; else the function as it was."""
    if not names:
        return item
    call = re.compile(r"\b(\w+)" + re.escape(MEMORY_ARGUMENT))
    used = False

    def swap(m):
        nonlocal used
        if m.group(1) not in names:
            return m.group(0)
        used = True
        return f"{m.group(1)}_at({MEMORY_BASE}, "

    body = [call.sub(swap, line) for line in item[1:]]
    if not used:
        return item
    return [item[0], MEMORY_BASE_LOAD] + body


IMPORT_CALL = re.compile(r"\bZ_\w+\)?\(")
DEPTH_COUNT = ("FUNC_PROLOGUE;", "FUNC_EPILOGUE;")


def uncounted_leaf(item, functions):
    """The function without its call-depth count when it calls no function of the module (any
    of `functions`, by name), no import and nothing through the table; else as it was."""
    body = item[1:]
    for line in body:
        if "CALL_INDIRECT(" in line or IMPORT_CALL.search(line):
            return item
        for name in re.findall(r"\b(w2c_\w+)\(", line):
            if name in functions:
                return item
    return [item[0]] + [line for line in body if line.strip() not in DEPTH_COUNT]


def top_level_items(lines, start):
    """Yields (first, last) line ranges of top-level items from `start` on."""
    i = start
    n = len(lines)
    while i < n:
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.endswith("{") and not line.startswith("#"):
            j = i + 1
            while j < n and lines[j] != "}":
                j += 1
            yield i, j
            i = j + 1
        else:
            j = i
            while j < n and line.startswith("#") and lines[j].endswith("\\"):
                j += 1
            if not line.startswith("#") and not line.endswith(";") and not line.endswith("}"):
                # multi-line declaration or initialiser: runs to a line ending a statement
                while j < n and not (lines[j].endswith(";") or lines[j] == "}"):
                    j += 1
            yield i, j
            i = j + 1


def join_wrapped_heads(lines):
    """Puts declarations and definition heads that the translator wraps (long parameter
    lists) back on one line, so each top-level item starts with its whole head."""
    joined = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line and not line[0].isspace() and not line.startswith("#") and \
                line.count("(") > line.count(")"):
            while line.count("(") > line.count(")") and i + 1 < len(lines):
                i += 1
                line = line.rstrip() + " " + lines[i].strip()
        joined.append(line)
        i += 1
    return joined


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    with open(path, "w") as f:
        f.write(text)


def main():
    source, out_dir, parts = sys.argv[1], sys.argv[2], int(sys.argv[3])
    lines = join_wrapped_heads(open(source).read().split("\n"))
    marker = next(i for i, l in enumerate(lines) if l.startswith("static u32 func_types["))
    prelude = fixed_size_checks(lines, "\n".join(lines[:marker]) + "\n")
    prelude, doubled = base_accessors(lines[marker:], prelude, fixed_memory_size(lines))
    data_global = unwind_data_global(lines)

    declared = set()
    declarations = []
    core = []
    functions = []
    for first, last in top_level_items(lines, marker):
        item = through_base(count_frame(lines[first:last + 1], data_global), doubled)
        head = item[0]
        decl = DECL.match(head)
        if decl and first == last:
            declared.add(decl.group(1))
            declarations.append(head[len("static "):])
            continue
        defn = DEFN.match(head)
        if defn and any("CALL_INDIRECT(" in l for l in item):
            # Game function pointers are resolved by the dispatch switches, never by the table.
            sys.exit(f"{source}: {defn.group(1)} makes an indirect call through the table")
        if defn and defn.group(1) in declared:
            item = uncounted_leaf(item, declared)
            functions.append([head[len("static "):]] + item[1:])
            continue
        if head.startswith("static u32 func_types["):
            item = [head[len("static "):]] + item[1:]
        core.append(item)

    header = (SHARED_NAMES + prelude + UNWIND_COUNTER + "extern u32 func_types[];\n" +
              "\n".join(declarations) + "\n\n")
    os.makedirs(out_dir, exist_ok=True)
    # The core's own items (set-up, data, exports) stay in it; functions fill it up like a part.
    core_text = "\n\n".join("\n".join(item) for item in core)
    function_texts = ["\n".join(function) for function in functions]
    units = balance([len(t) for t in function_texts], parts + 1, len(core_text))
    core_unit, part_units = units[0], units[1:]
    write_if_changed(os.path.join(out_dir, "game_core.c"),
                     header + "\n\n".join([core_text] + [function_texts[i] for i in core_unit]) +
                     "\n")

    # The glue instantiates differently when the module imports nothing.
    imports = any("struct Z_qel_instance_t*" in l for l in lines)
    write_if_changed(os.path.join(out_dir, "module_info.h"),
                     f"#define QEL_MODULE_HAS_IMPORTS {1 if imports else 0}\n")

    for k, unit in enumerate(part_units):
        write_if_changed(os.path.join(out_dir, f"game_part_{k}.c"),
                         header + "\n\n".join(function_texts[i] for i in unit) + "\n")


def balance(sizes, units, first_filled):
    """Functions by index into `units` translation units, largest first, each into the unit
    that holds the fewest bytes so far (the first starts with `first_filled`; ties go to the
    lower unit). Each unit keeps its functions in source order."""
    heap = [(first_filled if k == 0 else 0, k) for k in range(units)]
    heapq.heapify(heap)
    out = [[] for _ in range(units)]
    for i in sorted(range(len(sizes)), key=lambda i: (-sizes[i], i)):
        filled, k = heapq.heappop(heap)
        out[k].append(i)
        heapq.heappush(heap, (filled + sizes[i], k))
    return [sorted(unit) for unit in out]


if __name__ == "__main__":
    main()
