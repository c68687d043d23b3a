#!/usr/bin/env python3
"""Writes the pixels the pictures are drawn with, as the pictures test expects
them after loading, whatever form the build stores them in: one file
NAME_SIZE.rgb per kind picture and icon_SIZE.rgb per icon image, rows from the
top, 3 bytes (red, green, blue) a pixel. Usage: expected_pictures.py OUTPUT_DIR"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / 'tools'))
import make_pictures as pictures  # noqa: E402


def raw(pixels, size):
    return b''.join(bytes(pixels(x, y)) for y in range(size) for x in range(size))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, shade in pictures.KIND_PICTURES.items():
        for size in pictures.KIND_PICTURE_SIZES:
            (out / f'{name}_{size}.rgb').write_bytes(raw(pictures.supersampled(shade, size), size))
    for size in pictures.ICON_SIZES:
        drawing = (pictures.application_icon if size == pictures.SIZE else
                   pictures.supersampled(pictures.application_icon_shade, size))
        (out / f'icon_{size}.rgb').write_bytes(raw(drawing, size))


if __name__ == '__main__':
    main()
