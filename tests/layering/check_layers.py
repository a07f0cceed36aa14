#!/usr/bin/env python3
"""Checks the core's one-way layers against what the build links.

Usage: check_layers.py SOURCE_ROOT LAYERS_FILE

LAYERS_FILE (written by cmake/CoreLayers.cmake) has one line per core folder:
    folder: allowed-folder allowed-folder ...
listing every folder the folder's library links, directly or not. A file of a core folder may
include headers of its own folder and of those; an include of any other folder of the source
tree (another core folder, platform/, tools/, tests/ ...) or of an OS header is reported.
Exits 1 and prints one line per offending include.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
OS_HEADERS = re.compile(r'^(windows\.h|win[a-z0-9_]*\.h|mmsystem\.h|commdlg\.h|shellapi\.h|X11/|sys/|unistd\.h|pthread\.h)',
                        re.IGNORECASE)


def main(root, layers_file):
    root = pathlib.Path(root)
    allowed = {}
    for line in pathlib.Path(layers_file).read_text().splitlines():
        if ':' in line:
            folder, rest = line.split(':', 1)
            allowed[folder.strip()] = {folder.strip(), *rest.split()}
    top_folders = {p.name for p in root.iterdir() if p.is_dir() and not p.name.startswith('.')}
    problems = []
    for folder, may_use in sorted(allowed.items()):
        for path in sorted((root / folder).rglob('*')):
            if path.suffix not in ('.h', '.cpp'):
                continue
            for number, text in enumerate(path.read_text(errors='replace').splitlines(), 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                kind, header = m.groups()
                where = f'{path.relative_to(root).as_posix()}:{number}'
                if kind == '<':
                    if OS_HEADERS.match(header):
                        problems.append(f'{where} includes the OS header <{header}>')
                    continue
                first = header.split('/', 1)[0]
                if '/' in header and first in top_folders and first not in may_use:
                    problems.append(f'{where} includes {header}, but the {folder} layer does not link {first}')
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include(s) across the layers (the layers and what they link: {layers_file})')
        return 1
    print(f'{len(allowed)} core layers, every include follows their links')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
