#!/usr/bin/python3
"""Writes the picture fixtures of the picture-loading tests beside this script.

    /usr/bin/python3 make_pictures.py

Every fixture is built byte by byte here (JPEG through ImageMagick's convert),
so the tests know the exact pixels. The 4 x 3 test pattern, top row first:
    red    green  blue   white
    black  grey   yellow cyan
    navy   olive  maroon teal
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PATTERN = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)],
    [(0, 0, 0), (128, 128, 128), (255, 255, 0), (0, 255, 255)],
    [(0, 0, 128), (128, 128, 0), (128, 0, 0), (0, 128, 128)],
]
W, H = 4, 3


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def dib_header(w, h, bpp, compression=0, colors=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, 0, 2835, 2835, colors, 0)


def rows24(bottom_up=True):
    rows = PATTERN[::-1] if bottom_up else PATTERN
    out = b""
    for row in rows:
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        out += line + b"\0" * ((4 - len(line) % 4) % 4)
    return out


def bmp(dib, off_bits):
    off = 14 + off_bits  # pixel rows start behind header, masks and palette
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, off) + dib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_rgba():
    raw = b""
    for y, row in enumerate(PATTERN):
        raw += b"\0" + b"".join(bytes((r, g, b, 255 if x != 3 else 0)) for x, (r, g, b) in enumerate(row))
    ihdr = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw)) +
            png_chunk(b"IEND", b""))


def png_palette():
    palette = [c for row in PATTERN for c in row]
    raw = b""
    for y in range(H):
        raw += b"\0" + bytes(y * W + x for x in range(W))
    ihdr = struct.pack(">IIBBBBB", W, H, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    trns = bytes([0] + [255] * 11)  # the red corner is transparent
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte) +
            png_chunk(b"tRNS", trns) + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def icon_dib24():
    # 4 x 3 colour rows (height doubled in the header), then a 1-bit mask
    # whose set bits are transparent: the top-right pixel.
    header = dib_header(W, 2 * H, 24)
    mask = b""
    for y in range(H - 1, -1, -1):
        bits = 0x10 if y == 0 else 0  # x = 3 of the top row
        mask += bytes((bits, 0, 0, 0))
    return header + rows24() + mask


def icon_dib32_small():
    header = dib_header(2, 4, 32)
    px = b"".join(bytes((0, 0, 255, 128)) for _ in range(4))  # half-transparent red
    return header + px + b"\0" * 8


def ico(entries):
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for w, h, bpp, data in entries:
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, bpp, len(data), offset + len(body))
        body += data
    return out + body


def wmf():
    records = struct.pack("<IH", 3, 0)  # end-of-file record
    meta = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(records)) // 2, 0, 3, 0)
    bbox = (0, 0, 1440, 720)  # one inch by half an inch at 1440 units per inch
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *bbox, 1440, 0)
    checksum = 0
    for i in range(0, len(head), 2):
        checksum ^= struct.unpack("<H", head[i:i + 2])[0]
    return head + struct.pack("<H", checksum) + meta + records


def emf():
    size = 108 + 20
    header = struct.pack("<II", 1, 108)
    header += struct.pack("<iiii", 0, 0, 99, 49)            # bounds in device pixels
    header += struct.pack("<iiii", 0, 0, 5080, 2540)        # frame: 50.8 mm x 25.4 mm
    header += b" EMF" + struct.pack("<IIIHH", 0x10000, size, 2, 0, 0)
    header += struct.pack("<III", 0, 0, 0)                  # description, palette
    header += struct.pack("<iiii", 1920, 1080, 508, 286)    # device in pixels and mm
    header += struct.pack("<III", 0, 0, 0) + struct.pack("<ii", 508000, 285750)
    header = header[:108].ljust(108, b"\0")
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    return header + eof


def main():
    write("rgb24.bmp", bmp(dib_header(W, H, 24) + rows24(), 40))
    # 4-bit palette, stored top-down (negative height).
    palette = b"".join(bytes((b, g, r, 0)) for row in PATTERN for (r, g, b) in row) + b"\0" * 16
    idx = b""
    for y in range(H):
        idx += bytes(((y * W) << 4 | (y * W + 1), (y * W + 2) << 4 | (y * W + 3), 0, 0))
    write("pal4_topdown.bmp", bmp(dib_header(W, -H, 4, 0, 16) + palette + idx, 40 + 64))
    # 16-bit 5-6-5 bit fields.
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    px = b""
    for row in PATTERN[::-1]:
        line = b"".join(struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)) for r, g, b in row)
        px += line
    write("rgb565.bmp", bmp(dib_header(W, H, 16, 3) + masks + px, 52))
    write("rgba.png", png_rgba())
    write("palette.png", png_palette())
    write("icon.ico", ico([(2, 2, 32, icon_dib32_small()), (W, H, 24, icon_dib24())]))
    write("png_entry.ico", ico([(W, H, 32, png_rgba())]))
    write("placeable.wmf", wmf())
    write("enhanced.emf", emf())
    subprocess.run(["convert", "-size", "16x8", "xc:#FF0000", "-quality", "95",
                    "-sampling-factor", "1x1", os.path.join(HERE, "red16x8.jpg")], check=True)
    with open(os.path.join(HERE, "red16x8.jpg"), "rb") as f:
        jpg = f.read()
    png = png_rgba()
    # The 8-byte header of blob fields: 1, 256, length of the rest.
    write("header8.png", struct.pack("<HHI", 1, 256, len(png)) + png)
    write("header8_wronglength.png", struct.pack("<HHI", 1, 256, len(png) + 5) + png)
    # Damaged files.
    write("truncated.png", png[: len(png) - 20])
    write("truncated.jpg", jpg[: len(jpg) // 2])
    write("truncated.bmp", bmp(dib_header(W, H, 24) + rows24(), 40)[:60])
    write("huge.bmp", bmp(dib_header(60000, 60000, 24), 40))
    write("huge.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)))
    bad_ico = bytearray(ico([(W, H, 24, icon_dib24())]))
    struct.pack_into("<I", bad_ico, 6 + 12, 100000)  # image offset beyond the file
    write("offset_outside.ico", bytes(bad_ico))
    bad_emf = bytearray(emf())
    struct.pack_into("<I", bad_emf, 48, 100000)  # header says the file is longer
    write("long_header.emf", bytes(bad_emf))
    write("unknown.bin", b"GIF89a" + b"\x07" * 30)


if __name__ == "__main__":
    main()
