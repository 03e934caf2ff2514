#!/usr/bin/env python3
"""Doubles a small XPM picture for screens at twice the density.

Usage: xpm2x.py IN.xpm OUT.xpm

Each pixel becomes four with the Scale2x rule: a corner takes the colour of
the two neighbours that meet there when they agree and the other two do not,
otherwise the pixel's own colour. Straight edges stay exactly as drawn and
diagonals get a step of one fine pixel instead of two coarse ones, so the
picture stays sharp and nothing is blurred or invented.
"""

import re
import sys


def read_xpm(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)  # comments may quote words
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    width, height, colours, cpp = (int(v) for v in strings[0].split()[:4])
    table = strings[1:1 + colours]
    rows = strings[1 + colours:1 + colours + height]
    pixels = [[row[x * cpp:(x + 1) * cpp] for x in range(width)] for row in rows]
    return strings[0], table, pixels


def scale2x(pixels):
    height, width = len(pixels), len(pixels[0])
    at = lambda x, y: pixels[min(max(y, 0), height - 1)][min(max(x, 0), width - 1)]
    out = [[None] * (2 * width) for _ in range(2 * height)]
    for y in range(height):
        for x in range(width):
            p, up, left, right, down = at(x, y), at(x, y - 1), at(x - 1, y), at(x + 1, y), at(x, y + 1)
            out[2 * y][2 * x] = up if left == up and left != down and up != right else p
            out[2 * y][2 * x + 1] = right if up == right and up != left and right != down else p
            out[2 * y + 1][2 * x] = left if down == left and down != right and left != up else p
            out[2 * y + 1][2 * x + 1] = down if right == down and right != up and down != left else p
    return out


def main(source, target):
    with open(source, encoding="ascii") as f:
        header, table, pixels = read_xpm(f.read())
    doubled = scale2x(pixels)
    fields = header.split()
    fields[0], fields[1] = str(len(doubled[0])), str(len(doubled))
    lines = ['"%s",' % " ".join(fields)] + ['"%s",' % c for c in table]
    lines += ['"%s",' % "".join(row) for row in doubled]
    lines[-1] = lines[-1].rstrip(",")
    with open(target, "w", encoding="ascii") as f:
        f.write("/* XPM */\n/* doubled at build time from %s */\n" % source.rsplit("/", 1)[-1])
        f.write("static const char *picture[] = {\n%s\n};\n" % "\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
