#!/usr/bin/python3
"""Every C++ file of the tree as clang-format 14 leaves it (.clang-format).

Usage: check_format.py [ROOT]   (ROOT: the source tree, default: this checkout)
Exit status 0 when no file would change, 1 naming each file that would.
"""
import os
import subprocess
import sys

SOURCES = (".h", ".cpp")
CLANG_FORMAT = os.environ.get("CLANG_FORMAT", "clang-format")


def sources(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if not s.startswith(".") and not s.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield os.path.join(folder, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    version = subprocess.run([CLANG_FORMAT, "--version"], capture_output=True, text=True).stdout
    if "version 14." not in version:
        print("the house style is that of clang-format 14, not %s" % (version.strip() or CLANG_FORMAT),
              file=sys.stderr)
        return 1
    # One run for all files; each place it would change is a line of its own
    # ("FILE:LINE:COLUMN: error: code should be clang-formatted").
    paths = list(sources(root))
    run = subprocess.run([CLANG_FORMAT, "--dry-run", "--Werror", *paths], capture_output=True, text=True)
    changed = sorted({os.path.relpath(line.split(":")[0], root)
                      for line in run.stderr.splitlines() if "clang-formatted" in line})
    if run.returncode != 0 and not changed:
        print(run.stderr.strip() or "%s failed" % CLANG_FORMAT, file=sys.stderr)
        return 1
    for path in changed:
        print("%s: clang-format would change it (git clang-format, or clang-format -i)" % path, file=sys.stderr)
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
