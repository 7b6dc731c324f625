#!/usr/bin/env python3
"""Writes the wait dialog's animated picture: 32 x 32, a 16-colour global colour table,
12 frames at (0, 0), each shown for 10 hundredths of a second, disposal 0.
Twelve dots on a ring; the bright one moves on by one dot per frame."""
import math
import struct
import sys

SIZE = 32
FRAMES = 12


def lzw_uncompressed(pixels, min_code_size):
    # Every code is a plain pixel; a clear code before the table would widen the codes keeps
    # the code width fixed, which every decoder reads.
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    room = (1 << width) - (end + 1) - 1
    codes = [clear]
    run = 0
    for p in pixels:
        if run == room:
            codes.append(clear)
            run = 0
        codes.append(p)
        run += 1
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def palette():
    # 0 white background, 1..12 greys from light to dark, the rest white.
    colours = [(255, 255, 255)]
    for i in range(12):
        v = 230 - i * 18
        colours.append((v, v, min(255, v + 20)))
    while len(colours) < 16:
        colours.append((255, 255, 255))
    return b"".join(bytes(c) for c in colours)


def frame_pixels(n):
    pixels = [0] * (SIZE * SIZE)
    for dot in range(12):
        angle = 2 * math.pi * dot / 12
        cx = 15.5 + 11 * math.sin(angle)
        cy = 15.5 - 11 * math.cos(angle)
        shade = 1 + (dot - n) % 12  # the dot of frame n is the darkest
        shade = 13 - shade
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 6.5:
                    pixels[y * SIZE + x] = shade
    return pixels


def main(path):
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x30 | 0x03, 0, 0)
    out += palette()
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for n in range(FRAMES):
        out += b"\x21\xF9\x04" + struct.pack("<BHB", 0x00, 10, 0) + b"\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        out.append(4)
        out += lzw_uncompressed(frame_pixels(n), 4)
    out.append(0x3B)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
