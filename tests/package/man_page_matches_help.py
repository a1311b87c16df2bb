#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The manual page the build made says what --help says: man shows it without a warning, and
every option, key, exit status and environment variable of the help is on the page man shows;
the page's version is the program's, and the help fits in 80 columns.

    man_page_matches_help.py INTRO MANPAGE
"""
import os
import re
import subprocess
import sys

intro, page_path = sys.argv[1], sys.argv[2]
run = lambda *arguments: subprocess.run([intro, *arguments], capture_output=True, text=True,
                                        check=True).stdout
help_text = run("--help")
version = run("--version").splitlines()[0]
page = open(page_path, encoding="utf-8").read()
problems = []

# The page as man shows it, as plain text.
shown = subprocess.run(["man", "--warnings", "-l", page_path], capture_output=True, text=True,
                       env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": "",
                            "LC_ALL": "C.UTF-8"})
if shown.returncode != 0 or shown.stderr:
    problems.append(f"man -l {page_path}: status {shown.returncode}: {shown.stderr.strip()}")
# No overstrikes, and a word broken at the end of a line (U+2010) made whole again.
plain = re.sub(r".\x08", "", shown.stdout)
plain = re.sub(r"\u2010\n\s*", "", plain)


def page_section(title):
    match = re.search(r"^" + re.escape(title) + r"\n(.*?)(?=^\S|\Z)", plain, re.M | re.S)
    return match.group(1) if match else ""


def help_section(title):
    match = re.search(r"^" + re.escape(title) + r"\n(.*?)(?=\n\n|\Z)", help_text, re.M | re.S)
    return match.group(1) if match else ""


def has(text, word):
    return re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])", text) is not None


for number, line in enumerate(help_text.splitlines(), 1):
    if len(line) > 80:
        problems.append(f"--help line {number} is {len(line)} columns wide: {line}")

# Options: the words that start a line of the help with one or two dashes.
options = set()
for line in help_text.splitlines():
    match = re.match(r"^\s{2,6}((?:-\w, )?--[\w-]+)", line)
    if match:
        options.update(match.group(1).split(", "))
if len(options) < 10:
    problems.append(f"--help lists only {sorted(options)}")
options_page = page_section("OPTIONS")
for option in sorted(options):
    if not has(options_page, option):
        problems.append(f"the page's OPTIONS lack {option}")

# Keys: the names before the description in each "Keys in ..." list.
keys_page = page_section("KEYS")
for title in re.findall(r"^Keys in [^\n]*:$", help_text, re.M):
    for line in help_section(title).splitlines():
        match = re.match(r"^  (\S.*?)\s{2,}", line)
        if not match:
            continue
        for key in match.group(1).split(", "):
            if key not in keys_page:
                problems.append(f"the page's KEYS lack {key}")

statuses = re.findall(r"^  (\S+)  ", help_section("Exit status:"), re.M)
if not statuses:
    problems.append("--help lists no exit status")
exit_page = page_section("EXIT STATUS")
for status in statuses:
    if not re.search(r"^\s+" + re.escape(status) + r"\s", exit_page, re.M):
        problems.append(f"the page's EXIT STATUS lacks {status}")

variables = set(re.findall(r"\b[A-Z][A-Z_]{2,}\b", help_section("Environment:")))
if not variables:
    problems.append("--help lists no environment variable")
environment_page = page_section("ENVIRONMENT")
for variable in sorted(variables):
    if not has(environment_page, variable):
        problems.append(f"the page's ENVIRONMENT lacks {variable}")

title = re.search(r'^\.TH .*$', page, re.M)
if not title or version not in title.group(0).replace('"', ""):
    problems.append(f"the page's .TH line does not name {version}")

for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
