#!/usr/bin/env python3
"""Draws the main window's tool-bar pictures and the program icon.

Writes toolbar.bmp (a 24-bit strip of 28 x 28 pictures; magenta marks transparency, edges are
smoothed against the light grey of a tool bar) and Vextrace.ico (16, 32 and 48 pixels, 32-bit
with alpha). Run it after changing a picture: python3 make_art.py
"""
import math
import os
import struct

SS = 4  # subsamples per pixel side


def dist_seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


def in_poly(px, py, pts):
    inside = False
    n = len(pts)
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


class Canvas:
    def __init__(self, size):
        self.n = size
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def paint(self, test, colour, bbox=None):
        """Covers every pixel by the fraction of its subsamples that pass test(x, y)."""
        r, g, b = [c / 255.0 for c in colour]
        x0, y0, x1, y1 = bbox or (0, 0, self.n, self.n)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.n, int(x1) + 2), min(self.n, int(y1) + 2)
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if test(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    a = hits / (SS * SS)
                    pr, pg, pb, pa = self.px[y][x]
                    na = a + pa * (1 - a)
                    self.px[y][x] = ((r * a + pr * pa * (1 - a)) / na, (g * a + pg * pa * (1 - a)) / na,
                                     (b * a + pb * pa * (1 - a)) / na, na)

    # shapes, in pixel units of the picture
    def poly(self, pts, colour):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.paint(lambda x, y: in_poly(x, y, pts), colour, (min(xs), min(ys), max(xs), max(ys)))

    def rect(self, x0, y0, x1, y1, colour):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)

    def frame(self, x0, y0, x1, y1, w, fill, edge):
        self.rect(x0, y0, x1, y1, edge)
        self.rect(x0 + w, y0 + w, x1 - w, y1 - w, fill)

    def circle(self, cx, cy, r, colour):
        self.paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, w, colour):
        self.paint(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2, colour,
                   (cx - r - w, cy - r - w, cx + r + w, cy + r + w))

    def line(self, pts, w, colour):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        segs = list(zip(pts, pts[1:]))
        self.paint(lambda x, y: min(dist_seg(x, y, a[0], a[1], b[0], b[1]) for a, b in segs) <= w / 2, colour,
                   (min(xs) - w, min(ys) - w, max(xs) + w, max(ys) + w))

    def arc(self, cx, cy, r, a0, a1, w, colour, steps=24):
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                cy - r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
        self.line(pts, w, colour)


# colours
INK = (40, 40, 48)
PAPER = (255, 255, 255)
PAPER_EDGE = (110, 116, 128)
BLUE = (38, 96, 200)
DARK_BLUE = (24, 56, 128)
RED = (210, 36, 36)
DARK_RED = (140, 16, 16)
GREEN = (36, 150, 60)
ORANGE = (232, 132, 24)
GREY = (150, 154, 162)
LIGHT_GREY = (214, 218, 224)
BROWN = (128, 82, 40)
GLASS = (190, 226, 250)
HILITE = (255, 214, 64)


def page(c, x0, y0, x1, y1, fold=5):
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER_EDGE)
    c.poly([(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4), (x1 - 1, y1 - 1),
            (x0 + 1, y1 - 1)], PAPER)
    c.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], LIGHT_GREY)


def magnifier(c, cx, cy, r, handle_to):
    c.line([(cx + r * 0.6, cy + r * 0.6), handle_to], 4.2, BROWN)
    c.circle(cx, cy, r, GLASS)
    c.arc(cx, cy, r * 0.62, 100, 170, 1.6, PAPER)
    c.ring(cx, cy, r, 2.2, INK)


def pic_exit(c):
    c.rect(5, 3, 18, 25, BROWN)                       # door frame
    c.poly([(7, 5), (15, 7), (15, 25), (7, 23)], (176, 120, 64))  # open door
    c.circle(13.2, 15, 0.9, HILITE)
    c.line([(15, 14), (25, 14)], 3.2, GREEN)          # way out
    c.poly([(21, 8.5), (27, 14), (21, 19.5)], GREEN)


def pic_help(c):
    c.circle(14, 14, 11.5, DARK_BLUE)
    c.circle(14, 14, 10.2, BLUE)
    c.arc(14, 10.6, 4.2, 160, -60, 3.0, PAPER)
    c.line([(16.1, 14.2), (14, 16.2), (14, 17.6)], 3.0, PAPER)
    c.circle(14, 21.6, 1.8, PAPER)


def pic_print(c):
    page(c, 8, 2, 21, 12, 3)
    c.rect(3, 10, 25, 21, GREY)
    c.rect(4, 11, 24, 20, LIGHT_GREY)
    c.rect(20, 13, 22, 15, GREEN)
    c.rect(3, 19, 25, 21, (96, 100, 110))
    c.rect(7, 18, 21, 27, PAPER_EDGE)                 # the printed sheet
    c.rect(8, 19, 20, 27, PAPER)
    for y in (21.5, 24):
        c.line([(10, y), (18, y)], 1.2, INK)


def pic_replace(c):
    page(c, 3, 2, 19, 24)
    for y, w in ((7, 11), (11, 9), (15, 11), (19, 7)):
        c.line([(6, y), (6 + w, y)], 1.3, (120, 126, 140))
    c.rect(5.5, 9.6, 13.5, 12.4, HILITE)
    c.line([(6, 11), (13, 11)], 1.3, RED)
    c.arc(19, 18, 6, 170, 10, 2.4, ORANGE)            # swap arrow
    c.poly([(22.2, 17.0), (28.0, 17.0), (25.1, 21.8)], ORANGE)
    c.arc(19, 18, 6, 190, 350, 2.4, BLUE)
    c.poly([(10.0, 19.0), (15.8, 19.0), (12.9, 14.2)], BLUE)


def pic_save(c):
    c.poly([(3, 3), (22, 3), (25, 6), (25, 25), (3, 25)], DARK_BLUE)
    c.poly([(4.2, 4.2), (21.5, 4.2), (23.8, 6.5), (23.8, 23.8), (4.2, 23.8)], BLUE)
    c.rect(8, 3, 20, 11, LIGHT_GREY)                  # shutter
    c.rect(16, 4.5, 18.5, 9.5, DARK_BLUE)
    c.rect(6.5, 14, 21.5, 25, PAPER)                  # label
    for y in (17, 20):
        c.line([(8.5, y), (19.5, y)], 1.1, (150, 170, 210))


def pic_search(c):
    page(c, 3, 2, 19, 25)
    for y, w in ((7, 11), (11, 8), (15, 11), (19, 6)):
        c.line([(6, y), (6 + w, y)], 1.3, (120, 126, 140))
    c.rect(5.5, 13.6, 12.5, 16.4, HILITE)
    magnifier(c, 16, 14, 6.2, (25.5, 25.5))


def pic_stop(c):
    pts = [(14 + 12.5 * math.cos(math.radians(22.5 + 45 * i)), 14 - 12.5 * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    c.poly(pts, DARK_RED)
    pts = [(14 + 11.2 * math.cos(math.radians(22.5 + 45 * i)), 14 - 11.2 * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    c.poly(pts, PAPER)
    pts = [(14 + 9.8 * math.cos(math.radians(22.5 + 45 * i)), 14 - 9.8 * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    c.poly(pts, RED)
    c.rect(7.5, 12, 20.5, 16, PAPER)


def pic_icon(c, s):
    k = s / 32.0
    p = lambda pts: [(x * k, y * k) for x, y in pts]
    c.poly(p([(4, 1), (19, 1), (25, 7), (25, 30), (4, 30)]), PAPER_EDGE)
    c.poly(p([(5, 2), (18.6, 2), (24, 7.4), (24, 29), (5, 29)]), PAPER)
    for y, w, col in ((8, 12, (120, 126, 140)), (12, 15, (120, 126, 140)), (16, 9, RED), (20, 14, (120, 126, 140)),
                      (24, 10, (120, 126, 140))):
        if col == RED:
            c.rect(6.5 * k, (y - 2) * k, (8 + w + 0.5) * k, (y + 2) * k, HILITE)
        c.line(p([(8, y), (8 + w, y)]), max(1.0, 1.6 * k), col)
    cx, cy, r = 19 * k, 17 * k, 7.5 * k
    c.line([(cx + r * 0.6, cy + r * 0.6), (30.5 * k, 30.5 * k)], 4.6 * k, BROWN)
    c.circle(cx, cy, r, GLASS)
    c.arc(cx, cy, r * 0.62, 100, 170, max(1.0, 1.8 * k), PAPER)
    c.ring(cx, cy, r, max(1.2, 2.4 * k), INK)


def write_toolbar(path, pics, size=28, face=(240, 240, 240), mask=(255, 0, 255)):
    w = size * len(pics)
    rows = []
    canv = []
    for draw in pics:
        c = Canvas(size)
        draw(c)
        canv.append(c)
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for c in canv:
            for x in range(size):
                r, g, b, a = c.px[y][x]
                if a < 0.06:
                    row += bytes((mask[2], mask[1], mask[0]))
                else:
                    col = [v * a + f / 255.0 * (1 - a) for v, f in zip((r, g, b), face)]
                    rgb = [min(255, int(v * 255 + 0.5)) for v in col]
                    if tuple(rgb) == mask:
                        rgb[1] = 1
                    row += bytes((rgb[2], rgb[1], rgb[0]))
        row += b'\0' * (stride - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, size, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def icon_image(size):
    c = Canvas(size)
    pic_icon(c, size)
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = c.px[y][x]
            xor += bytes((int(b * 255 + .5), int(g * 255 + .5), int(r * 255 + .5), int(a * 255 + .5)))
    mask_stride = ((size + 31) // 32) * 4
    andm = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if c.px[y][x][3] < 0.5:
                row[x // 8] |= 0x80 >> (x % 8)
        andm += row
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return info + xor + andm


def write_icon(path, sizes=(16, 32, 48)):
    images = [icon_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    # Order is the image list's: 0 exit, 1 help, 2 print, 3 replace, 4 save, 5 search, 6 stop.
    write_toolbar(os.path.join(here, 'toolbar.bmp'),
                  [pic_exit, pic_help, pic_print, pic_replace, pic_save, pic_search, pic_stop])
    write_icon(os.path.join(here, 'Vextrace.ico'))
