#!/usr/bin/env python3
"""Draws the 30 Puff levels as SVG files in assets/sprites/.

Every level gets two files with the same drawing: "N.svg" (128 px, the board, tree and adventure
picture) and "N@256.svg" (256 px, the collection book and the reward boxes). "puff1_.svg" is the
level-1 picture under the name a tree cell keeps after a harvest.

The look grows with the level in six families of five:
  1-5   sprouts: egg-shaped, a little leaf or bud on top
  6-10  critters: rounder, little ears or a tuft, tiny arms
  11-15 blossoms: fluffy edge, a bow, flower or hat
  16-20 fairies: small wings and sparkles
  21-25 royals: a little golden crown, bigger wings
  26-30 celestials: gradient bodies, a grand crown, a halo and an aura

Standard library only; the output is deterministic (no randomness), so running it again gives the
same files.  Usage: tools/make_puff_svgs.py [output folder]
"""
import colorsys
import math
import os
import sys

SIZE = 256  # the drawing's own coordinate space

# (name, hue in degrees, saturation, lightness) of each level's body colour.
PALETTE = [
    ("mint", 145, 0.55, 0.80), ("peach", 22, 0.85, 0.84), ("lemon", 52, 0.85, 0.78),
    ("sky", 202, 0.75, 0.82), ("lilac", 272, 0.60, 0.84),
    ("strawberry", 348, 0.80, 0.84), ("aqua", 178, 0.55, 0.76), ("apricot", 34, 0.90, 0.78),
    ("lavender", 250, 0.65, 0.84), ("lime", 88, 0.55, 0.76),
    ("coral", 8, 0.80, 0.80), ("periwinkle", 226, 0.70, 0.82), ("honey", 44, 0.90, 0.72),
    ("seafoam", 162, 0.50, 0.76), ("rose", 326, 0.65, 0.82),
    ("cherry", 354, 0.70, 0.78), ("teal", 190, 0.55, 0.70), ("marigold", 38, 0.95, 0.70),
    ("violet", 284, 0.55, 0.78), ("clover", 112, 0.45, 0.72),
    ("ruby", 336, 0.70, 0.76), ("cobalt", 214, 0.70, 0.74), ("amber", 28, 0.90, 0.72),
    ("jade", 152, 0.50, 0.68), ("orchid", 300, 0.50, 0.76),
    ("pearl", 330, 0.60, 0.91), ("aurora", 180, 0.60, 0.80), ("sunburst", 46, 0.95, 0.74),
    ("starlight", 236, 0.55, 0.78), ("rainbow", 0, 0.0, 0.96),
]

# Second body colours of the celestial gradients (levels 26 to 30).
GRADIENTS = {
    26: ["#fff7fb", "#ffe1ef", "#f6d9ff"],
    27: ["#c9fff1", "#b9e6ff", "#dcc8ff"],
    28: ["#fff6c4", "#ffe08a", "#ffc27a"],
    29: ["#d9e4ff", "#b8c2ff", "#c9a9f5"],
    30: ["#ffb8cb", "#ffe08f", "#b5f0b5", "#a9d8ff", "#d2b8ff"],
}

GOLD, GOLD_DARK, GOLD_LIGHT = "#ffd35c", "#c98a1c", "#fff2b0"
INK = "#4a3541"  # eyes and mouths: a warm dark plum instead of black


def hsl(h, s, l):
    r, g, b = colorsys.hls_to_rgb((h % 360) / 360.0, l, s)
    return "#%02x%02x%02x" % (round(r * 255), round(g * 255), round(b * 255))


def colours(level):
    _, h, s, l = PALETTE[level - 1]
    if level == 30:
        return {"fill": "#fff6fa", "light": "#ffffff", "shade": "#f0d6ff", "line": "#9a6fb0",
                "cheek": "#ff9fc0", "accent": "#ffb3d1", "belly": "#ffffff"}
    if level == 26:
        return {"fill": "#fff0f6", "light": "#ffffff", "shade": "#f2cfe2", "line": "#b07a98",
                "cheek": "#ffa8c8", "accent": "#ffc4dd", "belly": "#ffffff"}
    return {
        "fill": hsl(h, s, l),
        "light": hsl(h, min(1, s + 0.05), min(0.97, l + 0.11)),
        "shade": hsl(h, s * 0.9, l - 0.12),
        "line": hsl(h, min(1, s * 0.6 + 0.15), max(0.28, l - 0.42)),
        "cheek": hsl(350, 0.9, 0.78),
        "accent": hsl(h + 35, min(1, s + 0.1), l - 0.05),
        "belly": hsl(h, s * 0.6, min(0.97, l + 0.12)),
    }


def fmt(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def smooth_closed_path(points):
    """A closed Catmull-Rom curve through the points, written as cubic Bezier segments."""
    n = len(points)
    d = "M%s,%s" % (fmt(points[0][0]), fmt(points[0][1]))
    for i in range(n):
        p0, p1, p2, p3 = points[i - 1], points[i], points[(i + 1) % n], points[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += " C%s,%s %s,%s %s,%s" % (fmt(c1[0]), fmt(c1[1]), fmt(c2[0]), fmt(c2[1]),
                                      fmt(p2[0]), fmt(p2[1]))
    return d + " Z"


class Body:
    """Size and place of a level's body; everything else is drawn relative to it."""

    def __init__(self, level):
        t = (level - 1) / 29.0
        self.level = level
        self.tier = (level - 1) // 5
        self.pos = (level - 1) % 5
        # grows from a small egg to a big, round, plump ball
        self.rx = 58 + 30 * t ** 0.9
        self.ry = self.rx * (1.04 - 0.1 * t)
        self.bottom = 238 if level < 21 else 240
        self.cx = 128
        self.cy = self.bottom - self.ry
        self.top = self.cy - self.ry
        # egg tip on the sprouts, fluffy scallops from the blossoms on
        self.tip = 0.16 - 0.03 * self.pos if self.tier == 0 else 0.0
        self.bumps = 0 if self.tier < 2 else 11 + self.tier * 2
        self.bump_depth = 0.0 if self.tier < 2 else 0.022

    def outline(self):
        pts = []
        steps = 72
        for i in range(steps):
            a = 2 * math.pi * i / steps
            s = math.sin(a)
            k = 1.0 + self.tip * max(0.0, s) ** 8
            if self.bumps:
                k *= 1.0 + self.bump_depth * math.cos(self.bumps * a + math.pi / 2)
            x = self.rx * math.cos(a) * k * (1.0 - 0.05 * max(0.0, s) * (self.tier == 0))
            y = self.ry * s * k
            if s < 0:  # the lower half sits a little flatter, as on a cushion
                y *= 0.94
            pts.append((self.cx + x, self.cy - y))
        return smooth_closed_path(pts)


def defs(level, c):
    grad = GRADIENTS.get(level)
    out = ['<defs>']
    if grad:
        stops = "".join('<stop offset="%s" stop-color="%s"/>' % (fmt(i / (len(grad) - 1)), g)
                        for i, g in enumerate(grad))
        out.append('<linearGradient id="bodyfill" x1="0" y1="0" x2="1" y2="1">%s'
                   '</linearGradient>' % stops)
    else:
        out.append('<radialGradient id="bodyfill" cx="0.38" cy="0.32" r="0.78">'
                   '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
                   '<stop offset="1" stop-color="%s"/></radialGradient>'
                   % (c["light"], c["fill"], c["shade"]))
    out.append('<radialGradient id="shine" cx="0.5" cy="0.5" r="0.5">'
               '<stop offset="0" stop-color="#ffffff" stop-opacity="0.85"/>'
               '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')
    out.append('<radialGradient id="softshade" cx="0.5" cy="0.15" r="0.9">'
               '<stop offset="0.55" stop-color="%s" stop-opacity="0"/>'
               '<stop offset="1" stop-color="%s" stop-opacity="0.45"/></radialGradient>'
               % (c["shade"], c["shade"]))
    out.append('<radialGradient id="aura" cx="0.5" cy="0.5" r="0.5">'
               '<stop offset="0.55" stop-color="#fff6c8" stop-opacity="0.75"/>'
               '<stop offset="1" stop-color="#fff6c8" stop-opacity="0"/></radialGradient>')
    out.append('<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">'
               '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
               '</linearGradient>' % (GOLD_LIGHT, GOLD))
    out.append('</defs>')
    return "".join(out)


# ---- parts ---------------------------------------------------------------------------------

def leaf_shape(x, y, length, angle, fill, line, width=0.45):
    """A leaf from (x, y) pointing at `angle` degrees (0 = up, clockwise)."""
    w = length * width
    d = ("M0,0 C%s,%s %s,%s 0,%s C%s,%s %s,%s 0,0 Z"
         % (fmt(w), fmt(-length * 0.25), fmt(w * 0.7), fmt(-length * 0.85), fmt(-length),
            fmt(-w * 0.7), fmt(-length * 0.85), fmt(-w), fmt(-length * 0.25)))
    vein = "M0,%s L0,%s" % (fmt(-length * 0.12), fmt(-length * 0.8))
    return ('<g transform="translate(%s,%s) rotate(%s)"><path d="%s" fill="%s" stroke="%s" '
            'stroke-width="4" stroke-linejoin="round"/><path d="%s" stroke="%s" stroke-width="2.5" '
            'stroke-linecap="round" fill="none" opacity="0.6"/></g>'
            % (fmt(x), fmt(y), fmt(angle), d, fill, line, vein, line))


def flower(x, y, r, petal, centre, line, petals=5, rot=0):
    out = ['<g transform="translate(%s,%s) rotate(%s)">' % (fmt(x), fmt(y), fmt(rot))]
    for i in range(petals):
        a = 360.0 * i / petals
        out.append('<ellipse cx="0" cy="%s" rx="%s" ry="%s" transform="rotate(%s)" fill="%s" '
                   'stroke="%s" stroke-width="3"/>'
                   % (fmt(-r * 0.62), fmt(r * 0.42), fmt(r * 0.62), fmt(a), petal, line))
    out.append('<circle r="%s" fill="%s" stroke="%s" stroke-width="3"/>'
               % (fmt(r * 0.38), centre, line))
    out.append('</g>')
    return "".join(out)


def sparkle(x, y, r, fill="#fffbe0", line="#f0b93a", opacity=1.0):
    k = r * 0.28
    d = ("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z"
         % (fmt(x), fmt(y - r), fmt(x + k), fmt(y - k), fmt(x + r), fmt(y),
            fmt(x + k), fmt(y + k), fmt(x), fmt(y + r), fmt(x - k), fmt(y + k),
            fmt(x - r), fmt(y), fmt(x - k), fmt(y - k), fmt(x), fmt(y - r)))
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="2.5" stroke-linejoin="round" '
            'opacity="%s"/>' % (d, fill, line, fmt(opacity)))


def heart_path(x, y, s):
    return ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z"
            % (fmt(x), fmt(y + s * 0.9), fmt(x - s * 1.3), fmt(y + s * 0.1), fmt(x - s * 0.7),
               fmt(y - s * 0.9), fmt(x), fmt(y - s * 0.3), fmt(x + s * 0.7), fmt(y - s * 0.9),
               fmt(x + s * 1.3), fmt(y + s * 0.1), fmt(x), fmt(y + s * 0.9)))


def star_path(x, y, r, points=5, inner=0.45, rot=-90):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + 180.0 * i / points)
        pts.append("%s,%s" % (fmt(x + rr * math.cos(a)), fmt(y + rr * math.sin(a))))
    return "M" + " L".join(pts) + " Z"


def wings(b, c, big):
    """Two soft wings behind the body."""
    # the wings stay inside the picture: at most 6 px from its edge
    x_root = b.rx * 0.72
    span = min(b.rx * (0.62 if not big else 0.8), (SIZE / 2 - 6 - x_root) / 1.15)
    hgt = b.ry * (0.55 if not big else 0.8)
    wy = b.cy - b.ry * (0.15 if not big else 0.25)
    out = []
    fill = "#ffffff"
    for side in (-1, 1):
        x0 = b.cx + side * b.rx * 0.72
        d = ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z"
             % (fmt(x0), fmt(wy + hgt * 0.25),
                fmt(x0 + side * span * 0.3), fmt(wy - hgt * 0.9),
                fmt(x0 + side * span * 1.05), fmt(wy - hgt * 1.05),
                fmt(x0 + side * span * 1.0), fmt(wy - hgt * 0.35),
                fmt(x0 + side * span * 1.15), fmt(wy - hgt * 0.05),
                fmt(x0 + side * span * 0.9), fmt(wy + hgt * 0.35),
                fmt(x0 + side * span * 0.55), fmt(wy + hgt * 0.22),
                fmt(x0 + side * span * 0.4), fmt(wy + hgt * 0.55),
                fmt(x0 + side * span * 0.1), fmt(wy + hgt * 0.5),
                fmt(x0), fmt(wy + hgt * 0.25)))
        out.append('<path d="%s" fill="%s" stroke="%s" stroke-width="4.5" '
                   'stroke-linejoin="round" opacity="0.97"/>' % (d, fill, c["line"]))
        # feather lines
        for k in (0.45, 0.72):
            out.append('<path d="M%s,%s Q%s,%s %s,%s" stroke="%s" stroke-width="2.5" fill="none" '
                       'stroke-linecap="round" opacity="0.45"/>'
                       % (fmt(x0 + side * span * 0.15), fmt(wy + hgt * 0.1),
                          fmt(x0 + side * span * k), fmt(wy - hgt * 0.55 * k),
                          fmt(x0 + side * span * (k + 0.25)), fmt(wy - hgt * 0.3), c["line"]))
    return "".join(out)


def crown(cx, base_y, width, height, points, gems, line=GOLD_DARK, grand=False):
    """A little crown standing on base_y."""
    half = width / 2
    pts = ["%s,%s" % (fmt(cx - half), fmt(base_y))]
    n = points
    for i in range(n * 2 + 1):
        x = cx - half + width * i / (n * 2)
        y = base_y - height if i % 2 == 1 else base_y - height * 0.42
        if i == 0 or i == n * 2:
            y = base_y - height * 0.55
        pts.append("%s,%s" % (fmt(x), fmt(y)))
    pts.append("%s,%s" % (fmt(cx + half), fmt(base_y)))
    out = ['<path d="M%s Z" fill="url(#gold)" stroke="%s" stroke-width="4" '
           'stroke-linejoin="round"/>' % (" L".join(pts), line)]
    # band
    out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" '
               'stroke-width="3"/>' % (fmt(cx - half - 2), fmt(base_y - height * 0.3),
                                        fmt(width + 4), fmt(height * 0.32),
                                        fmt(height * 0.12), GOLD, line))
    # ball tips
    for i in range(n):
        x = cx - half + width * (2 * i + 1) / (n * 2)
        out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="2.5"/>'
                   % (fmt(x), fmt(base_y - height - 2), fmt(3.5 if not grand else 4.5),
                      GOLD_LIGHT, line))
    # gems in the band
    for i, g in enumerate(gems):
        x = cx - half + width * (i + 1) / (len(gems) + 1)
        rr = height * (0.13 if not grand else 0.15)
        if i == len(gems) // 2 and grand:
            rr *= 1.35
        out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="2"/>'
                   '<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="0.8"/>'
                   % (fmt(x), fmt(base_y - height * 0.14), fmt(rr), g, line,
                      fmt(x - rr * 0.3), fmt(base_y - height * 0.14 - rr * 0.3), fmt(rr * 0.3)))
    return "".join(out)


def halo(cx, y, rx):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="#fff3b0" '
            'stroke-width="18" opacity="0.55"/>'
            % (fmt(cx), fmt(y), fmt(rx), fmt(rx * 0.28)) +
            '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-width="9" '
            'opacity="0.95"/><ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" '
            'stroke-width="3.5"/>'
            % (fmt(cx), fmt(y), fmt(rx), fmt(rx * 0.28), GOLD_DARK, fmt(cx), fmt(y), fmt(rx),
               fmt(rx * 0.28), GOLD_LIGHT))


# ---- toppers by family ---------------------------------------------------------------------

def topper_sprout(b, c):
    x, y = b.cx, b.top + 4
    stem = ('<path d="M%s,%s Q%s,%s %s,%s" stroke="#6aa84f" stroke-width="6" fill="none" '
            'stroke-linecap="round"/>' % (fmt(x), fmt(y + 6), fmt(x + 2), fmt(y - 10), fmt(x - 1),
                                          fmt(y - 20)))
    green, dark = "#a8e07a", "#4f8a3a"
    p = b.pos
    if p == 0:
        return stem + leaf_shape(x - 1, y - 16, 30, 40, green, dark)
    if p == 1:
        return stem + leaf_shape(x - 1, y - 16, 30, 48, green, dark) + \
            leaf_shape(x - 1, y - 16, 26, -42, green, dark)
    if p == 2:
        bud = ('<ellipse cx="%s" cy="%s" rx="9" ry="12" fill="#ffb3c7" stroke="#c25b7a" '
               'stroke-width="3.5"/>' % (fmt(x - 1), fmt(y - 30)))
        return stem + leaf_shape(x, y - 12, 26, 62, green, dark) + \
            leaf_shape(x, y - 12, 24, -58, green, dark) + bud
    if p == 3:
        return stem + leaf_shape(x, y - 10, 26, 66, green, dark) + \
            leaf_shape(x, y - 10, 24, -62, green, dark) + \
            flower(x - 1, y - 30, 16, "#fff3a8", "#ff9e5e", "#c9793a")
    curl = ('<path d="M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s" stroke="#6aa84f" '
            'stroke-width="6" fill="none" stroke-linecap="round"/>'
            % (fmt(x), fmt(y + 6), fmt(x + 4), fmt(y - 14), fmt(x + 22), fmt(y - 24),
               fmt(x + 20), fmt(y - 38), fmt(x + 18), fmt(y - 50), fmt(x + 2), fmt(y - 46),
               fmt(x + 6), fmt(y - 36)))
    return curl + leaf_shape(x + 2, y - 8, 30, -60, green, dark) + \
        leaf_shape(x + 14, y - 26, 24, 70, green, dark) + \
        flower(x + 26, y - 46, 12, "#ffd1f0", "#ffe27a", "#b0608f", petals=6)


def ears(b, c, kind):
    out = []
    for side in (-1, 1):
        ex = b.cx + side * b.rx * 0.52
        ey = b.top + b.ry * 0.22
        if kind == "round":
            out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#bodyfill)" stroke="%s" '
                       'stroke-width="5.5"/><circle cx="%s" cy="%s" r="%s" fill="%s"/>'
                       % (fmt(ex), fmt(ey - 4), fmt(b.rx * 0.22), c["line"], fmt(ex),
                          fmt(ey - 3), fmt(b.rx * 0.11), c["cheek"]))
        elif kind == "cat":
            w = b.rx * 0.26
            d = ("M%s,%s L%s,%s L%s,%s Z" % (fmt(ex - w), fmt(ey + 10), fmt(ex + side * 4),
                                              fmt(ey - b.ry * 0.42), fmt(ex + w), fmt(ey + 6)))
            out.append('<path d="%s" fill="url(#bodyfill)" stroke="%s" stroke-width="5.5" '
                       'stroke-linejoin="round"/>' % (d, c["line"]))
            d2 = ("M%s,%s L%s,%s L%s,%s Z" % (fmt(ex - w * 0.45), fmt(ey + 4),
                                               fmt(ex + side * 3), fmt(ey - b.ry * 0.28),
                                               fmt(ex + w * 0.45), fmt(ey + 2)))
            out.append('<path d="%s" fill="%s" stroke-linejoin="round"/>' % (d2, c["cheek"]))
        elif kind == "bunny":
            out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%s %s %s)" '
                       'fill="url(#bodyfill)" stroke="%s" stroke-width="5.5"/>'
                       '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%s %s %s)" '
                       'fill="%s"/>'
                       % (fmt(ex * 0.3 + b.cx * 0.7 + side * 12), fmt(b.top - 14),
                          fmt(b.rx * 0.16), fmt(b.ry * 0.42), fmt(side * 14), fmt(ex),
                          fmt(b.top), c["line"],
                          fmt(ex * 0.3 + b.cx * 0.7 + side * 12), fmt(b.top - 12),
                          fmt(b.rx * 0.07), fmt(b.ry * 0.28), fmt(side * 14), fmt(ex),
                          fmt(b.top), c["cheek"]))
    return "".join(out)


def topper_critter(b, c):
    p = b.pos
    if p == 0:  # strawberry: round ears and a tiny leaf cap
        return ears(b, c, "round") + leaf_shape(b.cx - 4, b.top + 6, 22, -50, "#8fd16a", "#4f8a3a") \
            + leaf_shape(b.cx + 4, b.top + 6, 22, 50, "#8fd16a", "#4f8a3a")
    if p == 1:  # aqua: a water-drop tuft
        return ('<path d="M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z" fill="%s" stroke="%s" '
                'stroke-width="5" stroke-linejoin="round"/>'
                % (fmt(b.cx - 14), fmt(b.top + 10), fmt(b.cx - 16), fmt(b.top - 12),
                   fmt(b.cx + 2), fmt(b.top - 22), fmt(b.cx + 6), fmt(b.top - 34),
                   fmt(b.cx + 18), fmt(b.top - 14), fmt(b.cx + 16), fmt(b.top + 4),
                   fmt(b.cx + 14), fmt(b.top + 10), c["light"], c["line"]))
    if p == 2:  # apricot: cat ears
        return ears(b, c, "cat")
    if p == 3:  # lavender: bunny ears
        return ears(b, c, "bunny")
    # lime: two bobbing antennae
    out = []
    for side in (-1, 1):
        x0 = b.cx + side * 16
        out.append('<path d="M%s,%s Q%s,%s %s,%s" stroke="%s" stroke-width="5" fill="none" '
                   'stroke-linecap="round"/><circle cx="%s" cy="%s" r="9" fill="%s" stroke="%s" '
                   'stroke-width="4"/>'
                   % (fmt(x0), fmt(b.top + 10), fmt(x0 + side * 4), fmt(b.top - 16),
                      fmt(x0 + side * 16), fmt(b.top - 28), c["line"], fmt(x0 + side * 16),
                      fmt(b.top - 30), "#fff38a", c["line"]))
    return "".join(out)


def bow(x, y, s, fill, line):
    d1 = ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z"
          % (fmt(x), fmt(y), fmt(x - s * 0.6), fmt(y - s * 0.9), fmt(x - s * 1.3),
             fmt(y - s * 0.5), fmt(x - s * 1.2), fmt(y + s * 0.1), fmt(x - s * 1.1),
             fmt(y + s * 0.7), fmt(x - s * 0.5), fmt(y + s * 0.5), fmt(x), fmt(y)))
    mirror = '<g transform="translate(%s,0) scale(-1,1)">' % fmt(2 * x)
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
            '%s<path d="%s" fill="%s" stroke="%s" stroke-width="4" stroke-linejoin="round"/></g>'
            '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="4"/>'
            % (d1, fill, line, mirror, d1, fill, line, fmt(x), fmt(y), fmt(s * 0.3), fill, line))


def topper_blossom(b, c):
    p = b.pos
    x, y = b.cx, b.top + 6
    if p == 0:  # coral: a big bow
        return bow(x + b.rx * 0.35, y + 6, 22, "#ffffff", c["line"])
    if p == 1:  # periwinkle: a flower crown of three
        return (flower(x - 30, y + 10, 14, "#ffffff", "#ffd36b", c["line"], rot=-20) +
                flower(x, y - 2, 17, "#ffe0f0", "#ffd36b", c["line"]) +
                flower(x + 30, y + 10, 14, "#ffffff", "#ffd36b", c["line"], rot=20))
    if p == 2:  # honey: a little beret with a stalk
        return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ff9a8a" stroke="%s" '
                'stroke-width="5" transform="rotate(-12 %s %s)"/>'
                '<path d="M%s,%s q2,-12 8,-14" stroke="%s" stroke-width="5" fill="none" '
                'stroke-linecap="round"/>'
                % (fmt(x - 6), fmt(y + 4), fmt(b.rx * 0.55), fmt(b.ry * 0.2), c["line"],
                   fmt(x), fmt(y), fmt(x - 6), fmt(y - b.ry * 0.16), c["line"]))
    if p == 3:  # seafoam: a leaf hat with a dewdrop
        return (leaf_shape(x - 6, y + 12, 44, -70, "#9fe3b5", "#3f8a66", width=0.55) +
                leaf_shape(x + 6, y + 12, 44, 70, "#9fe3b5", "#3f8a66", width=0.55) +
                '<circle cx="%s" cy="%s" r="8" fill="#e8fbff" stroke="#5aa6c8" stroke-width="3"/>'
                % (fmt(x), fmt(y - 4)))
    # rose: a rose on the side and a little heart
    return (flower(x + b.rx * 0.45, y + 14, 20, "#ff8fb8", "#ffd1e1", "#b04a74", petals=6) +
            '<path d="%s" fill="#ff6f9c" stroke="#b04a74" stroke-width="3.5"/>'
            % heart_path(x - b.rx * 0.3, y, 9))


def topper_fairy(b, c):
    p = b.pos
    x, y = b.cx, b.top + 6
    tuft = ('<path d="M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s" fill="%s" stroke="%s" '
            'stroke-width="5" stroke-linejoin="round"/>'
            % (fmt(x - 16), fmt(y + 6), fmt(x - 18), fmt(y - 18), fmt(x + 6), fmt(y - 26),
               fmt(x + 10), fmt(y - 10), fmt(x + 20), fmt(y - 20), fmt(x + 24), fmt(y + 2),
               fmt(x + 16), fmt(y + 8), c["light"], c["line"]))
    extra = [
        sparkle(x + 2, y - 30, 13),
        flower(x + 2, y - 18, 15, "#ffffff", "#ffe27a", c["line"]),
        '<path d="%s" fill="#fff38a" stroke="#d89b1e" stroke-width="3.5" stroke-linejoin="round"/>'
        % star_path(x + 2, y - 22, 16),
        '<circle cx="%s" cy="%s" r="12" fill="#ffffff" stroke="%s" stroke-width="4"/>'
        '<circle cx="%s" cy="%s" r="5" fill="#fff7c2"/>' % (fmt(x + 2), fmt(y - 24), c["line"],
                                                            fmt(x - 1), fmt(y - 27)),
        '<path d="%s" fill="#ff7fa8" stroke="#b04a74" stroke-width="3.5"/>'
        % heart_path(x + 2, y - 22, 12),
    ][p]
    return tuft + extra


CROWN_GEMS = [["#ff7fa8"], ["#7fd3ff", "#ff7fa8"], ["#9cf0b5", "#ff7fa8", "#9cf0b5"],
              ["#c89bff", "#7fd3ff", "#c89bff"], ["#ff7fa8", "#7fd3ff", "#9cf0b5"]]


def topper_royal(b, c):
    w = b.rx * (0.62 + 0.05 * b.pos)
    h = 30 + 3 * b.pos
    return crown(b.cx, b.top + 12, w, h, 3 if b.pos < 3 else 4, CROWN_GEMS[b.pos])


def topper_celestial(b, c):
    w = b.rx * (0.78 + 0.03 * b.pos)
    h = 38 + 3 * b.pos
    gems = ["#ff7fa8", "#7fd3ff", "#ffffff", "#9cf0b5", "#c89bff"]
    return crown(b.cx, b.top + 14, w, h, 5, gems[:3 + (b.pos >= 3) * 2], grand=True)


# ---- face and body marks -------------------------------------------------------------------

def eyes(b, c):
    level, p = b.level, b.pos
    ey = b.cy + b.ry * 0.02
    dx = b.rx * 0.36
    s = 0.75 + b.rx / 190.0  # eye scale grows a little with the body
    style = ["dot", "happy", "sparkle", "oval", "wink"][(level * 3 + b.tier) % 5]
    if level >= 26:
        style = "star" if level in (28, 30) else "sparkle"
    if level == 1:
        style = "dot"
    out = []
    for side in (-1, 1):
        x = b.cx + side * dx
        if style == "happy" or (style == "wink" and side == 1):
            out.append('<path d="M%s,%s Q%s,%s %s,%s" stroke="%s" stroke-width="%s" fill="none" '
                       'stroke-linecap="round"/>'
                       % (fmt(x - 10 * s), fmt(ey + 3 * s), fmt(x), fmt(ey - 10 * s),
                          fmt(x + 10 * s), fmt(ey + 3 * s), INK, fmt(5.5 * s)))
            continue
        if style == "dot":
            rx, ry = 8 * s, 10 * s
        elif style == "oval":
            rx, ry = 7.5 * s, 12.5 * s
        else:
            rx, ry = 10.5 * s, 13 * s
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                   % (fmt(x), fmt(ey), fmt(rx), fmt(ry), INK))
        if style in ("sparkle", "star"):
            out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.55"/>'
                       % (fmt(x), fmt(ey + ry * 0.45), fmt(rx * 0.7), fmt(ry * 0.35),
                          c["line"] if level < 26 else "#8a7dff"))
        if style == "star":
            out.append('<path d="%s" fill="#ffffff"/>' % star_path(x - rx * 0.25, ey - ry * 0.3,
                                                                  rx * 0.55))
        else:
            out.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>'
                       % (fmt(x - rx * 0.3), fmt(ey - ry * 0.38), fmt(rx * 0.42)))
        out.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="0.9"/>'
                   % (fmt(x + rx * 0.35), fmt(ey + ry * 0.3), fmt(rx * 0.18)))
    return "".join(out)


def mouth(b, c):
    my = b.cy + b.ry * 0.24
    s = 0.75 + b.rx / 190.0
    style = ["smile", "open", "cat", "w", "grin"][(b.level * 2 + b.tier) % 5]
    if b.level == 1:
        style = "smile"
    x = b.cx
    sw = fmt(4.5 * s)
    if style == "smile":
        return ('<path d="M%s,%s Q%s,%s %s,%s" stroke="%s" stroke-width="%s" fill="none" '
                'stroke-linecap="round"/>' % (fmt(x - 8 * s), fmt(my), fmt(x), fmt(my + 8 * s),
                                              fmt(x + 8 * s), fmt(my), INK, sw))
    if style == "open":
        return ('<path d="M%s,%s Q%s,%s %s,%s Z" fill="%s" stroke="%s" stroke-width="%s" '
                'stroke-linejoin="round"/><ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ff8fa8"/>'
                % (fmt(x - 9 * s), fmt(my - 1), fmt(x), fmt(my + 18 * s), fmt(x + 9 * s),
                   fmt(my - 1), INK, INK, fmt(3 * s), fmt(x), fmt(my + 7 * s), fmt(5 * s),
                   fmt(3.2 * s)))
    if style == "cat":
        return ('<path d="M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s" stroke="%s" stroke-width="%s" '
                'fill="none" stroke-linecap="round" stroke-linejoin="round"/>'
                % (fmt(x - 11 * s), fmt(my), fmt(x - 5.5 * s), fmt(my + 8 * s), fmt(x),
                   fmt(my + 1), fmt(x + 5.5 * s), fmt(my + 8 * s), fmt(x + 11 * s), fmt(my), INK,
                   sw))
    if style == "w":
        return ('<path d="M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s" stroke="%s" stroke-width="%s" '
                'fill="none" stroke-linecap="round" stroke-linejoin="round"/>'
                % (fmt(x - 10 * s), fmt(my + 1), fmt(x - 5 * s), fmt(my + 9 * s), fmt(x),
                   fmt(my + 2), fmt(x + 5 * s), fmt(my + 9 * s), fmt(x + 10 * s), fmt(my + 1),
                   INK, sw))
    # grin: a wide smile with a tiny tooth
    return ('<path d="M%s,%s Q%s,%s %s,%s Z" fill="%s" stroke="%s" stroke-width="%s" '
            'stroke-linejoin="round"/><path d="M%s,%s h%s v%s h%s Z" fill="#ffffff"/>'
            % (fmt(x - 13 * s), fmt(my - 1), fmt(x), fmt(my + 16 * s), fmt(x + 13 * s),
               fmt(my - 1), INK, INK, fmt(3 * s), fmt(x + 2 * s), fmt(my), fmt(5 * s),
               fmt(5 * s), fmt(-5 * s)))


def cheeks(b, c):
    cy = b.cy + b.ry * 0.18
    dx = b.rx * 0.6
    return "".join('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.6"/>'
                   % (fmt(b.cx + side * dx), fmt(cy), fmt(b.rx * 0.14), fmt(b.rx * 0.085),
                      c["cheek"]) for side in (-1, 1))


def marks(b, c):
    """A mark that tells neighbours of similar colour apart."""
    kind = (b.level * 7) % 6
    out = []
    if b.level >= 26:
        return ""
    if kind == 0:  # belly patch
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.9"/>'
                   % (fmt(b.cx), fmt(b.cy + b.ry * 0.62), fmt(b.rx * 0.42), fmt(b.ry * 0.24),
                      c["belly"]))
    elif kind == 1:  # freckles
        for dx, dy in ((-0.62, 0.02), (-0.52, 0.1), (0.62, 0.02), (0.52, 0.1)):
            out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="0.55"/>'
                       % (fmt(b.cx + dx * b.rx), fmt(b.cy + dy * b.ry - 10), fmt(b.rx * 0.035),
                          c["line"]))
    elif kind == 2:  # forehead stripes
        for k in (-1, 0, 1):
            out.append('<path d="M%s,%s q%s,%s 0,%s" stroke="%s" stroke-width="5" fill="none" '
                       'stroke-linecap="round" opacity="0.35"/>'
                       % (fmt(b.cx + k * b.rx * 0.2), fmt(b.top + b.ry * 0.2), fmt(k * 3),
                          fmt(b.ry * 0.13), fmt(b.ry * 0.26), c["line"]))
    elif kind == 3:  # spots on the sides
        for side in (-1, 1):
            out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.9"/>'
                       % (fmt(b.cx + side * b.rx * 0.66), fmt(b.cy - b.ry * 0.45),
                          fmt(b.rx * 0.12), fmt(b.ry * 0.09), c["accent"]))
    elif kind == 4:  # little heart on the belly
        out.append('<path d="%s" fill="%s" opacity="0.85"/>'
                   % (heart_path(b.cx, b.cy + b.ry * 0.62, b.rx * 0.1), c["accent"]))
    else:  # star on the belly
        out.append('<path d="%s" fill="%s" opacity="0.8"/>'
                   % (star_path(b.cx, b.cy + b.ry * 0.6, b.rx * 0.13), c["belly"]))
    return "".join(out)


def feet_and_arms(b, c):
    out = []
    for side in (-1, 1):
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" '
                   'stroke-width="4.5"/>'
                   % (fmt(b.cx + side * b.rx * 0.38), fmt(b.bottom - 4), fmt(b.rx * 0.2),
                      fmt(b.rx * 0.11), c["shade"], c["line"]))
    if b.tier >= 1:
        for side in (-1, 1):
            out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%s %s %s)" '
                       'fill="%s" stroke="%s" stroke-width="4.5"/>'
                       % (fmt(b.cx + side * b.rx * 0.93), fmt(b.cy + b.ry * 0.3),
                          fmt(b.rx * 0.1), fmt(b.rx * 0.16), fmt(-side * 30),
                          fmt(b.cx + side * b.rx * 0.93), fmt(b.cy + b.ry * 0.3), c["fill"]
                          if b.level not in GRADIENTS else "#ffffff", c["line"]))
    return "".join(out)


def aura_and_sparkles(b, level):
    out = []
    if level >= 26:
        out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#aura)"/>'
                   % (fmt(b.cx), fmt(b.cy - 6), fmt(b.rx * 1.32)))
    if level == 30:
        # soft rainbow rays behind the body
        cols = ["#ffb3c7", "#ffe29a", "#b9f0b9", "#b3dcff", "#d9c2ff"]
        for i in range(10):
            a = math.radians(-90 + 36 * i + 18)
            x1, y1 = b.cx + math.cos(a) * b.rx * 0.6, b.cy + math.sin(a) * b.rx * 0.6
            x2, y2 = b.cx + math.cos(a) * b.rx * 1.35, b.cy + math.sin(a) * b.rx * 1.35
            out.append('<path d="M%s,%s L%s,%s" stroke="%s" stroke-width="16" '
                       'stroke-linecap="round" opacity="0.7"/>'
                       % (fmt(x1), fmt(y1), fmt(x2), fmt(y2), cols[i % 5]))
    return "".join(out)


def foreground_sparkles(b, level):
    if level < 16:
        return ""
    n = 1 + (level - 16) // 3
    spots = [(-1.05, -0.55, 11), (1.05, -0.2, 9), (-0.95, 0.55, 8), (1.0, 0.7, 10),
             (-0.4, -1.25, 8), (0.55, -1.2, 9), (1.2, -0.9, 7), (-1.22, -0.05, 7)]
    out = []
    for i in range(min(n, len(spots))):
        dx, dy, r = spots[i]
        x, y = b.cx + dx * b.rx, b.cy + dy * b.ry
        x = min(max(x, 14), SIZE - 14)
        y = min(max(y, 14), SIZE - 14)
        out.append(sparkle(x, y, r + (level >= 26) * 3))
    return "".join(out)


def body_shapes(b, c, level):
    path = b.outline()
    out = ['<path d="%s" fill="url(#bodyfill)" stroke="%s" stroke-width="6" '
           'stroke-linejoin="round"/>' % (path, c["line"])]
    out.append('<path d="%s" fill="url(#softshade)"/>' % path)
    if level in GRADIENTS:
        # a soft white sheen keeps the gradient bodies pastel
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" opacity="%s"/>'
                   % (fmt(b.cx - b.rx * 0.1), fmt(b.cy - b.ry * 0.1), fmt(b.rx * 0.7), fmt(b.ry * 0.6),
                      "0.2" if level == 30 else "0.35"))
    # shine on the upper left
    out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#shine)" '
               'transform="rotate(-30 %s %s)"/>'
               % (fmt(b.cx - b.rx * 0.45), fmt(b.cy - b.ry * 0.55), fmt(b.rx * 0.28),
                  fmt(b.ry * 0.16), fmt(b.cx - b.rx * 0.45), fmt(b.cy - b.ry * 0.55)))
    return "".join(out)


def puff_svg(level, px):
    b = Body(level)
    c = colours(level)
    parts = [defs(level, c), aura_and_sparkles(b, level)]
    if level >= 26:
        parts.append(halo(b.cx, b.top - 4, b.rx * 0.7))
    if b.tier >= 3:
        parts.append(wings(b, c, big=b.tier >= 4))
    if b.tier == 1 and b.pos == 3:  # bunny ears stand behind the head
        parts.append(topper_critter(b, c))
    parts.append(feet_and_arms(b, c))
    parts.append(body_shapes(b, c, level))
    parts.append(marks(b, c))
    parts.append(cheeks(b, c))
    parts.append(eyes(b, c))
    parts.append(mouth(b, c))
    topper = [topper_sprout, topper_critter, topper_blossom, topper_fairy, topper_royal,
              topper_celestial][b.tier]
    if not (b.tier == 1 and b.pos == 3):
        parts.append(topper(b, c))
    parts.append(foreground_sparkles(b, level))
    name = PALETTE[level - 1][0]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '\n<!-- Puff level %d: %s -->\n%s\n</svg>\n'
            % (px, px, SIZE, SIZE, level, name, "\n".join(p for p in parts if p)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sprites")
    os.makedirs(out_dir, exist_ok=True)
    written = 0
    for level in range(1, 31):
        for name, px in (("%d" % level, 128), ("%d@256" % level, 256)):
            with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
                f.write(puff_svg(level, px))
            written += 1
    with open(os.path.join(out_dir, "puff1_.svg"), "w", encoding="utf-8") as f:
        f.write(puff_svg(1, 128))
    written += 1
    print("make_puff_svgs: wrote %d files to %s" % (written, os.path.normpath(out_dir)))


if __name__ == "__main__":
    main()
