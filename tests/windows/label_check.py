#!/usr/bin/env python3
"""Checks in a screenshot that zflittest's two buttons carry readable labels:
each button's face holds three glyphs, "S" and "E" drawn alike on both
buttons and unlike each other, and a last glyph that differs between "SE1"
and "SE2". Empty boxes for a missing font fail all three.

  label_check.py SCREENSHOT.png CLIENT_X CLIENT_Y
Button rectangles are client-area pixels (0,0 96x28 and 96,0 96x28).
Exit codes: 0 readable, 1 not, 2 usage or unreadable input.
"""
import struct
import sys
import zlib

BUTTONS = [(0, 0, 96, 28), (96, 0, 96, 28)]
INSET = 4  # leave the button's bevel out


def read_png(path):
    """(width, height, rows of grey values) for 8-bit grey, RGB or RGBA PNGs."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position, chunks, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4, 4: 2}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError("unsupported PNG layout")
    raw = zlib.decompress(b"".join(chunks))
    stride, rows, previous = width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        grey = [sum(line[x * channels:x * channels + min(channels, 3)]) // min(channels, 3) for x in range(width)]
        rows.append(grey)
    return width, height, rows


def glyphs(rows, x0, y0, width, height):
    """The ink of a button face split into glyphs at blank columns."""
    face = [row[x0 + INSET:x0 + width - INSET] for row in rows[y0 + INSET:y0 + height - INSET]]
    background = sorted(v for row in face for v in row)[len(face) * len(face[0]) // 2]
    ink = [[1 if v < background * 0.6 else 0 for v in row] for row in face]
    columns = [any(row[x] for row in ink) for x in range(len(ink[0]))]
    result, start = [], None
    for x, used in enumerate(columns + [False]):
        if used and start is None:
            start = x
        elif not used and start is not None:
            rows_used = [y for y, row in enumerate(ink) if any(row[start:x])]
            result.append(tuple(tuple(row[start:x]) for row in ink[rows_used[0]:rows_used[-1] + 1]))
            start = None
    return result


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        _, _, rows = read_png(sys.argv[1])
        client_x, client_y = int(sys.argv[2]), int(sys.argv[3])
        labels = [glyphs(rows, client_x + x, client_y + y, w, h) for x, y, w, h in BUTTONS]
    except (OSError, ValueError, IndexError, zlib.error) as error:
        print("label_check: %s" % error, file=sys.stderr)
        return 2
    failures = []
    for name, label in zip(("SE1", "SE2"), labels):
        print("%s: %d glyphs, %s pixels wide" % (name, len(label), [len(g[0]) for g in label]))
        if len(label) != 3:
            failures.append("%s does not show three glyphs" % name)
    if not failures:
        (s1, e1, one), (s2, e2, two) = labels
        if s1 != s2 or e1 != e2:
            failures.append("the S and E of the two labels differ")
        if s1 == e1:
            failures.append("S and E look the same (boxes instead of letters?)")
        if one == two:
            failures.append("the last glyphs of SE1 and SE2 look the same")
    for failure in failures:
        print("FAILED: " + failure)
    print("labels %s" % ("readable" if not failures else "NOT readable"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
