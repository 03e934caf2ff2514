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


def one_line_in_lines(f):
    # The same bytes as one_line, a line break instead of a blank about every
    # 80 characters.
    rnd = random.Random(5)
    size = 0
    parts = []
    width = 0
    while size < 5_000_000:
        w = rnd.choice(WORDS).encode()
        width += len(w) + 1
        parts.append(w + (b"\n" if width > 80 else b" "))
        width = 0 if width > 80 else width
        size += len(w) + 1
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


# Words the en_US dictionary knows, for a spell check that questions none.
ENGLISH = """the of and to in is was that for it with as his on be at by had this
not but from have they which one you were her all she there would their we him
been has when who will more no if out so said what up its about into than them
can only other new some could time these two may then do first any my now such
like our over man me even most made after also did many before must through
back years where much your way well down should because each just those people
how too little state good very make world still own see men work long get here
between both life being under never day same another know while last might us
great old year off come since against go came right used take three house
garden river morning letter question answer children water doesn't isn't
weather yesterday beautiful language dictionary window""".split()


def english(f):
    # Sentences of known words, a blank line now and then: 1 MB.
    rnd = random.Random(42)
    out = []
    size = 0
    while size < 1_000_000:
        words = [rnd.choice(ENGLISH) for _ in range(rnd.randint(6, 17))]
        words[0] = words[0].capitalize()
        sentence = " ".join(w + ("," if rnd.randrange(8) == 0 else "") for w in words[:-1])
        sentence += " " + words[-1] + ". "
        if rnd.randrange(6) == 0:
            sentence += "\r\n\r\n"
        out.append(sentence.encode())
        size += len(out[-1])
    f.write(b"".join(out))


def past_2gib(f):
    # 2.5 GB of numbered lines and a last line found nowhere else.
    block = b"".join(b"%-48s\r\n" % (b"quick brown fox line %d" % i) for i in range(100000))
    for _ in range(500):
        f.write(block)
    f.write(b"the one last line past 2 GiB\r\n")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    if sys.argv[2:] == ["--past-2gib"]:
        write(os.path.join(folder, "text-2500mb.txt"), past_2gib)
        return
    write(os.path.join(folder, "text-50mb.txt"), text_file(1_000_000, 1))
    write(os.path.join(folder, "text-10mb.txt"), text_file(200_000, 2))
    write(os.path.join(folder, "text-20mb.txt"), text_file(400_000, 4))
    write(os.path.join(folder, "text-200mb.txt"), text_file(4_000_000, 3))
    write(os.path.join(folder, "one-line-5mb.txt"), one_line)
    write(os.path.join(folder, "one-line-5mb-in-lines.txt"), one_line_in_lines)
    write(os.path.join(folder, "legacy-50mb.txt"), legacy)
    write(os.path.join(folder, "english-1mb.txt"), english)


main()
