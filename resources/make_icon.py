#!/usr/bin/env python3
"""Draws Tavrin's icon: the Mandelbrot set whole, smooth-coloured, at 16, 32,
48 and 64 pixels, written as one .ico with 32-bit images. Run it again after changing the
picture and commit the result (tavrin.ico); the build only reads the file.

    python3 resources/make_icon.py resources/tavrin.ico
"""
import math
import struct
import sys

SIZES = (16, 32, 48, 64)
CENTRE = (-0.72, 0.0)
SPAN = 2.7
MAX_ITER = 200
SAMPLES = 4  # per axis, per pixel


def colour(mu):
    """A smooth blue-gold-red ramp over the continuous escape count."""
    t = math.log(mu + 1.0) * 0.55 + 0.55
    r = 0.5 + 0.5 * math.cos(6.2832 * (t + 0.00))
    g = 0.5 + 0.5 * math.cos(6.2832 * (t + 0.15))
    b = 0.5 + 0.5 * math.cos(6.2832 * (t + 0.35))
    return r, g, b


def sample(x, y):
    zr = zi = 0.0
    for n in range(MAX_ITER):
        zr2, zi2 = zr * zr, zi * zi
        if zr2 + zi2 > 256.0:
            mu = n + 1 - math.log(math.log(math.sqrt(zr2 + zi2))) / math.log(2.0)
            return colour(max(mu, 0.0))
        zi = 2.0 * zr * zi + y
        zr = zr2 - zi2 + x
    return (0.02, 0.0, 0.06)


def render(size):
    """Rows top-down of (b, g, r, a) bytes; the corners are rounded off with alpha."""
    rows = []
    radius = size * 0.22
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    fx = (px + (sx + 0.5) / SAMPLES) / size - 0.5
                    fy = (py + (sy + 0.5) / SAMPLES) / size - 0.5
                    c = sample(CENTRE[0] + fx * SPAN, CENTRE[1] - fy * SPAN)
                    for i in range(3):
                        acc[i] += c[i]
            r, g, b = (min(255, int(v / (SAMPLES * SAMPLES) * 255 + 0.5)) for v in acc)
            # Rounded corners: distance outside the inner square, anti-aliased.
            dx = max(radius - (px + 0.5), (px + 0.5) - (size - radius), 0.0)
            dy = max(radius - (py + 0.5), (py + 0.5) - (size - radius), 0.0)
            d = math.hypot(dx, dy) - radius
            alpha = int(max(0.0, min(1.0, 0.5 - d)) * 255 + 0.5)
            row.append((b, g, r, alpha))
        rows.append(row)
    return rows


def dib(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(v for px in row for v in px) for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def main(out):
    images = [dib(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tavrin.ico")
