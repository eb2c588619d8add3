#!/usr/bin/env python3
"""Reads the version record and the icon of the built velmora.exe (the way
Windows Explorer's properties page does) and checks what it says."""
import sys

import pefile

EXPECTED_VERSION = (0, 2, 0, 0)
EXPECTED_STRINGS = {
    "ProductName": "Velmora",
    "FileVersion": "0.2.0.0",
    "ProductVersion": "0.2.0.0",
    "OriginalFilename": "velmora.exe",
}


def split(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def main(path):
    pe = pefile.PE(path)
    failures = []

    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        failures.append("not a Windows GUI program (a console window would open with it)")

    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        failures.append("no version record")
    else:
        file_version = split(fixed.FileVersionMS, fixed.FileVersionLS)
        product_version = split(fixed.ProductVersionMS, fixed.ProductVersionLS)
        if file_version != EXPECTED_VERSION:
            failures.append(f"file version {file_version}")
        if product_version != EXPECTED_VERSION:
            failures.append(f"product version {product_version}")

    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    for key, value in EXPECTED_STRINGS.items():
        if strings.get(key) != value:
            failures.append(f"{key} is {strings.get(key)!r}, not {value!r}")

    # The program icon: an icon group whose largest picture is at least
    # 32 pixels (the size Explorer's lists use).
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    groups = [
        entry for entry in (resources.entries if resources else [])
        if entry.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
    ]
    largest = 0
    for group in groups:
        for name in group.directory.entries:
            for lang in name.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                count = int.from_bytes(data[4:6], "little")
                for i in range(count):
                    width = data[6 + 14 * i] or 256
                    largest = max(largest, width)
    if largest < 32:
        failures.append(f"no program icon of 32 pixels or more (largest {largest})")

    print(f"{path}: version {strings.get('FileVersion')}, product {strings.get('ProductName')}, "
          f"icon up to {largest} px")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
