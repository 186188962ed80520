#!/usr/bin/env python3
"""Lists the string ids that a design document mentions, so the language
modules can be checked for completeness.

    list_string_ids.py DOCUMENT.md [--mui resources/lang/Daymire.exe.0409.mui]

Prints one line per id: the id, the document lines that name it and a short
piece of context. With --mui, prints only the ids missing from that module
(and exits 1 when any are missing).

The document names string ids in running text ("string 18000", "strings 6001
to 6004", "label 407", "caption 437", "titled by string 462") and in tables
whose columns hold string ids ("Name", "Group", "Label", "Title", "String",
"Name id", "value: id" choice lists). The rules below follow those forms; the
result is reviewed by hand, so a rule may over-collect a little.
"""
import re
import sys

NUM = r"\d{3,5}"
LIST = rf"{NUM}(?:\s*(?:,|and|or|to|,\s*and)\s*{NUM})*"
KEYWORDS = (r"(?:string ids?|strings?|labels?|labelled(?: with)?|captions?|caption id|"
            r"title(?:d)?(?: by)?(?: string)?|text ids?|texts?|messages?(?: string)?|questions?|heading|group string|"
            r"by number \((?:\d{3} is an icon; )?)")
KEYWORD_RE = re.compile(rf"\b{KEYWORDS}\s*\(?\s*({LIST})", re.IGNORECASE)
RANGE_RE = re.compile(rf"({NUM})\s*to\s*({NUM})")
COMMAND_LABEL_RE = re.compile(r"\b1[0-4]\d{3}\s*\((\d{3,5})\b")
PAIR_RE = re.compile(r"\b\d{1,3}:\s*(\d{3,5})\b")
STRING_COLUMNS = re.compile(
    r"^(name|name id|short name id|group|label|label shown|title|string|"
    r"items \(command: string\)|choices|caption id)$", re.IGNORECASE)


def expand(text):
    ids = set()
    for a, b in RANGE_RE.findall(text):
        a, b = int(a), int(b)
        if 0 < b - a <= 200:
            ids.update(range(a, b + 1))
    ids.update(int(n) for n in re.findall(NUM, text))
    return ids


# Numbers that the rules catch but that are counts, widths, command ids or
# window messages.
NOT_STRING_IDS = {120, 128, 131, 260, 1020, 1440, 15202,
                  2024, 2025, 2026, 3024, 4024, 4025, 4026, 5026, 7024}


def plausible(i):
    return 100 <= i <= 30000 and i not in (9999, 9998) and i not in NOT_STRING_IDS


def collect(lines):
    found = {}

    def add(i, lineno, context):
        if plausible(i):
            found.setdefault(i, []).append((lineno, context.strip()[:110]))

    header = None
    for lineno, line in enumerate(lines, 1):
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if header is None:
                header = cells
                continue
            if set("".join(cells)) <= set("-: "):
                continue
            for name, cell in zip(header, cells):
                if STRING_COLUMNS.match(name.strip("` ")):
                    if name.lower() in ("choices", "items (command: string)"):
                        for m in PAIR_RE.findall(cell):
                            add(int(m), lineno, line)
                    elif name.lower() == "title" and header[0].lower() == "page":
                        continue
                    else:
                        for i in expand(cell):
                            add(i, lineno, line)
                if name.lower().startswith("page (class, title string"):
                    m = re.search(r",\s*(\d{3,5}),\s*\d+\)", cell)
                    if m:
                        add(int(m.group(1)), lineno, line)
        else:
            header = None
        for m in KEYWORD_RE.finditer(line):
            for i in expand(m.group(1)):
                add(i, lineno, line[max(0, m.start() - 40):m.end() + 40])
        for m in COMMAND_LABEL_RE.finditer(line):
            add(int(m.group(1)), lineno, line[max(0, m.start() - 20):m.end() + 40])
        if re.search(r"choice|labelled|label", line, re.IGNORECASE) and not line.startswith("|"):
            for m in PAIR_RE.finditer(line):
                add(int(m.group(1)), lineno, line[max(0, m.start() - 40):m.end() + 40])
    return found


def read_mui_ids(path):
    ids = set()
    with open(path, encoding="utf-8") as f:
        for raw in f:
            if raw.startswith("#") or "\t" not in raw:
                continue
            key = raw.split("\t", 1)[0]
            if key.isdigit():
                ids.add(int(key))
    return ids


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    found = collect(lines)
    if "--mui" in argv:
        have = read_mui_ids(argv[argv.index("--mui") + 1])
        missing = sorted(set(found) - have)
        for i in missing:
            where = found[i]
            print(f"{i}\t{','.join(str(n) for n, _ in where[:5])}\t{where[0][1]}")
        print(f"# {len(found)} ids named, {len(missing)} missing", file=sys.stderr)
        return 1 if missing else 0
    for i in sorted(found):
        where = found[i]
        print(f"{i}\t{','.join(str(n) for n, _ in where[:5])}\t{where[0][1]}")
    print(f"# {len(found)} ids", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
