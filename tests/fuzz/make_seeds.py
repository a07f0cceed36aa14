#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<name>/seed-*) from real files:
the shipped parameter file's source (data/tavrin_fs1.json, with its palette cut short so a run
stays quick), ini files as the settings dialog writes them, the command lines Windows passes, and
the palette files of the tool's tests.

    python3 tests/fuzz/make_seeds.py build/native/tools/tavrin-params

A target reads its choices (screen size, settings, when a key comes) from the end of its input,
one byte each here (see fuzz_input.h), so each seed is a real file followed by its choices, in
the reverse order of their taking. Inputs the fuzzers found live beside the seeds under other
names; this script only rewrites seed-* files.
"""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def choices(*pairs):
    """Bytes for (value, low) pairs in the order the target takes them."""
    return bytes(value - low for value, low in reversed(pairs))


# The order of choices of fuzz_show.h's TakeShowChoices: switch /s, NT, password accepted,
# CD watch active, music module present, pump of the input, kind of input.
def show_choices(switch_s=1, nt=1, password=1, cd=1, music=1, at_pump=150, kind=0):
    return [(switch_s, 0), (nt, 0), (password, 0), (cd, 0), (music, 0), (at_pump, 0), (kind, 0)]


def build_fs1(tool, params):
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp, "p.json")
        out = pathlib.Path(tmp, "p.fs1")
        src.write_text(json.dumps(params))
        subprocess.run([tool, "build", str(src), str(out)], check=True)
        return out.read_bytes()


def small(shipped, entries):
    p = copy.deepcopy(shipped)
    p["Palette"] = p["Palette"][:: len(p["Palette"]) // entries][:entries]
    p["PaletteCount"] = entries
    return p


def write(name, seeds):
    folder = HERE / "corpus" / name
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("seed-*"):
        old.unlink()
    for seed_name, data in seeds.items():
        (folder / ("seed-" + seed_name)).write_bytes(data)


def main():
    tool = sys.argv[1]
    shipped = json.loads((ROOT / "data" / "tavrin_fs1.json").read_text())

    files = {}
    files["palette16"] = small(shipped, 16)
    files["palette256"] = small(shipped, 256)
    heavy = small(shipped, 64)  # the measuring script's heavy scene: Newton for z^100000 + 1
    heavy.update({"FormulaId": 27, "P1Re": 100000, "XMin": -1.5, "XMax": 1.5, "YMin": -1.125, "YMax": 1.125})
    files["heavy"] = heavy
    lists = small(shipped, 2)  # the scenes' own extra filters, as a file can carry them
    swirl = {"FilterId": 14, "Enabled": -1, "P1": 1, "P2": 1, "P3": 1, "P4": 1, "P5": 1, "ParamCount": 1}
    times = {"FilterId": 4, "Enabled": -1, "P1": 8, "P2": 0, "P3": 1, "P4": 1, "P5": 1, "ParamCount": 1}
    lists.update({"OutsideFilterCount": 2, "OutsideFilters": [swirl, times], "InsideFilterCount": 1,
                  "InsideFilters": [times], "InterpolatePalette": 0, "CycleFromMinimum": 1, "BandHeight": 3})
    files["lists"] = lists
    fs1 = {name: build_fs1(tool, params) for name, params in files.items()}
    fs1["short"] = fs1["palette16"][:231 + 3 * 5]  # ends inside the palette

    # param_pipeline: width, height, scene, selection mode, depth, random depth, cycle interval,
    # music kind, mp3 or wav, then the show's choices.
    def pipeline(scene, mode=0, depth=20, random_depth=0, width=8, height=6, **show):
        return choices((width, 0), (height, 0), (scene, -1), (mode, -1), (depth, -2), (random_depth, 0),
                       (3, -2), (0, 0), (0, 0), *show_choices(**show))
    write("param_pipeline", {
        "own-scene-palette16": fs1["palette16"] + pipeline(-1),
        "scene5-shuffled": fs1["palette256"] + pipeline(5, mode=2, random_depth=1),
        "heavy-own-scene": fs1["heavy"] + pipeline(14, depth=5, width=5, height=4),
        "filter-lists": fs1["lists"] + pipeline(-1, mode=1, height=7),
        "short-file": fs1["short"] + pipeline(3),
    })
    write("param_roundtrip", {
        "palette16": fs1["palette16"],
        "lists": fs1["lists"],
        "short": fs1["short"],
        "trailing": fs1["palette16"] + b"\x00tail",
    })

    def as_json(params, **changes):
        p = copy.deepcopy(params)
        p.update(changes)
        return json.dumps(p, indent=2).encode()
    write("params_json", {
        "palette16": as_json(files["palette16"]),
        "lists": as_json(files["lists"]),
        "file-size": as_json(files["palette16"], FileSize=240, Palette=files["palette16"]["Palette"][:3],
                             ReservedRecords=[]),
        "trailing": as_json(files["palette16"], Trailing="0102ff"),
        "not-finite": as_json(files["palette16"], XMin="0x7ff8000000000001", Bailout="0xfff0000000000000"),
    })

    # Key names in code page 932 bytes, as the dialog writes them.
    sel, mode = b"\x91\x49\x91\xf0", b"\x91\x49\x91\xf0\x95\xfb\x96\x40"
    depth, drnd = b"\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab", b"\x8e\xa9\x8c\xc8\x91\x8a\x8e\x97\x90\xab\x8b\xe6\x95\xaa"
    ivl, bkind = b"\xb2\xdd\xc0\xb0\xca\xde\xd9", b"BGM\x8b\xe6\x95\xaa"
    brep, bfile = b"BGM\xd8\xcb\xdf\xb0\xc4", b"BGM\xcc\xa7\xb2\xd9"

    def ini(*lines):
        return b"[Section]\r\n" + b"".join(line + b"\r\n" for line in lines)
    dialog = ini(brep + b"= 0", sel + b"= 5", mode + b"= 0", depth + b"= 40", drnd + b"= 0", ivl + b"= 500",
                 bkind + b"= 0", bfile + b"=")
    screen = choices((8, 1), (6, 1), *show_choices())
    write("ini_settings", {
        "dialog": dialog + screen,
        "shuffled-random-depth": ini(mode + b"=2", drnd + b"=1", ivl + b"=1000") + screen,
        "cd-music": ini(sel + b"=13", mode + b"=0", bkind + b"=1", brep + b"=3") + choices(
            (6, 1), (5, 1), *show_choices(kind=1)),
        "file-music": ini(bkind + b"=2", bfile + b"=C:\\Music\\song\x83\x5c.mp3") + screen,
        "odd-values": ini(sel + b"=3.9", mode + b"=abc", depth + b"=\"7\"", ivl + b"=40000", b"; note") + screen,
        "missing-section": b"[Other]\r\nx=1\r\n" + screen,
    })

    # palette_import: the palette test files as they are (a .gpl or a .map, then the format byte),
    # and the shipped palette's first 256 colours as either kind.
    palettes = {}
    for fixture in sorted((ROOT / "tests" / "params" / "fixtures").iterdir()):
        if fixture.suffix in (".gpl", ".map"):
            palettes[fixture.name] = fixture.read_bytes() + bytes([1 if fixture.suffix == ".map" else 0])
    shipped256 = [c.lstrip("#") for c in shipped["Palette"][:: len(shipped["Palette"]) // 256][:256]]
    rgb = [(int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)) for c in shipped256]
    palettes["shipped.gpl"] = ("GIMP Palette\nName: Tavrin\nColumns: 8\n#\n" + "".join(
        "%3d %3d %3d\tIndex %d\n" % (r, g, b, i) for i, (r, g, b) in enumerate(rgb))).encode() + b"\0"
    palettes["shipped.map"] = "".join("%d %d %d\n" % c for c in rgb).encode() + b"\1"
    write("palette_import", palettes)

    def command(text, shown=1, settings=1, nt=1, preview=1):
        return text + choices((shown, 0), (settings, 0), (nt, 0), (preview, 0))
    write("command_line", {
        "show": command(b"/s"),
        "show-upper": command(b"/S"),
        "show-dash": command(b"-s"),
        "empty": command(b""),
        "one-letter": command(b"s"),
        "preview": command(b"/p 1234"),
        "preview-colon": command(b"/p:1234"),
        "preview-none": command(b"/p"),
        "preview-big": command(b"/p 1e10"),
        "settings": command(b"/c:1234"),
        "password-9x": command(b"/a 12.5", nt=0),
        "already-open": command(b"/s", shown=0),
        "two-byte": command(b"\x83\x5cs"),
        # The Linux hack's command lines, arguments cut at NUL bytes.
        "hack-root": command(b"--root\x00-scene\x00-1\x00-depth\x00200\x00-cycle-frames\x0050"),
        "hack-window-id": command(b"-window-id\x000x2a00003\x00-random-depth\x00-params\x00/tmp/T.fs1\x00-display\x00:1"),
    })


if __name__ == "__main__":
    main()
