#!/usr/bin/env python3
"""Holds the hack's settings page for the screen-saver daemon (tavrin.xml) against its option table.

usage: check_settings_page.py TAVRIN_XML OPTION_TABLE_PROGRAM

Every argument the page can put on the command line must name an option of the table, with a value
exactly when the option takes one; a number field's low and high must be the option's range and its
default must lie in it; a fixed value (arg-set) must lie in the range.

Then both ways, through the hack's own parser: the daemon's settings program leaves out every value
equal to the page's default, and an option left out is Tavrin.ini's. So a number field's default
must be the table's value for "as in Tavrin.ini", and every value of every field (its default
among them) must come out of the command line the daemon makes of it as that very value: a number
as itself (its default as "ini"), a choice of a list as its option's value ("-X" on, "-no-X" off;
the choice without an option, which must say it is Tavrin.ini's, as "ini"), a check box as on or
off, a file as its path. Prints one line per disagreement and exits 1 when there is any.
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def option_table(program):
    table = {}
    for line in subprocess.run([program], check=True, capture_output=True, text=True).stdout.splitlines():
        name, form, low, high, as_ini = line.split()
        table[name] = (None if form == "-" else form, int(low), int(high), None if as_ini == "-" else int(as_ini))
    return table


def parsed(program, args):
    """What the hack makes of ARGS: {setting: value}, or {"error": message}."""
    out = subprocess.run([program, "parse", *args], capture_output=True, text=True).stdout
    return dict(line.split("=", 1) for line in out.splitlines())


def switch_setting(word):
    """The setting a switch sets and to what: -X turns X on, -no-X turns it off."""
    name = word.lstrip("-")
    return (name[3:], "off") if name.startswith("no-") else (name, "on")


def widget_values(element, table):
    """Each value the field can hold, as (what, the daemon's arguments, setting, expected value)."""
    tag = element.tag
    if tag == "number":
        words = element.get("arg", "").split()
        name = words[0].lstrip("-")
        if name not in table:
            return
        low, high, default = int(element.get("low")), int(element.get("high")), int(element.get("default"))
        as_ini = table[name][3]
        for value in sorted({low, high, default, *(v for v in (0, 1, 10, 1000) if low <= v <= high)}):
            args = [] if value == default else [words[0], str(value)]
            yield str(value), args, name, "ini" if value == as_ini else str(value)
    elif tag == "select":
        options = [(o.get("_label", ""), o.get("arg-set", "").split()) for o in element.iter("option")]
        settings = {switch_setting(a[0])[0] if len(a) == 1 else a[0].lstrip("-") for _, a in options if a}
        if len(settings) != 1:
            return
        (setting,) = settings
        for label, args in options:
            if not args:
                yield f"'{label}'", [], setting, "ini" if "Tavrin.ini" in label else f"shown as '{label}'"
            elif len(args) == 1:
                yield f"'{label}'", args, setting, switch_setting(args[0])[1]
            else:
                yield f"'{label}'", args, setting, args[1]
    elif tag == "boolean":
        words = (element.get("arg-set") or element.get("arg-unset") or "").split()
        if not words:
            return
        setting = switch_setting(words[0])[0]
        for state, attribute, expected in (("checked", "arg-set", "on"), ("unchecked", "arg-unset", "off")):
            yield state, element.get(attribute, "").split(), setting, expected
    elif tag == "file":
        words = element.get("arg", "").split()
        name = words[0].lstrip("-")
        yield "no file", [], name, "ini"
        yield "a file", [words[0], "/tmp/a b.fs1"], name, "/tmp/a b.fs1"


def check_both_ways(page, table, program):
    problems = []
    for element in ElementTree.parse(page).getroot().iter():
        where = f"<{element.tag} id=\"{element.get('id', '')}\">"
        if element.tag == "number":
            name = element.get("arg", "-").split()[0].lstrip("-")
            if name in table and str(table[name][3]) != element.get("default"):
                as_ini = table[name][3]
                problems.append(f"{where}: default {element.get('default')} is left out by the daemon and then "
                                f"Tavrin.ini's value counts, but -{name}'s value for that is "
                                f"{'none' if as_ini is None else as_ini}")
        for what, args, setting, expected in widget_values(element, table):
            got = parsed(program, args)
            if "error" in got:
                problems.append(f"{where}: {what} gives {' '.join(args)}, which the hack refuses: {got['error']}")
            elif got.get(setting) != expected:
                problems.append(f"{where}: {what} gives the hack {' '.join(args) or 'no option'}, "
                                f"which it takes as {setting} {got.get(setting, '(no such setting)')}, not {expected}")
    return problems


def check(page, table):
    problems = []

    def option_of(words, where):
        name = words[0].lstrip("-")
        if not words[0].startswith("-") or name not in table:
            problems.append(f"{where}: {words[0]} is not an option of the hack")
            return None
        return name, table[name]

    def check_value(where, name, entry, value):
        form, low, high, _ = entry
        if form is None:
            problems.append(f"{where}: -{name} takes no value")
        elif low <= high and value != "%" and not low <= int(value) <= high:
            problems.append(f"{where}: {value} lies outside -{name}'s range {low}..{high}")

    for element in ElementTree.parse(page).getroot().iter():
        where = f"<{element.tag} id=\"{element.get('id', '')}\">"
        for attribute in ("arg", "arg-set"):
            text = element.get(attribute)
            if text is None or element.tag == "command":
                continue
            words = text.split()
            found = option_of(words, where)
            if found is None:
                continue
            name, entry = found
            if len(words) == 1:
                if entry[0] is not None:
                    problems.append(f"{where}: -{name} needs a value")
            else:
                check_value(where, name, entry, words[1])
        if element.tag == "number":
            found = option_of(element.get("arg", "").split() or ["(no arg)"], where)
            if found is None:
                continue
            name, (form, low, high, _) = found
            if (int(element.get("low")), int(element.get("high"))) != (low, high):
                problems.append(f"{where}: low..high {element.get('low')}..{element.get('high')}, "
                                f"but -{name} takes {low}..{high}")
            if not low <= int(element.get("default")) <= high:
                problems.append(f"{where}: default {element.get('default')} lies outside {low}..{high}")
    return problems


def main():
    page, program = sys.argv[1], sys.argv[2]
    table = option_table(program)
    problems = check(page, table) + check_both_ways(page, table, program)
    for problem in problems:
        print(f"{page}: {problem}")
    if not problems:
        print(f"{page} agrees with the option table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
