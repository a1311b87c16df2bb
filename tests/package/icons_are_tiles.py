#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Every icon is a tile of its size with nothing around it: starscroll-N.png is N x N RGBA, its
four corners fully transparent, its middle opaque, and only the tile's own black partly so; the
scalable one is the same rounded tile.

    icons_are_tiles.py ICON_DIR
"""
import re
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)


def rgba_rows(path):
    """The picture as rows of (R, G, B, A), or a reason it is not 8-bit RGBA."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None, "not a PNG"
    at, header, idat = 8, None, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        return None, f"not 8-bit RGBA (depth {depth}, colour type {colour})"
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up, corner = previous[i], previous[i - 4] if i >= 4 else 0
            guess = [0, left, up, (left + up) // 2, 0][kind]
            if kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            row[i] = (row[i] + guess) & 255
        rows.append([tuple(row[x * 4 : x * 4 + 4]) for x in range(width)])
        previous = row
    return rows, None


def problems_of(path, size):
    rows, problem = rgba_rows(path)
    if problem:
        return [problem]
    if (len(rows[0]), len(rows)) != (size, size):
        return [f"{len(rows[0])} x {len(rows)}, not {size} x {size}"]
    found = []
    last = size - 1
    for x, y in ((0, 0), (last, 0), (0, last), (last, last)):
        if rows[y][x][3] != 0:
            found.append(f"corner ({x}, {y}) has alpha {rows[y][x][3]}, not 0")
    if rows[size // 2][size // 2][3] != 255:
        found.append("the middle is not opaque")
    if any(0 < a < 255 and (r, g, b) != (0, 0, 0) for row in rows for r, g, b, a in row):
        found.append("a coloured pixel is partly transparent")
    return found


def main():
    folder = sys.argv[1]
    problems = []
    for size in SIZES:
        path = f"{folder}/starscroll-{size}.png"
        problems += [f"{path}: {problem}" for problem in problems_of(path, size)]
    scalable = open(f"{folder}/starscroll.svg", encoding="utf-8").read()
    tile = re.search(r'<rect width="(\d+)" height="\1" rx="[\d.]+" fill="#000000"/>', scalable)
    if not tile or not re.search(rf'viewBox="0 0 {tile.group(1)} {tile.group(1)}"', scalable):
        problems.append(f"{folder}/starscroll.svg: no rounded tile across its whole view")
    for problem in problems:
        print(f"icons_are_tiles: {problem}", file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
