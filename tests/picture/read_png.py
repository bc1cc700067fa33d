#!/usr/bin/env python3
"""Reads a PNG with nothing but Python's zlib: checks every chunk's CRC and
the one zlib stream of the IDAT chunks (its adler32 included), undoes the
row filters of 8-bit or 16-bit RGB, and prints the width, the height, the
SHA-256 of the RGB bytes (16-bit samples big-endian, as the file holds
them) and the text entries, one per line."""

import hashlib
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(data, width, height, pixel=3):
    stride = width * pixel
    out = bytearray()
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        kind = data[position]
        row = bytearray(data[position + 1:position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = row[i - pixel] if i >= pixel else 0
            up = previous[i]
            up_left = previous[i - pixel] if i >= pixel else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise ValueError("filter type %d" % kind)
        out += row
        previous = row
    if position != len(data):
        raise ValueError("%d bytes after the last row" % (len(data) - position))
    return bytes(out)


def main(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    position = 8
    idat = bytearray()
    texts = []
    width = height = None
    ended = False
    while position < len(data):
        length, = struct.unpack(">I", data[position:position + 4])
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        crc, = struct.unpack(">I", data[position + 8 + length:position + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %s" % kind)
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, method, filtering, interlace = struct.unpack(
                ">IIBBBBB", body)
            if depth not in (8, 16) or (colour, method, filtering, interlace) != (2, 0, 0, 0):
                raise ValueError("not 8-bit or 16-bit RGB")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"tEXt":
            key, text = body.split(b"\0", 1)
            texts.append((key.decode("latin-1"), text.decode("latin-1")))
        elif kind == b"iTXt":
            key, rest = body.split(b"\0", 1)
            if rest[0] != 0:
                raise ValueError("compressed iTXt")
            _language, _translated, text = rest[2:].split(b"\0", 2)
            texts.append((key.decode("latin-1"), text.decode("utf-8")))
        elif kind == b"IEND":
            ended = True
            break
    if not ended or position != len(data):
        raise ValueError("no IEND at the end")
    inflater = zlib.decompressobj()
    raw = inflater.decompress(bytes(idat))
    if not inflater.eof or inflater.unused_data:
        raise ValueError("the zlib stream does not end with the IDAT chunks")
    rgb = unfilter(raw, width, height, 3 * depth // 8)
    print(width)
    print(height)
    print(hashlib.sha256(rgb).hexdigest())
    for key, text in texts:
        print("%s=%s" % (key, text))


if __name__ == "__main__":
    main(sys.argv[1])
