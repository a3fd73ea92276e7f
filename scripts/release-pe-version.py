#!/usr/bin/env python3
"""Prints the version a Windows program's version resource gives: MAJOR.MINOR.PATCH when its fixed
numbers (VS_FIXEDFILEINFO's file and product versions) and its FileVersion and ProductVersion
strings all say the same; otherwise every value found, so that a comparison with one version fails.
Usage: release-pe-version.py PROGRAM.exe"""
import struct
import sys

FIXED_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


def fixed_versions(data):
    at = data.find(FIXED_SIGNATURE)
    if at < 0:
        return ["no VS_FIXEDFILEINFO"]
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, at)
    return ["%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16) + ("" if ls & 0xFFFF == 0 else ".%d" % (ls & 0xFFFF))
            for ms, ls in ((file_ms, file_ls), (product_ms, product_ls))]


def string_value(data, key):
    """The value of KEY in the StringFileInfo table: UTF-16 after the key, its terminator and padding."""
    at = data.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return "no " + key
    at += 2 * (len(key) + 1)
    while data[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def main():
    data = open(sys.argv[1], "rb").read()
    found = fixed_versions(data) + [string_value(data, "FileVersion"), string_value(data, "ProductVersion")]
    print(found[0] if len(set(found)) == 1 else " / ".join(found))


main()
