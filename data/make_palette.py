#!/usr/bin/env python3
"""Writes the palette of the shipped parameter file into data/tavrin_fs1.json.

    python3 data/make_palette.py            rewrites "PaletteCount" and "Palette" in place
    python3 data/make_palette.py --check    exits 1 when the JSON's palette differs from this script's
    python3 data/make_palette.py --out F    writes the JSON with the new palette to F instead

Every other field of the JSON is edited by hand; this script only owns the palette. See
data/README.md for why the palette has the size it has and how its colours are laid out.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
JSON_PATH = os.path.join(HERE, "tavrin_fs1.json")

# Size: see data/README.md (bound on the largest value any scene produces, with margin).
PALETTE_COUNT = 65536

# One colour wave every PERIOD entries. The scenes multiply escape counts by 5, 8 or 12, so a
# wave spans 20 to 50 iterations: wide enough to read as smooth colour, short enough that even
# the shallow scenes show several colours.
PERIOD = 128

# The waves pass through these themes in turn, one theme every THEME_SPAN entries, blending from
# one into the next; colour cycling walks through them over the show. Each theme is a closed loop
# of colours (the loop returns to its first colour, a dark one, so that the image's interior,
# entry 0, and the far outside stay dark and calm).
THEME_SPAN = 512
THEMES = [
    # deep sea: navy, blue, teal, pale aqua, sand, amber, rust
    ["#020612", "#0b2a5b", "#0d6e8a", "#41b3a3", "#c8e6c9", "#f2d492", "#e08e2d", "#8c2f1b"],
    # ember: black-violet, plum, crimson, orange, gold, cream, ochre
    ["#08020f", "#3a0f4f", "#8e1b4d", "#d8452b", "#f59e2e", "#fbe7a1", "#c9822b", "#5a2412"],
    # aurora: night, indigo, violet, magenta, rose, mint, teal
    ["#03040d", "#1b1a5e", "#5a2d9c", "#b23a9b", "#f07c9b", "#b8f0c8", "#36a58f", "#0f4c5c"],
    # glacier: ink, steel blue, sky, white, lilac, slate
    ["#04070c", "#16324f", "#2f6fa3", "#7fc4e8", "#f4f9fb", "#c6b3e6", "#6f5ba7", "#262450"],
]


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(c):
    c = min(max(c, 0.0), 1.0)
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def hex_to_oklab(h):
    r, g, b = (srgb_to_linear(int(h[i:i + 2], 16) / 255) for i in (1, 3, 5))
    l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l, m, s = (math.copysign(abs(x) ** (1 / 3), x) for x in (l, m, s))
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def oklab_to_rgb8(lab):
    L, a, b = lab
    l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3
    m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3
    s = (L - 0.0894841775 * a - 1.2914855480 * b) ** 3
    r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s
    g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s
    bl = -0.0041960863 * l - 0.7034186953 * m + 1.7076147010 * s
    return tuple(int(round(linear_to_srgb(x) * 255)) for x in (r, g, bl))


def loop_point(stops, t):
    """Point at t (0..1) on the closed Catmull-Rom loop through the stops (in OKLab)."""
    n = len(stops)
    x = (t % 1.0) * n
    i = int(x)
    f = x - i
    p0, p1, p2, p3 = (stops[(i + k) % n] for k in (-1, 0, 1, 2))
    f2, f3 = f * f, f * f * f
    return tuple(0.5 * (2 * b + (-a + c) * f + (2 * a - 5 * b + 4 * c - d) * f2 + (-a + 3 * b - 3 * c + d) * f3)
                 for a, b, c, d in zip(p0, p1, p2, p3))


def palette():
    themes = [[hex_to_oklab(h) for h in theme] for theme in THEMES]
    out = []
    for k in range(PALETTE_COUNT):
        wave = (k % PERIOD) / PERIOD
        # Which themes this entry blends: a smooth step from one to the next over the last
        # quarter of each theme's span, so most of a span shows its theme pure.
        pos = k / THEME_SPAN
        first = int(pos) % len(themes)
        second = (first + 1) % len(themes)
        frac = pos - int(pos)
        w = min(max((frac - 0.75) / 0.25, 0.0), 1.0)
        w = w * w * (3 - 2 * w)
        a = loop_point(themes[first], wave)
        b = loop_point(themes[second], wave)
        out.append(oklab_to_rgb8(tuple((1 - w) * x + w * y for x, y in zip(a, b))))
    return ["#%02x%02x%02x" % rgb for rgb in out]


def dump(doc):
    """The JSON in the layout tavrin-params writes: one field a line, eight colours a line."""
    lines = ["{"]
    keys = list(doc)
    for n, key in enumerate(keys):
        value = doc[key]
        if key == "Palette":
            rows = [", ".join(json.dumps(c) for c in value[i:i + 8]) for i in range(0, len(value), 8)]
            text = "[\n    " + ",\n    ".join(rows) + "\n  ]" if rows else "[]"
        elif isinstance(value, list) and value:
            text = "[\n    " + ",\n    ".join(json.dumps(v) for v in value) + "\n  ]"
        else:
            text = json.dumps(value)
        lines.append("  %s: %s%s" % (json.dumps(key), text, "," if n + 1 < len(keys) else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    with open(JSON_PATH, encoding="utf-8") as f:
        doc = json.load(f)
    colours = palette()
    if "--check" in sys.argv[1:]:
        same = doc.get("Palette") == colours and doc.get("PaletteCount") == len(colours)
        print("palette up to date" if same else "palette differs from data/make_palette.py")
        return 0 if same else 1
    doc["PaletteCount"] = len(colours)
    doc["Palette"] = colours
    out = sys.argv[sys.argv.index("--out") + 1] if "--out" in sys.argv[1:-1] else JSON_PATH
    with open(out, "w", encoding="utf-8") as f:
        f.write(dump(doc))
    return 0


if __name__ == "__main__":
    sys.exit(main())
