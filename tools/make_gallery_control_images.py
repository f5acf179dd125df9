#!/usr/bin/env python3
"""Draws the gallery's image looks for its knobs, pad and meters (resources/images/gallery/looks/):
a dial strip and its hover strip, a 5 x 5 pad grid, a meter bar and a clip light's two states.
Plain RGBA PNGs written with zlib alone; run it again to redraw them."""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "images", "gallery", "looks")


def rgba(hex_colour, alpha=255):
    value = int(hex_colour.lstrip("#"), 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255, alpha)


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                  chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)
FACE = rgba("#2A2E35")
TRACK = rgba("#0B0C0E")
BLUE = rgba("#3FA7D6")
AMBER = rgba("#E0A030")
GREEN = rgba("#40C060")
RED = rgba("#E04040")
DARK_RED = rgba("#401418")


def dial(frame, frames, arc_colour):
    # A disc with a ring lit from 7 o'clock clockwise up to the value's angle.
    size = 56
    centre = (size - 1) / 2.0
    value = frame / (frames - 1)

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        radius = math.hypot(dx, dy)
        if radius > 27.5:
            return CLEAR
        if radius < 19.5:
            return FACE
        # Clockwise from the bottom-left start, in turns of the 270-degree travel.
        angle = math.degrees(math.atan2(dx, -dy))  # 0 at 12 o'clock, clockwise
        travel = (angle + 135.0) % 360.0
        if travel > 270.0:
            return TRACK
        return arc_colour if travel <= value * 270.0 else TRACK

    return pixel


def pad(frame, side):
    # Frame 1 is the top left: its column is X (left to right), its row Y from high to low.
    size = 120
    column, row = frame % side, frame // side
    cx = 12 + column * (size - 24) / (side - 1)
    cy = 12 + row * (size - 24) / (side - 1)

    def pixel(x, y):
        if math.hypot(x - cx, y - cy) <= 10:
            return BLUE
        if x in (0, size - 1) or y in (0, size - 1):
            return FACE
        return TRACK

    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    frames = 32
    for frame in range(frames):
        write_png(os.path.join(OUT, "dial%d.png" % (frame + 1)), 56, 56, dial(frame, frames, BLUE))
        write_png(os.path.join(OUT, "dialhover%d.png" % (frame + 1)), 56, 56, dial(frame, frames, AMBER))
    side = 5
    for frame in range(side * side):
        write_png(os.path.join(OUT, "pad%d.png" % (frame + 1)), 120, 120, pad(frame, side))
    # The meter's bar, lit from the bottom: green, then amber above 60 %, red above 90 %.
    write_png(os.path.join(OUT, "meterbar.png"), 32, 280,
              lambda x, y: RED if y < 28 else AMBER if y < 112 else GREEN)
    write_png(os.path.join(OUT, "clip-on.png"), 32, 16, lambda x, y: RED)
    write_png(os.path.join(OUT, "clip-off.png"), 32, 16, lambda x, y: DARK_RED)
    return 0


if __name__ == "__main__":
    sys.exit(main())
