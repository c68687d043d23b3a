#!/usr/bin/env python3
"""Draws the updater's pictures: the application icon (at 16 to 64 pixels in
one file) and the message dialog's kind pictures (bitmaps: NAME.bmp at the
design size of 32 pixels, NAME_40.bmp, NAME_48.bmp and NAME_64.bmp for 120,
144 and 192 dpi). Shapes are given in the 32-pixel design's coordinates and
drawn anew at every size, never scaled. The design size and the small icons
are 24-bit; the larger sizes hold few colours (flat shapes with smoothed
edges) and are stored compressed, without loss: the larger kind pictures
with an exact palette of 8 bits a pixel, run-length encoded (BI_RLE8, which
the system's SetDIBits reads), the larger icon images as PNG (which icons may
hold since Windows Vista), each in about a tenth of the bytes. Usage:
make_pictures.py OUTPUT_DIR"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 32  # the design size
COMPRESSED_FROM = 40  # sizes from this one up are stored compressed
KIND_PICTURE_SIZES = (32, 40, 48, 64)
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64)


def bmp_rows(pixels, size):
    """Bottom-up rows of BGR bytes, each padded to a multiple of 4 bytes."""
    out = bytearray()
    padding = bytes(-3 * size % 4)
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b = pixels(x, y)
            out += bytes((b, g, r))
        out += padding
    return bytes(out)


def palette_rows(pixels, size):
    """(palette, rows): the picture's colours as BGR0 entries, and bottom-up rows
    of one palette index a pixel, each padded to a multiple of 4 bytes."""
    colours = sorted({pixels(x, y) for y in range(size) for x in range(size)})
    if len(colours) > 256:
        raise SystemExit(f"make_pictures: {len(colours)} colours do not fit a palette")
    index = {colour: i for i, colour in enumerate(colours)}
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in colours)
    out = bytearray()
    padding = bytes(-size % 4)
    for y in range(size - 1, -1, -1):
        out += bytes(index[pixels(x, y)] for x in range(size))
        out += padding
    return palette, bytes(out)


def run_length_encoded(rows, size):
    """Palette-index rows (as from palette_rows) in BI_RLE8: runs of one index,
    an end-of-line mark after every row and an end-of-bitmap mark."""
    stride = size + (-size % 4)
    out = bytearray()
    for start in range(0, len(rows), stride):
        row = rows[start:start + size]
        x = 0
        while x < size:
            run = 1
            while x + run < size and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b'\0\0'
    return bytes(out + b'\0\1')


BI_RLE8 = 1


def write_bmp(path, pixels, size, palettised):
    compression = 0
    if palettised:
        palette, rows = palette_rows(pixels, size)
        bits, colours_used = 8, len(palette) // 4
        rows, compression = run_length_encoded(rows, size), BI_RLE8
    else:
        palette, rows = b'', bmp_rows(pixels, size)
        bits, colours_used = 24, 0
    info = struct.pack('<IiiHHIIiiII', 40, size, size, 1, bits, compression, len(rows), 3780, 3780,
                       colours_used, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(palette) + len(rows), 0, 0,
                         14 + len(info) + len(palette))
    Path(path).write_bytes(header + info + palette + rows)


def png_image(pixels, size):
    """The picture as a PNG of 8-bit RGBA, every pixel opaque."""
    raw = b''.join(b'\0' + b''.join(bytes((*pixels(x, y), 255)) for x in range(size)) for y in range(size))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def write_ico(path, images):
    """images: (size, pixel function, compressed) triples, one icon image each:
    a compressed one as PNG, the others as 24-bit bitmaps."""
    directory = struct.pack('<HHH', 0, 1, len(images))
    data = b''
    offset = 6 + 16 * len(images)
    for size, pixels, compressed in images:
        if compressed:
            image, bits = png_image(pixels, size), 32
        else:
            rows = bmp_rows(pixels, size)
            mask = bytes((size + 31) // 32 * 4 * size)  # every pixel opaque
            info = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 24, 0, len(rows) + len(mask), 0, 0, 0, 0)
            image, bits = info + rows + mask, 24
        directory += struct.pack('<BBBBHHII', size, size, 0, 0, 1, bits, len(image), offset + len(data))
        data += image
    Path(path).write_bytes(directory + data)


def inside_disc(x, y, cx, cy, radius):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius ** 2


def application_icon(x, y):
    """A teal disc with a white arrow pointing up: an update (design pixels)."""
    if not inside_disc(x, y, 16, 16, 15):
        return (255, 255, 255)
    # arrow head
    if 6 <= y <= 15 and abs(x + 0.5 - 16) <= (y - 5):
        return (255, 255, 255)
    # arrow shaft
    if 15 <= y <= 25 and 13 <= x <= 18:
        return (255, 255, 255)
    shade = int(40 * (y / SIZE))
    return (0, 128 - shade, 140 - shade)


def application_icon_shade(u, v):
    """application_icon at any point of the design's square, for the other sizes."""
    if (u - 16) ** 2 + (v - 16) ** 2 > 15 ** 2:
        return (255, 255, 255)
    if 6 <= v < 16 and abs(u - 16) <= v - 5.5:
        return (255, 255, 255)
    if 15 <= v < 26 and 13 <= u < 19:
        return (255, 255, 255)
    shade = int(40 * (v / SIZE))
    return (0, 128 - shade, 140 - shade)


# ---- The message dialog's kind pictures --------------------------------------
# Each is drawn on a background close to its kind's left band colour, so that
# it blends into the left end of the dialog's header. Shapes are sampled 4x4
# per pixel for smooth edges.
SAMPLES = 4


def supersampled(shade, size=SIZE):
    """Turns shade(x, y), in design coordinates, into a pixel function for a
    picture of size x size pixels, sampled on sub-pixel positions."""
    scale = SIZE / size

    def pixels(x, y):
        total = [0, 0, 0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                colour = shade((x + (sx + 0.5) / SAMPLES) * scale, (y + (sy + 0.5) / SAMPLES) * scale)
                for i in range(3):
                    total[i] += colour[i]
        return tuple(round(t / SAMPLES ** 2) for t in total)
    return pixels


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    has_negative = d1 < 0 or d2 < 0 or d3 < 0
    has_positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_negative and has_positive)


def near_segment(x, y, a, b, half_width):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= half_width


def in_speech_bubble(x, y):
    return in_ellipse(x, y, 16, 13.5, 14, 10.5) or in_triangle(x, y, (8, 19), (15, 22), (5, 30))


def warning_picture(x, y):
    """Yellow triangle with a black exclamation mark, on dark olive."""
    if near_segment(x, y, (16, 10.5), (16, 19.5), 1.6) or math.hypot(x - 16, y - 24) <= 1.8:
        return (0, 0, 0)
    if in_triangle(x, y, (16, 2), (1, 29.5), (31, 29.5)):
        return (255, 214, 0)
    return (56, 54, 35)


def error_picture(x, y):
    """Red disc with a white X, on bright red."""
    r = math.hypot(x - 16, y - 16)
    if r <= 14:
        if near_segment(x, y, (10.5, 10.5), (21.5, 21.5), 2.0) or near_segment(x, y, (21.5, 10.5), (10.5, 21.5), 2.0):
            return (255, 255, 255)
        return (180, 0, 0) if r <= 12.8 else (255, 235, 235)
    return (255, 0, 0)


def information_picture(x, y):
    """White speech bubble with a dark blue letter i, on dark blue."""
    letter = (0, 0, 130)
    if math.hypot(x - 16, y - 7.5) <= 1.9 or near_segment(x, y, (16, 11.5), (16, 19.5), 1.6):
        return letter
    if in_speech_bubble(x, y):
        return (255, 255, 255)
    return (0, 0, 187)


def confirmation_picture(x, y):
    """White speech bubble with a dark question mark, on steel blue."""
    mark = (25, 30, 60)
    # The hook: an arc around (16, 9.5) from the left over the top to the lower right.
    r = math.hypot(x - 16, y - 9.5)
    angle = math.degrees(math.atan2(9.5 - y, x - 16))  # 0 right, 90 up
    on_hook = abs(r - 4.2) <= 1.4 and (angle >= -60 or angle <= -170)
    if on_hook or near_segment(x, y, (18.1, 13.1), (16, 15.5), 1.4) or near_segment(x, y, (16, 15.5), (16, 17.5), 1.4):
        return mark
    if math.hypot(x - 16, y - 21) <= 1.7:
        return mark
    if in_speech_bubble(x, y):
        return (255, 255, 255)
    return (54, 95, 156)


KIND_PICTURES = {
    'warning': warning_picture,
    'error': error_picture,
    'information': information_picture,
    'confirmation': confirmation_picture,
}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    # The design size keeps its pixel-exact drawing; the others are sampled.
    write_ico(out / 'app.ico', [(size, application_icon if size == SIZE else
                                 supersampled(application_icon_shade, size), size >= COMPRESSED_FROM)
                                for size in ICON_SIZES])
    for name, shade in KIND_PICTURES.items():
        for size in KIND_PICTURE_SIZES:
            suffix = '' if size == SIZE else f'_{size}'
            write_bmp(out / f'{name}{suffix}.bmp', supersampled(shade, size), size, size >= COMPRESSED_FROM)


if __name__ == '__main__':
    main()
