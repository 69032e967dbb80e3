#!/usr/bin/python3
"""The layering of the program's folders, checked against CONTRIBUTING.md.

CONTRIBUTING.md holds the table of the folders, each with the folders it may
include; this check reads every C++ file of those folders and fails on
- an include of a folder that the file's folder may not include,
- an include of a Qt header (<QString>, <QtCore/...>) outside the folders
  that may use Qt: the front ends, the printout, the viewer hand-off and the
  profile; the rest of the core is plain C++,
- a folder of C++ sources at the top of the tree that the table does not name,
- two files that include each other, also through a third (a file and its
  header count as one: CompoundFile.cpp and CompoundFile.h),
- a cycle among the folders of the table itself,
- a string literal with Czech diacritics (a sentence for the user) in one of
  the lower folders, which report a kind and leave the words to the layers
  above; the system's own texts that SYSTEM_TEXTS names are the exception.

Usage: check_layering.py [ROOT]   (ROOT: the source tree, default: this checkout)
Exit status 0 when the layering holds, 1 with one line per fault otherwise.
"""
import os
import re
import sys

ROW = re.compile(r"^\|\s*`([a-z]+)/`\s*\|[^|]*\|([^|]*)\|\s*$")
FOLDER = re.compile(r"`([a-z]+)/`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([^"]+)"')
QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[^>]*)>")
QT_FOLDERS = {"app", "cli", "printout", "profile", "viewer"}
SOURCES = (".h", ".cpp")
# Folders of the tree that are not part of the program's layering.
OUTSIDE = {"tests", "bench", "docs", "examples"}
# The folders that hand up a kind (an enum, a path, an errno), never a sentence.
WORDLESS = ("records", "http", "compoundfile", "xls", "safereplace")
# The system's own texts that those folders keep as they stand: discovery's two
# messages, and the words the trip book holds in its column of the trip's kind.
SYSTEM_TEXTS = {
    "Nenalezeny žádné záznamy.",
    "Nalezené záznamy neobsahují data z GPS přijímače, překonrolujte nastaveni GPS v OS Android !",
    "služební",
    "soukromá",
}
CZECH = re.compile("[áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ]")
# Comments, character literals and string literals (ordinary and u8, no raw ones), in the order they start.
TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/|'(?:[^'\\\n]|\\.)*'|" r'"((?:[^"\\\n]|\\.)*)"', re.S)


def read_table(root):
    """{folder: set of folders it may include}, from CONTRIBUTING.md."""
    allowed = {}
    with open(os.path.join(root, "CONTRIBUTING.md"), encoding="utf-8") as f:
        for line in f:
            row = ROW.match(line)
            if row:
                allowed[row.group(1)] = set(FOLDER.findall(row.group(2)))
    return allowed


def program_folders(root):
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if (name.startswith(".") or name.startswith("build") or name in OUTSIDE
                or not os.path.isdir(path)):
            continue
        if any(f.endswith(SOURCES) for f in os.listdir(path)):
            yield name


def includes_of(path):
    """(line number, folder, rest) of each include of a folder of the program."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            found = INCLUDE.match(line)
            if found:
                yield number, found.group(1), found.group(2)


def qt_includes_of(path):
    """(line number, header) of each include of a Qt header."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            found = QT_INCLUDE.match(line)
            if found:
                yield number, found.group(1)


def find_cycle(graph):
    """One cycle of `graph` ({node: set of nodes}) as a list, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        trail.append(node)
        for after in sorted(graph.get(node, ())):
            if state.get(after) == "open":
                return trail[trail.index(after):] + [after]
            if after not in state:
                cycle = visit(after, trail)
                if cycle:
                    return cycle
        trail.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node, [])
            if cycle:
                return cycle
    return None


def czech_sentences(root, folders):
    """A fault per string literal with Czech diacritics in `folders`, outside SYSTEM_TEXTS."""
    faults = []
    for folder in folders:
        if not os.path.isdir(os.path.join(root, folder)):
            continue
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith(SOURCES):
                continue
            with open(os.path.join(root, folder, name), encoding="utf-8") as f:
                text = f.read()
            for token in TOKEN.finditer(text):
                literal = token.group(1)
                if literal is None or not CZECH.search(literal) or literal in SYSTEM_TEXTS:
                    continue
                number = text.count("\n", 0, token.start()) + 1
                faults.append('%s/%s:%d: a sentence for the user "%s": %s/ reports a kind, the layers above word it'
                              % (folder, name, number, literal, folder))
    return faults


def check(root):
    allowed = read_table(root)
    faults = []
    if not allowed:
        return ["CONTRIBUTING.md: no layering table found"]
    cycle = find_cycle(allowed)
    if cycle:
        faults.append("CONTRIBUTING.md: the folders include each other: " + " -> ".join(cycle))
    units = {}  # "xls/Sheet" -> the units it includes
    for folder in program_folders(root):
        if folder not in allowed:
            faults.append("%s/: a folder of sources that the layering table of CONTRIBUTING.md does not name"
                          % folder)
            continue
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith(SOURCES):
                continue
            unit = folder + "/" + os.path.splitext(name)[0]
            if folder not in QT_FOLDERS:
                for number, header in qt_includes_of(os.path.join(root, folder, name)):
                    faults.append("%s/%s:%d: includes <%s>, but only %s may use Qt"
                                  % (folder, name, number, header, ", ".join(f + "/" for f in sorted(QT_FOLDERS))))
            after = units.setdefault(unit, set())
            for number, target, rest in includes_of(os.path.join(root, folder, name)):
                if target != folder and target not in allowed[folder]:
                    faults.append("%s/%s:%d: includes %s/%s, but %s/ may not include %s/"
                                  % (folder, name, number, target, rest, folder, target))
                included = target + "/" + os.path.splitext(rest)[0]
                if included != unit:
                    after.add(included)
    cycle = find_cycle(units)
    if cycle:
        faults.append("files that include each other: " + " -> ".join(cycle))
    faults.extend(czech_sentences(root, WORDLESS))
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
