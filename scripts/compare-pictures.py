#!/usr/bin/env python3
"""Compares the PNG pictures of two folders, picture by picture.

    scripts/compare-pictures.py BEFORE_DIR AFTER_DIR [--tolerance N]

For every PNG in BEFORE_DIR, the one of the same name in AFTER_DIR: the
largest difference of any channel (0 ... 255), how many pixels differ at all
and how many by more than the tolerance (default 8). Exit status 1 when a
picture is missing, has another size, or has pixels past the tolerance.
Reads 8-bit RGB and RGBA pictures without interlacing (what the game writes).
"""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, [], 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    tolerance = 8
    if "--tolerance" in argv:
        tolerance = int(argv[argv.index("--tolerance") + 1])
        args.remove(str(tolerance))
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    before, after = args
    names = sorted(n for n in os.listdir(before) if n.endswith(".png"))
    if not names:
        print(f"no pictures in {before}", file=sys.stderr)
        return 2
    status = 0
    print("picture\tmax_diff\tpixels_differing\tpixels_past_tolerance")
    for name in names:
        other = os.path.join(after, name)
        if not os.path.exists(other):
            print(f"{name}\tmissing in {after}")
            status = 1
            continue
        w1, h1, c1, r1 = read_png(os.path.join(before, name))
        w2, h2, c2, r2 = read_png(other)
        if (w1, h1) != (w2, h2):
            print(f"{name}\t{w1}x{h1} against {w2}x{h2}")
            status = 1
            continue
        worst = differing = past = 0
        for a, b in zip(r1, r2):
            if a == b:
                continue
            for x in range(w1):
                d = max(abs(a[x * c1 + k] - b[x * c2 + k]) for k in range(3))
                if d:
                    differing += 1
                    worst = max(worst, d)
                    past += d > tolerance
        print(f"{name}\t{worst}\t{differing}\t{past}")
        if past:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
