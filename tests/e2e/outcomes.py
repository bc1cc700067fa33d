"""What a plot paints, worked out here independently of the program.

Every bracketed value is evaluated in double (Python's float) and rounded
to single precision where it is stored, so the sample points, the view and
the outcome of each point come out bit for bit as the program must make
them. The pixel of a point follows from the view alone: the view's corners
are the surface's corners, linear in between.
"""

import math
import struct

_SINGLE = struct.Struct("f")


def single(value):
    """The nearest single-precision number (a half goes to the even one)."""
    return _SINGLE.unpack(_SINGLE.pack(value))[0]


def view(xlow, xhigh, ylow, yhigh):
    """The corners (x1, y1)-(x2, y2): top-left, then bottom-right."""
    w = single(xhigh - xlow)
    h = single(yhigh - ylow)
    if h >= w:
        m = single((2.0 / 3.0) * h - w / 2)
        return single(xlow - m), yhigh, single(xhigh + m), ylow
    m = single(0.375 * w - h / 2)
    return xlow, single(yhigh + m), xhigh, single(ylow - m)


def walk(start, end, step):
    """A counted loop over a single-precision counter."""
    value = start
    while (value <= end) if step > 0 else (value >= end):
        yield value
        value = single(value + step)


def outcome(x, y, limit):
    """'disc', ('escaped', n) or 'bounded' for the sample point x + iy."""
    if math.sqrt(x * x + y * y) < 0.25:
        return "disc"
    n, zr, zi = 0, 0.0, 0.0
    while n < limit:
        a = single(zr * zr)
        b = single(zi * zi)
        if single(a + b) > 4:
            return ("escaped", n)
        zr, zi = single(a - b + x), single(2 * zr * zi + y)
        n += 1
    return "bounded"


def red(n, limit):
    return round(n / limit * 128 + 127)


def sample_points(xlow, xhigh, ylow, yhigh, steps, limit):
    """(x, y, outcome) of every sample point, in painting order."""
    dx = single((xhigh - xlow) / steps)
    dy = single((yhigh - ylow) / steps)
    for x in walk(xlow, xhigh, dx):
        for y in walk(ylow, yhigh, dy):
            yield x, y, outcome(x, y, limit)


class Mapping:
    """User coordinates of a surface of width x height pixels to pixels."""

    def __init__(self, corners, width, height):
        self.x1, self.y1, x2, y2 = corners
        self.sx = width / (x2 - self.x1)
        self.sy = height / (y2 - self.y1)

    def pixel(self, x, y):
        return (math.floor((x - self.x1) * self.sx), math.floor((y - self.y1) * self.sy))

    def user(self, px, py):
        """A single-precision point on pixel (px, py), near its centre."""
        return (
            _on_pixel(self.x1, self.sx, px, lambda v: self.pixel(v, self.y1)[0]),
            _on_pixel(self.y1, self.sy, py, lambda v: self.pixel(self.x1, v)[1]),
        )


def _on_pixel(origin, scale, index, back):
    value = single(origin + (index + 0.5) / scale)
    for _ in range(4):
        if back(value) == index:
            break
        towards = (back(value) < index) == (scale > 0)
        value = _next_single(value, towards)
    return value


def _next_single(value, up):
    bits = struct.unpack("<i", _SINGLE.pack(value))[0]
    bits += 1 if (up == (value >= 0)) else -1
    if value == 0:
        bits = 1 if up else -(2**31) + 1
    return struct.unpack("<f", struct.pack("<i", bits))[0]


def painted_pixels(region, steps, limit, width, height):
    """The view, and pixel -> painted colour class of a plot of `region`.

    'red' is a shade of red with no green or blue, 'black' the disc and the
    points that never escape (the drawing colour of the window is black).
    Points whose pixel lies off the surface are dropped; a pixel painted
    twice keeps the later colour, as on screen.
    """
    corners = view(*region)
    mapping = Mapping(corners, width, height)
    pixels = {}
    for x, y, result in sample_points(*region, steps, limit):
        px, py = mapping.pixel(x, y)
        if 0 <= px < width and 0 <= py < height:
            pixels[(px, py)] = "red" if isinstance(result, tuple) else "black"
    return mapping, pixels
