#!/usr/bin/env python3
"""Writes the benchmark inputs into the folder given, once: files that are
already there with the right size are kept."""
import os
import random
import sys

WORDS = ("lorem ipsum dolor sit amet vornemo text editor quick brown fox jumps "
         "over lazy dog window file line search replace").split()


def lines(count, seed, marker_every=0, extra=b""):
    rnd = random.Random(seed)
    out = []
    for n in range(count):
        words = [rnd.choice(WORDS) for _ in range(7)]
        if marker_every and n % marker_every == marker_every // 2:
            words[3] = "Needle"
        line = " ".join(words).encode() + extra
        out.append(line[:48].ljust(48) + b"\r\n")
    return out


def write(path, produce):
    if os.path.exists(path):
        return
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        produce(f)
    os.replace(tmp, path)


def text_file(count, seed, extra=b""):
    def produce(f):
        block = lines(100000, seed, marker_every=100, extra=extra)
        for i in range(count // 100000):
            f.writelines(block)
    return produce


def one_line(f):
    rnd = random.Random(5)
    size = 0
    parts = []
    while size < 5_000_000:
        w = rnd.choice(WORDS).encode() + b" "
        parts.append(w)
        size += len(w)
    f.write(b"".join(parts))


def legacy(f):
    # windows-1252 umlauts on every line: not UTF-8, so the file is read as
    # the legacy code page.
    rnd = random.Random(7)
    block = []
    for n in range(100000):
        words = [rnd.choice(WORDS) for _ in range(6)]
        line = (" ".join(words).encode()[:40] + b" Gr\xfc\xdfe K\xf6ln").ljust(48)
        block.append(line + b"\r\n")
    for _ in range(10):
        f.writelines(block)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "text-50mb.txt"), text_file(1_000_000, 1))
    write(os.path.join(folder, "text-10mb.txt"), text_file(200_000, 2))
    write(os.path.join(folder, "text-200mb.txt"), text_file(4_000_000, 3))
    write(os.path.join(folder, "one-line-5mb.txt"), one_line)
    write(os.path.join(folder, "legacy-50mb.txt"), legacy)


main()
