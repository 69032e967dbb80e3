#!/usr/bin/python3
"""The man page jizdomat(1) checked against the program's own --help texts, so
that it cannot fall behind: every command, every sub-command and option each
one's --help names, and every file and profile value that `jizdomat --help`
lists under "Files:" must be in the page.

Usage: test_man_page.py PATH/TO/jizdomat PATH/TO/jizdomat.1
"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from jizdomat_test import main  # noqa: E402

JIZDOMAT = None
MAN_PAGE = None


def help_text(*command):
    run = subprocess.run([JIZDOMAT, *command, "--help"], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, (command, run.stderr)
    return run.stdout


def plain(roff):
    """The page's text without roff's escapes of hyphens and the like."""
    return roff.replace("\\-", "-").replace("\\&", "").replace("\\(co", "©")


def options(text):
    return sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text)) - {"--help"})


class ManPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(MAN_PAGE, encoding="utf-8") as f:
            cls.page = plain(f.read())
        cls.sections = dict(re.findall(r"^\.SH (\S+)\n(.*?)(?=^\.SH |\Z)", cls.page, re.M | re.S))

    def synopsis(self, command):
        """The page's synopsis lines of "jizdomat COMMAND", up to the next line break."""
        match = re.search(r"^\.B jizdomat %s\n(.*?)(?=^\.br|\Z)" % re.escape(command), self.sections["SYNOPSIS"],
                          re.M | re.S)
        self.assertIsNotNone(match, "the synopsis lacks 'jizdomat %s'" % command)
        return match.group(1)

    def commands(self):
        """Each command line as --help shows it: a command, or a command and one of its sub-commands."""
        listed = re.findall(r"^  ([a-z]+) ", help_text().split("Commands:", 1)[1].split("\n\n", 1)[0], re.M)
        self.assertIn("load", listed)
        for command in listed:
            text = help_text(command)
            subs = re.findall(r"^(?:Usage:)?\s+jizdomat %s ([a-z][a-z-]*)" % command, text, re.M)
            if subs:
                for sub in subs:
                    yield command + " " + sub, help_text(command, sub)
            else:
                yield command, text

    def test_every_command_and_option_of_the_help_is_in_the_page(self):
        for command, text in self.commands():
            with self.subTest(command=command):
                self.assertRegex(self.sections["COMMANDS"], r"(?m)^\.BR? %s\b" % re.escape(command.split()[0]))
                synopsis = self.synopsis(command)
                for option in options(text):
                    self.assertIn(option, synopsis, "jizdomat %s: %s is missing from the page" % (command, option))

    def test_every_file_and_profile_value_of_the_help_is_in_the_page(self):
        files = help_text().split("Files:", 1)[1]
        named = re.findall(r"~/[\w./-]+\w", files) + re.findall(r"\$XDG_\w+", files)
        named += [key for key in re.findall(r"\b[A-Z][a-z]+[A-Z]\w+\b", files) if key != "JizdomatMini"]
        self.assertIn("PlaceReuseMeters", named)
        for name in named:
            with self.subTest(name=name):
                self.assertIn(name, self.sections["FILES"])


if __name__ == "__main__":
    main(globals(), "JIZDOMAT", "MAN_PAGE")
