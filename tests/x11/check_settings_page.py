#!/usr/bin/env python3
"""Holds the hack's settings page for the screen-saver daemon (tavrin.xml) against its option table.

usage: check_settings_page.py TAVRIN_XML OPTION_TABLE_PROGRAM

Every argument the page can put on the command line must name an option of the table, with a value
exactly when the option takes one; a number field's low and high must be the option's range and its
default must lie in it; a fixed value (arg-set) must lie in the range. Prints one line per
disagreement and exits 1 when there is any.
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def option_table(program):
    table = {}
    for line in subprocess.run([program], check=True, capture_output=True, text=True).stdout.splitlines():
        name, form, low, high = line.split()
        table[name] = (None if form == "-" else form, int(low), int(high))
    return table


def check(page, table):
    problems = []

    def option_of(words, where):
        name = words[0].lstrip("-")
        if not words[0].startswith("-") or name not in table:
            problems.append(f"{where}: {words[0]} is not an option of the hack")
            return None
        return name, table[name]

    def check_value(where, name, entry, value):
        form, low, high = entry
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
            name, (form, low, high) = found
            if (int(element.get("low")), int(element.get("high"))) != (low, high):
                problems.append(f"{where}: low..high {element.get('low')}..{element.get('high')}, "
                                f"but -{name} takes {low}..{high}")
            if not low <= int(element.get("default")) <= high:
                problems.append(f"{where}: default {element.get('default')} lies outside {low}..{high}")
    return problems


def main():
    page, program = sys.argv[1], sys.argv[2]
    problems = check(page, option_table(program))
    for problem in problems:
        print(f"{page}: {problem}")
    if not problems:
        print(f"{page} agrees with the option table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
