#!/usr/bin/env python3
"""Writes the themes shipped with the program into resources/themes.

Each theme is a folder with "colors.dat" (a colour scheme file: UTF-16LE with
a byte-order mark, one "Key=00rrggbb" line per colour it sets), optionally a
"palette.dat" for the colour picker (cell number 1 to 64 = 0xRRGGBB) and
small pictures for empty views ("noitems"), appointment previews ("apptbkg")
and task previews ("taskbkg"), drawn here as 8-bit bitmaps.

Usage: resources/tools/make_themes.py [resources/themes]
"""
import math
import pathlib
import struct
import sys


def utf16_file(lines):
    text = "".join(f"{key}={value}\r\n" for key, value in lines)
    return b"\xff\xfe" + text.encode("utf-16-le")


def colour_lines(colours):
    return [(key, "00%06x" % rgb) for key, rgb in colours]


def bmp8(width, height, palette, pixel):
    """An uncompressed 8-bit Windows bitmap; pixel(x, y) gives a palette index."""
    row = (width + 3) & ~3
    image = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up
        line = bytes(pixel(x, y) for x in range(width))
        image += line + b"\0" * (row - width)
    table = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for rgb in palette)
    table += b"\0" * (4 * (256 - len(palette)))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(image), 3780, 3780, 256, 0)
    return header + info + table + bytes(image)


def blend(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def ramp(a, b, n):
    out = []
    for i in range(n):
        r, g, bl = blend(a, b, i / (n - 1))
        out.append((r << 16) | (g << 8) | bl)
    return out


# The pictures are repeated to fill larger areas: every pattern below is
# periodic in the picture's width and height, so the copies meet without a seam.


def waves(width, height, top, bottom):
    palette = ramp(top, bottom, 64)

    def pixel(x, y):
        u, v = 2 * math.pi * x / width, 2 * math.pi * y / height
        t = 0.5 - 0.3 * math.cos(v) + 0.12 * math.sin(u + v) + 0.06 * math.sin(2 * u - v)
        return max(0, min(63, int(t * 63)))

    return bmp8(width, height, palette, pixel)


def sun(width, height, sky, glow):
    palette = ramp(glow, sky, 64)
    cx, cy = width / 2, height * 0.8

    def pixel(x, y):
        u, v = 2 * math.pi * (x - cx) / width, 2 * math.pi * (y - cy) / height
        d = (2 - math.cos(u) - math.cos(v)) / 4
        return max(0, min(63, int(d * 63)))

    return bmp8(width, height, palette, pixel)


OCEAN = [
    ("Appt", 0x1B4F72), ("Appt.Busy", 0xE74C3C), ("Appt.Free", 0x48C9B0), ("Appt.Tentative", 0x5DADE2),
    ("Appt.OutOfOffice", 0xAF7AC5), ("Task.Normal", 0x1B4F72), ("Contact.Event", 0x117A65),
    ("Opt.TitleBar1", 0x1F618D), ("Opt.TitleBar2", 0xAED6F1), ("Opt.TitleBarTxt", 0xFFFFFF),
    ("Week.BkgdSel", 0xAED6F1), ("Week.BkgdToday", 0xFCF3CF), ("Week.BkgdWkDay", 0xF4FBFF),
    ("Week.BkgdWkEnd", 0xD1F2EB), ("Week.Border", 0x1B4F72), ("List.Bkgd", 0xF4FBFF),
    ("List.HighlightBkgd", 0xAED6F1), ("List.HighlightBox", 0x2E86C1), ("List.Header", 0x1B4F72),
    ("List.HeaderBox", 0x1B4F72), ("Month.HeaderBkgd", 0x1B4F72), ("Month.Border", 0x1B4F72),
    ("Month.Bkgd", 0xF4FBFF), ("Month.BkgdAlt", 0xD6EAF8), ("Month.BkgdSel", 0xAED6F1),
    ("Month.BkgdToday", 0xFCF3CF), ("Prv.Text", 0x1B2631), ("Prv.Headers", 0x1B4F72), ("Prv.Links", 0x117A65),
    ("List.DateHighlight", 0x1B4F72),
]
SUNSET = [
    ("Appt", 0x7B241C), ("Appt.Busy", 0xC0392B), ("Appt.Free", 0xF39C12), ("Appt.Tentative", 0xAF601A),
    ("Task.Normal", 0x7B241C), ("Task.Overdue", 0xC0392B), ("Contact.Event", 0x922B21),
    ("Opt.TitleBar1", 0xCA6F1E), ("Opt.TitleBar2", 0xFAD7A0), ("Opt.TitleBarTxt", 0x4A235A),
    ("Week.BkgdSel", 0xFAD7A0), ("Week.BkgdToday", 0xFDEBD0), ("Week.BkgdWkDay", 0xFFF8F0),
    ("Week.BkgdWkEnd", 0xF5CBA7), ("List.Bkgd", 0xFFF8F0), ("List.HighlightBkgd", 0xFAD7A0),
    ("List.Header", 0x7B241C), ("List.HeaderBox", 0x7B241C), ("Month.HeaderBkgd", 0x922B21),
    ("Month.Bkgd", 0xFFF8F0), ("Month.BkgdAlt", 0xFDEBD0), ("Month.BkgdSel", 0xFAD7A0),
    ("Prv.Text", 0x4A235A), ("Prv.Headers", 0x922B21),
    ("List.DateHighlight", 0x7B241C),
]


def ocean_palette():
    cells = []
    for row in range(8):
        for column in range(8):
            t = column / 7
            base = [(0x0B, 0x2E, 0x4F), (0x1B, 0x4F, 0x72), (0x11, 0x7A, 0x65), (0x1F, 0x61, 0x8D),
                    (0x48, 0xC9, 0xB0), (0x5D, 0xAD, 0xE2), (0x76, 0x44, 0x8A), (0x7F, 0x8C, 0x8D)][row]
            r, g, b = blend(base, (0xFF, 0xFF, 0xFF), t * 0.85)
            cells.append((str(row * 8 + column + 1), "0x%02X%02X%02X" % (r, g, b)))
    return cells


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "themes")
    files = {
        "Ocean/colors.dat": utf16_file(colour_lines(OCEAN)),
        "Ocean/palette.dat": utf16_file(ocean_palette()),
        "Ocean/noitems.bmp": waves(128, 96, (0xF4, 0xFB, 0xFF), (0x85, 0xC1, 0xE9)),
        "Ocean/apptbkg.bmp": waves(96, 64, (0xF4, 0xFB, 0xFF), (0xAE, 0xD6, 0xF1)),
        "Sunset/colors.dat": utf16_file(colour_lines(SUNSET)),
        "Sunset/noitems.bmp": sun(128, 96, (0xF5, 0xCB, 0xA7), (0xFF, 0xF8, 0xF0)),
        "Sunset/taskbkg.bmp": sun(96, 64, (0xFA, 0xD7, 0xA0), (0xFF, 0xF8, 0xF0)),
    }
    for name, data in files.items():
        path = out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(f"{path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
