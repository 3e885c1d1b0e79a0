#!/usr/bin/python3
"""Writes a C++ source holding a file's bytes as zarnith::res::SYMBOL and SYMBOLSize.

usage: embed.py INPUT OUTPUT SYMBOL
"""

import os
import sys


def main():
    source, target, symbol = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    rows = []
    for i in range(0, len(data), 32):
        rows.append(",".join("0x%02x" % b for b in data[i:i + 32]) + ",")
    text = (
        "#include <cstddef>\n"
        "namespace zarnith::res {\n"
        "extern const unsigned char %s[] = {\n%s\n0x00};\n"  # one spare byte: never empty
        "extern const std::size_t %sSize = %d;\n"
        "}\n" % (symbol, "\n".join(rows), symbol, len(data))
    )
    tmp = target + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, target)


if __name__ == "__main__":
    main()
