#!/usr/bin/python3
"""Draws the dialog's icons as palette PNG files next to this script.

128: 48 x 48, 256-colour palette, the product name in letters.
131, 132, 135, 136: 32 x 32, 16-colour palette: a globe, a stack of documents,
a hand-held device in front of a road, a large green X.
Run it again after changing a picture; the PNG files are kept in the repository.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# A 5 x 7 pixel font, just the letters the product name needs.
FONT = {
    "J": ["00111", "00010", "00010", "00010", "10010", "10010", "01100"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "D": ["11100", "10010", "10001", "10001", "10001", "10010", "11100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
}


class Canvas:
    """A picture of palette indices; index 0 is transparent."""

    def __init__(self, size, palette):
        self.size = size
        self.palette = palette
        self.pixels = [[0] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def fill(self, inside, colour):
        """Sets every pixel whose centre satisfies inside(x, y)."""
        for y in range(self.size):
            for x in range(self.size):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0 + 1, colour)
        self.rect(x0, y1 - 1, x1, y1, colour)
        self.rect(x0, y0, x0 + 1, y1, colour)
        self.rect(x1 - 1, y0, x1, y1, colour)

    def stroke(self, ax, ay, bx, by, width, colour):
        """A straight stroke of the given width between two points."""
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2

        self.fill(inside, colour)

    def text(self, x, y, letters, scale, colour):
        for letter in letters:
            for row, bits in enumerate(FONT[letter]):
                for column, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + column * scale, y + row * scale,
                                  x + (column + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale

    def save(self, name, bit_depth):
        assert len(self.palette) <= 1 << bit_depth
        raw = b""
        per_byte = 8 // bit_depth
        for row in self.pixels:
            packed = bytearray()
            for i in range(0, len(row), per_byte):
                byte = 0
                for value in row[i:i + per_byte]:
                    byte = (byte << bit_depth) | value
                packed.append(byte << (bit_depth * (per_byte - len(row[i:i + per_byte]))))
            raw += b"\0" + bytes(packed)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.size, self.size, bit_depth, 3, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
               + chunk(b"PLTE", b"".join(bytes(c) for c in self.palette))
               + chunk(b"tRNS", b"\0") + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)


def product_name():
    # A 256-colour palette whose first entries are the ones drawn with.
    palette = [(0, 0, 0), (24, 52, 112), (255, 255, 255), (255, 204, 0), (70, 110, 190)]
    palette += [(i, i, i) for i in range(256 - len(palette))]
    c = Canvas(48, palette)
    c.fill(lambda x, y: max(abs(x - 24), abs(y - 24)) <= 23.5
           and math.hypot(max(abs(x - 24) - 18, 0), max(abs(y - 24) - 18, 0)) <= 5.5, 1)
    c.rect(3, 19, 45, 20, 4)
    c.text(1, 9, "JIZDOMAT", 1, 2)
    c.text(1, 24, "MINI", 2, 3)
    c.save("128.png", 8)


# The 16 colours of the small icons.
SMALL = [(0, 0, 0), (0, 0, 0), (255, 255, 255), (128, 128, 128), (192, 192, 192), (0, 64, 160),
         (64, 140, 230), (0, 150, 0), (0, 200, 60), (90, 90, 90), (255, 220, 0), (40, 40, 40),
         (140, 200, 255), (120, 80, 40), (0, 100, 0), (220, 220, 220)]


def globe():
    c = Canvas(32, SMALL)
    c.fill(lambda x, y: math.hypot(x - 16, y - 16) <= 14.5, 5)
    c.fill(lambda x, y: math.hypot(x - 16, y - 16) <= 13.5, 6)
    # Two continents.
    c.fill(lambda x, y: math.hypot((x - 11) / 5, (y - 11) / 4) <= 1, 8)
    c.fill(lambda x, y: math.hypot((x - 20) / 4, (y - 21) / 6) <= 1, 8)
    # The grid: the equator, two parallels, the central meridian and two more.
    for y0 in (9.5, 16, 22.5):
        half = math.sqrt(max(0.0, 13.5 ** 2 - (y0 - 16) ** 2))
        c.stroke(16 - half, y0, 16 + half, y0, 1, 5)
    c.fill(lambda x, y: abs(x - 16) <= 0.5 and math.hypot(x - 16, y - 16) <= 13.5, 5)
    c.fill(lambda x, y: abs(math.hypot((x - 16) / 7, (y - 16) / 13.5) - 1) <= 0.06, 5)
    c.save("131.png", 4)


def documents():
    c = Canvas(32, SMALL)
    for offset in (6, 3, 0):
        x0, y0 = 4 + offset, 8 - offset
        c.rect(x0, y0, x0 + 18, y0 + 23, 2)
        c.frame(x0, y0, x0 + 18, y0 + 23, 9)
    for row in range(5):
        c.rect(7, 12 + 3 * row, 19 if row % 2 else 17, 13 + 3 * row, 6 if row == 0 else 3)
    c.save("132.png", 4)


def device_on_road():
    c = Canvas(32, SMALL)
    c.rect(0, 0, 32, 12, 12)                                     # sky
    c.rect(0, 12, 32, 32, 7)                                     # fields
    c.fill(lambda x, y: y >= 12 and abs(x - 18) <= 1 + (y - 12) * 0.6, 3)   # the road
    for y0 in (14, 19, 25):
        c.rect(17.5, y0, 18.5, y0 + 2 + (y0 - 12) // 6, 10)       # its centre line
    c.rect(2, 9, 13, 31, 11)                                     # the device
    c.rect(3, 11, 12, 27, 6)                                     # its screen
    c.stroke(4.5, 23, 10.5, 14, 1.2, 10)                         # the route on the screen
    c.rect(6, 28, 9, 30, 4)                                      # its button
    c.save("135.png", 4)


def green_x():
    c = Canvas(32, SMALL)
    c.stroke(5, 5, 27, 27, 7, 14)
    c.stroke(27, 5, 5, 27, 7, 14)
    c.stroke(5, 5, 27, 27, 4.5, 8)
    c.stroke(27, 5, 5, 27, 4.5, 8)
    c.save("136.png", 4)


if __name__ == "__main__":
    product_name()
    globe()
    documents()
    device_on_road()
    green_x()
