#!/usr/bin/env python3
"""Draws the replay bar's button pictures into res/ZorvikRes/ReplayBtn/.

Each picture is a horizontal strip of five 32x32 frames: rest, pointer over,
(unused), pressed, disabled. The symbols are simple shapes drawn with the
standard library only; run the script again after changing a shape.
"""
import os
import struct
import zlib

SIZE = 32
FRAMES = [  # (background, symbol) per frame
    ((236, 236, 236), (40, 70, 120)),    # rest
    ((210, 226, 246), (20, 90, 180)),    # pointer over
    ((210, 226, 246), (20, 90, 180)),    # unused
    ((170, 194, 226), (10, 50, 120)),    # pressed
    ((236, 236, 236), (170, 170, 170)),  # disabled
]


def triangle(x0, x1, pointing_right):
    """A triangle between columns x0 and x1, centred vertically."""
    def inside(x, y):
        if not x0 <= x <= x1:
            return False
        t = (x - x0) / (x1 - x0) if pointing_right else (x1 - x) / (x1 - x0)
        half = (1.0 - t) * 10
        return abs(y - 15.5) <= half
    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


SHAPES = {
    "Start": triangle(10, 24, True),
    "Pause": union(box(9, 6, 13, 25), box(18, 6, 22, 25)),
    "Stop": box(8, 8, 23, 23),
    "Slow": union(triangle(4, 15, False), triangle(16, 27, False)),
    "Fast": union(triangle(4, 15, True), triangle(16, 27, True)),
    "Next": union(triangle(8, 21, True), box(22, 6, 25, 25)),
    "Back": union(box(6, 6, 9, 25), triangle(10, 23, False)),
    "LoadFile": union(box(4, 9, 13, 12), box(4, 12, 27, 25)),
}


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def strip(shape):
    rows = []
    for y in range(SIZE):
        row = []
        for background, symbol in FRAMES:
            for x in range(SIZE):
                row.extend(symbol if shape(x, y) else background)
        rows.append(row)
    return png(SIZE * len(FRAMES), SIZE, rows)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "ZorvikRes", "ReplayBtn")
    os.makedirs(folder, exist_ok=True)
    for name, shape in SHAPES.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(strip(shape))


if __name__ == "__main__":
    main()
