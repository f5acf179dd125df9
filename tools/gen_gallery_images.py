#!/usr/bin/env python3
"""Writes the gallery's drawn pictures under resources/images/gallery/: the key pictures of its
image keyboards (kbd/ for the keyboard, whose file names give each key's place; kbd8/ for the
eight-positions keyboard, a folder per key with a picture per position) and the cable pictures
of its pedal board (pedals/). Plain flat shapes, written with zlib alone; run it again after a
change and commit what it writes.

Usage: gen_gallery_images.py [source-root]
"""
import pathlib
import struct
import sys
import zlib

WHITE_UP, WHITE_DOWN = (0xE6, 0xE8, 0xEB, 255), (0x9F, 0xD3, 0xEE, 255)
BLACK_UP, BLACK_DOWN = (0x24, 0x27, 0x2C, 255), (0x3F, 0xA7, 0xD6, 255)
EDGE = (0x8A, 0x90, 0x99, 255)
CLEAR = (0, 0, 0, 0)
WHITE_W, WHITE_H, BLACK_W, BLACK_H = 36, 120, 22, 76
WHITE_CLASSES = (0, 2, 4, 5, 7, 9, 11)


def png(path, width, height, pixel):
    """Writes an RGBA picture whose pixel (x, y) is pixel(x, y)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def octave(first, count):
    """(note, is white, x) of the keys, white keys WHITE_W apart, black keys over the gaps."""
    keys, whites = [], 0
    for note in range(first, first + count):
        if note % 12 in WHITE_CLASSES:
            keys.append((note, True, whites * WHITE_W))
            whites += 1
        else:
            keys.append((note, False, whites * WHITE_W - BLACK_W // 2))
    return keys


def white_key(note, first, count, colour, top=0, bottom=WHITE_H):
    """A white key's picture between rows top and bottom, clear where its black neighbours lie."""
    left = note > first and (note - 1) % 12 not in WHITE_CLASSES
    right = note < first + count - 1 and (note + 1) % 12 not in WHITE_CLASSES
    half = BLACK_W // 2

    def pixel(x, y):
        if y < top or y >= bottom:
            return CLEAR
        if y < BLACK_H and ((left and x < half) or (right and x >= WHITE_W - half)):
            return CLEAR
        return EDGE if x == 0 or x == WHITE_W - 1 or y == WHITE_H - 1 else colour

    return pixel


def black_key(colour, height=BLACK_H):
    """A black key's picture, height rows high: the keyboard scales every key to its own height,
    so its keys' pictures all have the white keys' height, clear below the black key."""

    def pixel(x, y):
        if y >= BLACK_H:
            return CLEAR
        return EDGE if x == 0 or x == BLACK_W - 1 or y == BLACK_H - 1 else colour

    return pixel


def keyboard(folder, first=48, count=12):
    for note, white, x in octave(first, count):
        width = WHITE_W if white else BLACK_W
        for state, (white_colour, black_colour) in (("up", (WHITE_UP, BLACK_UP)), ("down", (WHITE_DOWN, BLACK_DOWN))):
            colour = white_colour if white else black_colour
            pixel = white_key(note, first, count, colour) if white else black_key(colour)
            png(folder / f"key_{state}_{note}_bounds_{x}_{x + width}.png", width, WHITE_H, pixel)


def eight_positions_keyboard(folder, first=60, count=12):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "info.txt").write_text("Key pictures of the gallery's eight-positions keyboard.\n")
    for note, white, x in octave(first, count):
        # Position n (1 to 8) is pressed when n is even (its index n - 1 is odd); a pressed
        # lower neighbour darkens the released picture a little.
        for n in range(1, 9):
            pressed = (n - 1) % 2 == 1
            neighbour = (n - 1) >= 2
            if white:
                colour = WHITE_DOWN if pressed else ((0xD0, 0xD3, 0xD8, 255) if neighbour else WHITE_UP)
                png(folder / f"key_{note}" / f"upper_pos_{n}_x_{x}.png", WHITE_W, BLACK_H,
                    white_key(note, first, count, colour, 0, BLACK_H))
                png(folder / f"key_{note}" / f"lower_pos_{n}_x_{x}.png", WHITE_W, WHITE_H,
                    white_key(note, first, count, colour, BLACK_H, WHITE_H))
            else:
                colour = BLACK_DOWN if pressed else BLACK_UP
                png(folder / f"key_{note}" / f"pos_{n}_x_{x}.png", BLACK_W, BLACK_H, black_key(colour))


def pedal_cables(folder, slots=3):
    cable = (0x8A, 0x90, 0x99, 255)
    direct = (0xE0, 0xA0, 0x30, 255)

    def bar(colour):
        return lambda x, y: colour if 2 <= y <= 5 else CLEAR

    png(folder / "in1.png", 40, 8, bar(cable))
    for k in range(1, slots + 1):
        png(folder / f"out{k}.png", 60, 8, bar(cable))
        png(folder / f"direct{k}.png", 60, 8, bar(direct))
    for k in range(1, slots):
        png(folder / f"link{k}.png", 170 * k - 40, 8, bar(cable))
    png(folder / "nostomp.png", 120, 8, bar(cable))
    png(folder / "nostompdirect.png", 120, 8, bar(direct))


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[1]
    images = root / "resources" / "images" / "gallery"
    keyboard(images / "kbd")
    eight_positions_keyboard(images / "kbd8")
    pedal_cables(images / "pedals")


if __name__ == "__main__":
    main()
