#!/usr/bin/env python3
"""Writes the pseudo-language catalog "qps" from the English catalog `msgen` makes of the template:
every message about 40 % longer, its letters accented and the whole in brackets, so that a text
that escaped the catalog, or does not fit its box, shows on screen.

Usage: msgen po/zarnith.pot | pseudo_po.py > qps.po
"""
import datetime
import math
import os
import re
import sys

ACCENTS = str.maketrans("aeiouycnAEIOUYCN", "áéíóúýçñÁÉÍÓÚÝÇÑ")
# Placeholders, percent signs and C escapes pass unchanged.
TOKEN = re.compile(r'(%\d+\$s|%%|\\.)')


def visible_length(text):
    return len(TOKEN.sub("x", text))


def accent(text):
    return "".join(part if TOKEN.fullmatch(part) else part.translate(ACCENTS) for part in TOKEN.split(text))


def pseudo(pieces):
    """pieces: the quoted parts of one msgstr, escaped as in the file."""
    whole = "".join(pieces)
    if not whole:
        return pieces
    # In spaced groups: one long word of padding would be wider than any word a language has, and
    # no line could wrap before it.
    tildes = max(1, math.ceil(visible_length(whole) * 0.4) - 2)
    padding = " ".join("~" * min(6, tildes - i) for i in range(0, tildes, 6))
    pieces = [accent(p) for p in pieces]
    pieces[0] = "[" + pieces[0]
    # A trailing newline stays last.
    if pieces[-1].endswith("\\n"):
        pieces[-1] = pieces[-1][:-2] + padding + "]\\n"
    else:
        pieces[-1] = pieces[-1] + padding + "]"
    return pieces


def revision_date():
    """The build's time: the commit's under SOURCE_DATE_EPOCH, otherwise now."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch and epoch.isdigit()
            else datetime.datetime.now(datetime.timezone.utc))
    return when.strftime("%Y-%m-%d %H:%M+0000")


def main():
    lines = sys.stdin.read().split("\n")
    out = []
    header = True
    i = 0
    while i < len(lines):
        line = lines[i]
        match = re.match(r'^(msgstr(?:\[\d+\])?) "(.*)"$', line)
        if not match:
            if line.startswith("msgid ") and line != 'msgid ""':
                header = False
            out.append(line)
            i += 1
            continue
        keyword, first = match.groups()
        pieces = [first]
        i += 1
        while i < len(lines) and lines[i].startswith('"'):
            pieces.append(lines[i][1:-1])
            i += 1
        if header:
            text = "".join(pieces)
            text = re.sub(r"Language: [^\\]*", "Language: qps", text)
            text = text.replace("charset=CHARSET", "charset=UTF-8")
            # msgfmt warns about the template's blank translator fields; only Plural-Forms reaches the program.
            text = re.sub(r"PO-Revision-Date: [^\\]*", "PO-Revision-Date: " + revision_date(), text)
            text = re.sub(r"Last-Translator: [^\\]*", "Last-Translator: tools/pseudo_po.py", text)
            text = re.sub(r"Language-Team: [^\\]*", "Language-Team: ZARNITH Installer developers", text)
            if "Plural-Forms:" in text:
                text = re.sub(r"Plural-Forms: [^\\]*", "Plural-Forms: nplurals=2; plural=(n != 1);", text)
            else:
                text += "Plural-Forms: nplurals=2; plural=(n != 1);\\n"
            out.append(f'{keyword} "{text}"')
            continue
        pieces = pseudo(pieces)
        out.append(f'{keyword} "{pieces[0]}"')
        out.extend(f'"{p}"' for p in pieces[1:])
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
