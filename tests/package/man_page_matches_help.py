#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The manual page the build made says what --help says: man shows it without a warning, every
option and exit status of the help is on the page man shows, its keys and environment variables
are the help's, no more and in the same order; the page's version is the program's, and the help
fits in 80 columns. The tool that made the page refuses a template without a place for a section.

    man_page_matches_help.py INTRO MANPAGE OPTION_DOCS TEMPLATE
"""
import os
import re
import subprocess
import sys
import tempfile

intro, page_path, option_docs, template_path = sys.argv[1:5]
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



def help_entries(section):
    """The names at the start of each entry: two columns in, before the text or alone."""
    return re.findall(r"^  (\S.*?)(?:\s{2,}.*)?$", section, re.M)


def page_entries(section):
    """{subsection: the tags of its paragraphs}, with "" for those before any subsection."""
    groups = {"": []}
    current, paragraph_starts = groups[""], True
    for line in section.splitlines():
        if re.match(r"^ {3}\S", line):
            current = groups.setdefault(line.strip(), [])
        elif paragraph_starts and (match := re.match(r"^ {7}(\S.*?)(?:\s{2,}.*)?$", line)):
            current.append(match.group(1))
        paragraph_starts = not line.strip() or line.startswith("   ") and line[3] != " "
    return {title: tags for title, tags in groups.items() if tags or title}


def words(text):
    return " ".join(text.split())


# Keys: each "Keys in ..." list of the help is the page's subsection "In ...", and what the help
# says below the lists (what else stops a run) is a paragraph of its own on the page.
keys_page = page_section("KEYS")
help_keys, notes = {}, []
block = re.search(r"^Keys in .*?(?=\n\n|\Z)", help_text, re.M | re.S)
for line in block.group(0).splitlines() if block else []:
    if heading := re.match(r"^Keys i(n .*):$", line):
        entries = help_keys.setdefault("I" + heading.group(1), [])
    elif entry := re.match(r"^  (\S.*?)(?:\s{2,}.*)?$", line):
        entries.append(entry.group(1))
    elif not line.startswith(" "):
        notes.append(line)
for note in notes:
    paragraphs = re.split(r"\n\s*\n", keys_page)
    kept = [p for p in paragraphs if words(p) != words(note)]
    if len(kept) == len(paragraphs):
        problems.append(f"the page's KEYS lack the paragraph: {note}")
    keys_page = "\n\n".join(kept)
if not help_keys:
    problems.append("--help lists no keys")
page_keys = page_entries(keys_page)
if page_keys != help_keys:
    problems.append(f"the page's KEYS are {page_keys}, --help's {help_keys}")

statuses = re.findall(r"^  (\S+)  ", help_section("Exit status:"), re.M)
if not statuses:
    problems.append("--help lists no exit status")
exit_page = page_section("EXIT STATUS")
for status in statuses:
    if not re.search(r"^\s+" + re.escape(status) + r"\s", exit_page, re.M):
        problems.append(f"the page's EXIT STATUS lacks {status}")

# Environment: the same entries in the same order, and every variable the help's texts name is
# named on the page too.
help_variables = help_entries(help_section("Environment:"))
if not help_variables:
    problems.append("--help lists no environment variable")
environment_page = page_section("ENVIRONMENT")
page_variables = page_entries(environment_page)
if page_variables != {"": help_variables}:
    problems.append(f"the page's ENVIRONMENT is {page_variables}, --help's {help_variables}")
for variable in sorted(set(re.findall(r"\b[A-Z][A-Z_]{2,}\b", help_section("Environment:")))):
    if not has(environment_page, variable):
        problems.append(f"the page's ENVIRONMENT lacks {variable}")

# A template that lost a section's place is refused, not made into a page without it.
template = open(template_path, encoding="utf-8").read()
with tempfile.TemporaryDirectory() as scratch:
    for token in ("@OPTIONS@", "@KEYS@", "@EXIT_STATUS@", "@ENVIRONMENT@"):
        lacking = os.path.join(scratch, "lacking.6.in")
        with open(lacking, "w", encoding="utf-8") as out:
            out.write(template.replace(token + "\n", ""))
        made = subprocess.run([option_docs, "man", lacking, os.path.join(scratch, "page.6")],
                              capture_output=True, text=True)
        if made.returncode == 0 or token not in made.stderr or os.path.exists(
                os.path.join(scratch, "page.6")):
            problems.append(f"option_docs made a page from a template without {token}")

title = re.search(r'^\.TH .*$', page, re.M)
if not title or version not in title.group(0).replace('"', ""):
    problems.append(f"the page's .TH line does not name {version}")

for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
