#!/usr/bin/env python3
"""Writes the binaural credit's names as a C++ header, read from the stanza of a Debian
copyright file that names the measurement file: its two authors, its publisher's short name
(the holder without an address, as far as it shortens the full name), the rights notice and
the publisher's full name in it.

Usage: kemar_credit.py COPYRIGHT MEASUREMENT OUTPUT
Fails, naming the copyright file, when a name it needs is not there."""

import fnmatch
import os
import re
import sys

MAX_BYTES = 1 << 20  # a copyright file is text of some kilobytes


def fail(path, message):
    sys.exit(f"{path}: {message}")


def stanzas(text):
    """Each paragraph as a list of (field, lines), continuation lines joined to their field."""
    for block in re.split(r"\n\s*\n", text):
        fields = []
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                if fields:
                    fields[-1][1].append(line.strip())
            elif ":" in line:
                name, value = line.split(":", 1)
                fields.append((name.strip(), [value.strip()] if value.strip() else []))
        yield fields


def field(fields, name):
    for key, lines in fields:
        if key.lower() == name.lower():
            return lines
    return None


def c_string(text):
    if any(ord(c) < 0x20 for c in text):
        raise ValueError("control character")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    copyright_path, measurement, output = sys.argv[1:]
    if os.path.getsize(copyright_path) > MAX_BYTES:
        fail(copyright_path, "is too large to be a copyright file")
    with open(copyright_path, encoding="utf-8") as f:
        text = f.read()
    name = os.path.basename(os.path.realpath(measurement))
    stanza = None
    for fields in stanzas(text):
        files = field(fields, "Files")
        if not files:
            continue
        patterns = " ".join(files).split()
        # The last stanza that names the file holds, as in the format's own rule; a pattern that
        # takes every file of a folder ("*", "debian/*") names none in particular.
        if any(os.path.basename(p) != "*" and fnmatch.fnmatch(name, os.path.basename(p))
               for p in patterns):
            stanza = fields
    if stanza is None:
        fail(copyright_path, f"has no stanza naming {name}")
    holders = field(stanza, "Copyright") or []
    authors, publisher = [], None
    for holder in holders:
        m = re.fullmatch(r"(?:\d{4}(?:-\d{4})?,?\s+)?(.+?)(?:\s*<[^>]*>)?", holder)
        if not m:
            continue
        who = m.group(1).strip()
        if "<" in holder:
            words = who.split()
            if len(words) >= 2:
                authors.append(f"{words[0][0]}. {words[-1]}")
        elif publisher is None:
            publisher = who
    if len(authors) < 2:
        fail(copyright_path, f"names fewer than two authors of {name}")
    if not publisher:
        fail(copyright_path, f"names no publisher of {name}")
    licence = " ".join(field(stanza, "License") or [])
    m = re.search(r"Copyright (\d{4}) by the (.+?)\.", licence)
    if not m:
        fail(copyright_path, f"holds no rights notice with the publisher's full name for {name}")
    full = m.group(2)
    notice = f"Copyright {m.group(1)} by the {full}"
    # The short name is the holder's name as far as it shortens the full one word by word
    # ("MIT Media Lab" of "MIT Media Lab Machine Listening Group" and "MIT Media Laboratory").
    short = []
    for word, whole in zip(publisher.split(), full.split()):
        if not whole.startswith(word):
            break
        short.append(word)
    publisher = " ".join(short) if short else publisher
    try:
        lines = [
            "// Generated from " + copyright_path + " at build time; do not edit.",
            "#pragma once",
            "",
            "#include <string_view>",
            "",
            "namespace qel_binaural::credit {",
            "",
            f"inline constexpr std::string_view kFirstAuthor = {c_string(authors[0])};",
            f"inline constexpr std::string_view kSecondAuthor = {c_string(authors[1])};",
            f"inline constexpr std::string_view kPublisher = {c_string(publisher)};",
            f"inline constexpr std::string_view kPublisherFullName = {c_string(full)};",
            f"inline constexpr std::string_view kRightsNotice = {c_string(notice)};",
            "",
            "}  // namespace qel_binaural::credit",
            "",
        ]
    except ValueError:
        fail(copyright_path, f"names {name}'s holders with control characters")
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
