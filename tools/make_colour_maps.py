#!/usr/bin/env python3
"""Writes the colour-map files that ship in res/: 1024 colours each, index 0
for the weakest sample, as little-endian 32-bit values 0x00RRGGBB (blue in the
lowest byte), no header: exactly 4096 bytes per file.

Run from the repository root: python3 tools/make_colour_maps.py
"""
import math
import os
import struct

N = 1024


def clamp(x):
    return min(1.0, max(0.0, x))


def gray(t):
    return t, t, t


def hot(t):
    return clamp(3 * t), clamp(3 * t - 1), clamp(3 * t - 2)


def spring(t):
    return 1.0, t, 1.0 - t


def bone(t):
    r, g, b = hot(t)
    # a grey scale with a touch of blue: the hot ramp with its channels reversed
    return (7 * t + b) / 8, (7 * t + g) / 8, (7 * t + r) / 8


def cool(t):
    return t, 1.0 - t, 1.0


def jet(t):
    return (clamp(1.5 - abs(4 * t - 3)), clamp(1.5 - abs(4 * t - 2)), clamp(1.5 - abs(4 * t - 1)))


def pink(t):
    r, g, b = hot(t)
    return math.sqrt((2 * t + r) / 3), math.sqrt((2 * t + g) / 3), math.sqrt((2 * t + b) / 3)


def copper(t):
    return clamp(1.25 * t), 0.7812 * t, 0.4975 * t


# dark blue through blue, teal and green to yellow
PARULA_STOPS = [
    (0.00, (0.21, 0.17, 0.53)),
    (0.15, (0.05, 0.36, 0.86)),
    (0.35, (0.07, 0.56, 0.82)),
    (0.55, (0.15, 0.71, 0.62)),
    (0.75, (0.60, 0.75, 0.33)),
    (0.90, (0.96, 0.73, 0.23)),
    (1.00, (0.98, 0.98, 0.05)),
]


def parula(t):
    for (t0, c0), (t1, c1) in zip(PARULA_STOPS, PARULA_STOPS[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(a + (b - a) * f for a, b in zip(c0, c1))
    return PARULA_STOPS[-1][1]


MAPS = {
    "gray.clr": gray,
    "hot.clr": hot,
    "spring.clr": spring,
    "bone.clr": bone,
    "cool.clr": cool,
    "jet.clr": jet,
    "parula.clr": parula,
    "pink.clr": pink,
    "copper.clr": copper,
}


def byte(x):
    return int(round(clamp(x) * 255))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    for name, fn in MAPS.items():
        data = bytearray()
        for i in range(N):
            r, g, b = fn(i / (N - 1))
            data += struct.pack("<I", (byte(r) << 16) | (byte(g) << 8) | byte(b))
        assert len(data) == 4096
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
