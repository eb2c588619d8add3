#!/usr/bin/env python3
"""Fails when a Windows program or DLL under the given folder carries debug
information: a .debug section (MinGW's DWARF, named in the COFF string
table as "/4" and the like) or a symbol table. What the packages ship is
stripped; the build folder keeps its programs as built."""
import os
import struct
import sys

import pefile


def section_name(pe, data, section):
    raw = section.Name.rstrip(b"\0")
    if raw.startswith(b"/") and raw[1:].isdigit():
        # A long name: an offset into the string table after the symbols.
        table = pe.FILE_HEADER.PointerToSymbolTable + pe.FILE_HEADER.NumberOfSymbols * 18
        start = table + int(raw[1:])
        end = data.find(b"\0", start)
        return data[start:end].decode("ascii", "replace")
    return raw.decode("ascii", "replace")


def problems(path):
    with open(path, "rb") as f:
        data = f.read()
    pe = pefile.PE(data=data, fast_load=True)
    found = []
    for section in pe.sections:
        name = section_name(pe, data, section)
        if name.startswith(".debug") or name.startswith(".zdebug"):
            found.append(f"section {name} ({section.SizeOfRawData} bytes)")
    if pe.FILE_HEADER.NumberOfSymbols:
        found.append(f"{pe.FILE_HEADER.NumberOfSymbols} symbols")
    return found


def main(folder):
    checked = 0
    failures = 0
    for dirpath, _, names in os.walk(folder):
        for name in sorted(names):
            if not name.lower().endswith((".exe", ".dll")):
                continue
            path = os.path.join(dirpath, name)
            checked += 1
            for problem in problems(path):
                print(f"FAIL: {os.path.relpath(path, folder)}: {problem}")
                failures += 1
    if checked == 0:
        print(f"FAIL: no .exe or .dll under {folder}")
        return 1
    print(f"{checked} programs and DLLs checked, {failures} with debug information")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: stripped_test.py FOLDER")
    sys.exit(main(sys.argv[1]))
