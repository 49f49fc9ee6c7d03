#!/usr/bin/env python3
"""Draws Fernwick's pictures other than the Puffs as SVG files in assets/sprites/.

Each file's width and height are the picture's size in layout units (the 540 x 960 design area),
so the build renders it at exactly that many pixels. The look: soft pastel fills, warm brown
outlines, rounded corners and a gentle top-left light.

Standard library only; deterministic (the few scattered details use a fixed-seed random source).
Usage: tools/make_art_svgs.py [output folder]
"""
import math
import os
import random
import sys

LINE = "#7a5646"        # warm brown outline
LINE_SOFT = "#a8806c"
CREAM = "#fff8ec"
CREAM_DARK = "#f3e2c7"
PINK, PINK_DARK = "#ffb8c9", "#d9738f"
MINT, MINT_DARK = "#a9e5c0", "#4f9c73"
SKY, SKY_DARK = "#a9d8ff", "#4f8fc4"
BUTTER, BUTTER_DARK = "#ffe28a", "#c99a2e"
LILAC, LILAC_DARK = "#d5c2ff", "#8a6fc4"
PEACH, PEACH_DARK = "#ffcfa8", "#c98552"
GRAY, GRAY_DARK = "#dcd6d2", "#9b918b"
GOLD, GOLD_DARK, GOLD_LIGHT = "#ffd35c", "#c98a1c", "#fff2b0"
LEAF, LEAF_DARK, LEAF_LIGHT = "#8fd56f", "#4a8a3a", "#c9f0a8"
GREENS = ["#8fd18a", "#a3dc95", "#7cc47a", "#b5e6a3"]
INK = "#4a3541"

ART = {}      # name -> svg text
GROUPS = {}   # name -> screen group, for the listing


def fmt(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def svg(name, w, h, body, group, defs="", size=None):
    # `size`: the picture's own size when it differs from the drawing's (w x h), which is then
    # scaled to it; the picture is drawn at that size in the game, so it needs no scaling there.
    pw, ph = size if size else (w, h)
    ART[name] = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                 'viewBox="0 0 %d %d"%s>\n%s%s\n</svg>\n'
                 % (pw, ph, w, h, ' preserveAspectRatio="none"' if size else "",
                    ("<defs>%s</defs>\n" % defs) if defs else "", body))
    GROUPS[name] = group


def lin(gid, c1, c2, vertical=True, extra=None):
    stops = [(0, c1), (1, c2)] if extra is None else extra
    xy = 'x1="0" y1="0" x2="0" y2="1"' if vertical else 'x1="0" y1="0" x2="1" y2="0"'
    return ('<linearGradient id="%s" %s>%s</linearGradient>'
            % (gid, xy, "".join('<stop offset="%s" stop-color="%s"/>' % (fmt(o), c)
                                for o, c in stops)))


def rad(gid, c1, c2, cx=0.4, cy=0.35, r=0.75, o1=1, o2=1):
    return ('<radialGradient id="%s" cx="%s" cy="%s" r="%s"><stop offset="0" stop-color="%s" '
            'stop-opacity="%s"/><stop offset="1" stop-color="%s" stop-opacity="%s"/>'
            '</radialGradient>' % (gid, fmt(cx), fmt(cy), fmt(r), c1, fmt(o1), c2, fmt(o2)))


def rrect(x, y, w, h, r, fill, stroke=LINE, sw=4, extra=""):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" '
            'stroke-width="%s"%s/>' % (fmt(x), fmt(y), fmt(w), fmt(h), fmt(r), fill, stroke,
                                       fmt(sw), extra))


def circle(x, y, r, fill, stroke=LINE, sw=4, extra=""):
    return ('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>'
            % (fmt(x), fmt(y), fmt(r), fill, stroke, fmt(sw), extra))


def ellipse(x, y, rx, ry, fill, stroke="none", sw=0, extra=""):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>'
            % (fmt(x), fmt(y), fmt(rx), fmt(ry), fill, stroke, fmt(sw), extra))


def path(d, fill="none", stroke=LINE, sw=4, extra=""):
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
            'stroke-linecap="round"%s/>' % (d, fill, stroke, fmt(sw), extra))


def star_d(x, y, r, points=5, inner=0.45, rot=-90):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + 180.0 * i / points)
        pts.append("%s,%s" % (fmt(x + rr * math.cos(a)), fmt(y + rr * math.sin(a))))
    return "M" + " L".join(pts) + " Z"


def sparkle_d(x, y, r):
    k = r * 0.28
    return ("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z"
            % (fmt(x), fmt(y - r), fmt(x + k), fmt(y - k), fmt(x + r), fmt(y),
               fmt(x + k), fmt(y + k), fmt(x), fmt(y + r), fmt(x - k), fmt(y + k),
               fmt(x - r), fmt(y), fmt(x - k), fmt(y - k), fmt(x), fmt(y - r)))


def heart_d(x, y, s):
    return ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z"
            % (fmt(x), fmt(y + s * 0.9), fmt(x - s * 1.3), fmt(y + s * 0.1), fmt(x - s * 0.7),
               fmt(y - s * 0.9), fmt(x), fmt(y - s * 0.3), fmt(x + s * 0.7), fmt(y - s * 0.9),
               fmt(x + s * 1.3), fmt(y + s * 0.1), fmt(x), fmt(y + s * 0.9)))


def leaf_d(length, width=0.45):
    w = length * width
    return ("M0,0 C%s,%s %s,%s 0,%s C%s,%s %s,%s 0,0 Z"
            % (fmt(w), fmt(-length * 0.25), fmt(w * 0.7), fmt(-length * 0.85), fmt(-length),
               fmt(-w * 0.7), fmt(-length * 0.85), fmt(-w), fmt(-length * 0.25)))


def leaf_g(x, y, length, angle, fill=LEAF, line=LEAF_DARK, sw=4, width=0.45):
    return ('<g transform="translate(%s,%s) rotate(%s)">%s%s</g>'
            % (fmt(x), fmt(y), fmt(angle), path(leaf_d(length, width), fill, line, sw),
               path("M0,%s L0,%s" % (fmt(-length * 0.1), fmt(-length * 0.8)), "none", line,
                    max(2, sw * 0.6), ' opacity="0.6"')))


def shine(x, y, rx, ry, rot=-25, opacity=0.7):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" opacity="%s" '
            'transform="rotate(%s %s %s)"/>' % (fmt(x), fmt(y), fmt(rx), fmt(ry), fmt(opacity),
                                                fmt(rot), fmt(x), fmt(y)))


def mini_puff(x, y, r, fill, line, face=True):
    """A small round Puff used inside other pictures (basket fill, icons, credits)."""
    out = [circle(x, y, r, fill, line, max(2.5, r * 0.1)),
           shine(x - r * 0.38, y - r * 0.45, r * 0.3, r * 0.16, opacity=0.75)]
    if face:
        e = r * 0.32
        out.append(ellipse(x - e, y + r * 0.02, r * 0.1, r * 0.13, INK))
        out.append(ellipse(x + e, y + r * 0.02, r * 0.1, r * 0.13, INK))
        out.append(circle(x - e - r * 0.03, y - r * 0.04, r * 0.04, "#ffffff", "none", 0))
        out.append(circle(x + e - r * 0.03, y - r * 0.04, r * 0.04, "#ffffff", "none", 0))
        out.append(path("M%s,%s Q%s,%s %s,%s" % (fmt(x - r * 0.12), fmt(y + r * 0.25), fmt(x),
                                                 fmt(y + r * 0.36), fmt(x + r * 0.12),
                                                 fmt(y + r * 0.25)), "none", INK,
                        max(1.5, r * 0.07)))
        out.append(ellipse(x - r * 0.58, y + r * 0.2, r * 0.14, r * 0.08, "#ff9fb5",
                           extra=' opacity="0.6"'))
        out.append(ellipse(x + r * 0.58, y + r * 0.2, r * 0.14, r * 0.08, "#ff9fb5",
                           extra=' opacity="0.6"'))
    return "".join(out)


PUFF_COLOURS = [("#b7ebc9", "#3f8f5f"), ("#ffd0b3", "#b8683e"), ("#fff0a0", "#a98b22"),
                ("#bfe2ff", "#3f78a8"), ("#e3d2ff", "#7a5ab0"), ("#ffc2d1", "#b8506e")]


# ---- currency ------------------------------------------------------------------------------

def coin(cx, cy, r, sw=None, emboss=True):
    sw = sw if sw is not None else max(2.5, r * 0.12)
    out = [circle(cx, cy + r * 0.1, r, GOLD_DARK, GOLD_DARK, sw),
           circle(cx, cy, r, "url(#coin)", "#b07514", sw),
           circle(cx, cy, r * 0.72, "none", "#e0a83a", max(1.5, r * 0.07))]
    if emboss:
        out.append(path(star_d(cx, cy + r * 0.02, r * 0.42, inner=0.5), "#ffe9a0", "#d69a2a",
                        max(1.2, r * 0.06)))
    out.append(shine(cx - r * 0.4, cy - r * 0.45, r * 0.28, r * 0.14, opacity=0.85))
    return "".join(out)


COIN_DEFS = ('<radialGradient id="coin" cx="0.4" cy="0.35" r="0.7"><stop offset="0" '
             'stop-color="#fff3b8"/><stop offset="0.6" stop-color="#ffd35c"/><stop offset="1" '
             'stop-color="#f2b43c"/></radialGradient>')
LEAF_DEFS = ('<linearGradient id="leafg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" '
             'stop-color="#c9f3a8"/><stop offset="1" stop-color="#6fc25a"/></linearGradient>')


def leaf_icon(cx, cy, size, sw):
    """The leaf currency: a glossy leaf tilted to the right with a curled stem."""
    length = size * 0.92
    return ('<g transform="translate(%s,%s) rotate(35)">%s%s%s</g>'
            % (fmt(cx - size * 0.12), fmt(cy + size * 0.4),
               path(leaf_d(length, 0.5), "url(#leafg)", LEAF_DARK, sw),
               path("M0,%s Q%s,%s 0,%s" % (fmt(-length * 0.08), fmt(length * 0.06),
                                            fmt(-length * 0.45), fmt(-length * 0.85)),
                    "none", LEAF_DARK, sw * 0.65, ' opacity="0.7"'),
               path("M0,0 q%s,%s %s,%s" % (fmt(-size * 0.02), fmt(size * 0.1),
                                           fmt(-size * 0.1), fmt(size * 0.14)),
                    "none", LEAF_DARK, sw))) + \
        shine(cx - size * 0.05, cy - size * 0.18, size * 0.12, size * 0.06, rot=-55)


def heart_icon(cx, cy, s, sw):
    return (path(heart_d(cx, cy, s), "url(#heartg)", "#c2506e", sw) +
            shine(cx - s * 0.45, cy - s * 0.35, s * 0.22, s * 0.12, rot=-35, opacity=0.8))


HEART_DEFS = rad("heartg", "#ffc2d1", "#ff6f93", 0.4, 0.3, 0.8)


def make_currency():
    g = "Shared: currencies and pickups"
    svg("gold", 64, 64, coin(32, 30, 27), g, COIN_DEFS)
    svg("leaf", 64, 64, leaf_icon(33, 31, 64, 3.5), g, LEAF_DEFS)
    svg("gold_drop", 40, 40, coin(20, 19, 16), g, COIN_DEFS)
    svg("coin", 48, 48, coin(24, 22, 19), g, COIN_DEFS)
    svg("leaf_pickup", 48, 48, leaf_icon(25, 23, 48, 3), g, LEAF_DEFS)
    svg("heart", 48, 48, heart_icon(24, 24, 19, 3), g, HEART_DEFS)
    # big forms shown by the paper box
    pile = "".join(coin(x, y, 40) for x, y in ((88, 176), (168, 176), (128, 150), (96, 116),
                                                (164, 120), (128, 84)))
    glow = circle(128, 130, 118, "url(#glow)", "none", 0)
    spark = "".join(path(sparkle_d(x, y, r), "#fffbe0", "#f0b93a", 2.5)
                    for x, y, r in ((40, 60, 14), (220, 80, 11), (214, 200, 9)))
    svg("gold@256", 256, 256, glow + pile + spark, "Boxes",
        COIN_DEFS + rad("glow", "#fff6c8", "#fff6c8", 0.5, 0.5, 0.5, 0.9, 0))
    svg("leaf@256", 256, 256, circle(128, 130, 118, "url(#glow)", "none", 0) +
        leaf_icon(128, 128, 210, 8) + spark, "Boxes",
        LEAF_DEFS + rad("glow", "#eaffd8", "#eaffd8", 0.5, 0.5, 0.5, 0.9, 0))


# ---- icons ---------------------------------------------------------------------------------

def round_plate(cx, cy, r, fill, dark):
    return (circle(cx, cy + 4, r, dark, dark, 4) + circle(cx, cy, r, fill, LINE, 4) +
            shine(cx - r * 0.4, cy - r * 0.5, r * 0.35, r * 0.15, opacity=0.6))


def glyph(kind, cx, cy, s):
    """Simple white-and-brown glyphs drawn in a box of size s centred on (cx, cy)."""
    h = s / 2
    w = "#ffffff"
    if kind == "shop":  # a little shop bag
        return (path("M%s,%s L%s,%s L%s,%s L%s,%s Z" % (fmt(cx - h * 0.7), fmt(cy - h * 0.25),
                                                      fmt(cx + h * 0.7), fmt(cy - h * 0.25),
                                                      fmt(cx + h * 0.8), fmt(cy + h * 0.8),
                                                      fmt(cx - h * 0.8), fmt(cy + h * 0.8)),
                     w, LINE, 4) +
                path("M%s,%s C%s,%s %s,%s %s,%s" % (fmt(cx - h * 0.35), fmt(cy - h * 0.2),
                                                  fmt(cx - h * 0.35), fmt(cy - h * 0.9),
                                                  fmt(cx + h * 0.35), fmt(cy - h * 0.9),
                                                  fmt(cx + h * 0.35), fmt(cy - h * 0.2)),
                     "none", LINE, 4) +
                leaf_g(cx, cy + h * 0.55, h * 0.6, 20, LEAF, LEAF_DARK, 3))
    if kind == "book":
        return (path("M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z"
                     % (fmt(cx), fmt(cy - h * 0.5), fmt(cx - h * 0.5), fmt(cy - h * 0.8),
                        fmt(cx - h * 0.9), fmt(cy - h * 0.6), fmt(cx - h * 0.9), fmt(cy + h * 0.7),
                        fmt(cx - h * 0.5), fmt(cy + h * 0.5), fmt(cx), fmt(cy + h * 0.75)),
                     w, LINE, 4) +
                path("M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z"
                     % (fmt(cx), fmt(cy - h * 0.5), fmt(cx + h * 0.5), fmt(cy - h * 0.8),
                        fmt(cx + h * 0.9), fmt(cy - h * 0.6), fmt(cx + h * 0.9), fmt(cy + h * 0.7),
                        fmt(cx + h * 0.5), fmt(cy + h * 0.5), fmt(cx), fmt(cy + h * 0.75)),
                     "#fff4d6", LINE, 4) +
                path(heart_d(cx - h * 0.45, cy + h * 0.05, h * 0.2), "#ff8fab", "none", 0))
    if kind == "gear":
        teeth = []
        for i in range(8):
            a = math.radians(i * 45)
            teeth.append(circle(cx + math.cos(a) * h * 0.68, cy + math.sin(a) * h * 0.68,
                                h * 0.2, w, LINE, 4))
        return ("".join(teeth) + circle(cx, cy, h * 0.62, w, LINE, 4) +
                circle(cx, cy, h * 0.24, "#ffd1dc", LINE, 4))
    if kind == "mail":
        return (rrect(cx - h * 0.85, cy - h * 0.55, h * 1.7, h * 1.15, 6, w) +
                path("M%s,%s L%s,%s L%s,%s" % (fmt(cx - h * 0.8), fmt(cy - h * 0.48), fmt(cx),
                                              fmt(cy + h * 0.12), fmt(cx + h * 0.8),
                                              fmt(cy - h * 0.48)), "none", LINE, 4) +
                path(heart_d(cx, cy + h * 0.18, h * 0.16), "#ff8fab", "none", 0))
    if kind == "ticket":
        return (path("M%s,%s L%s,%s L%s,%s A%s,%s 0 0 0 %s,%s L%s,%s L%s,%s L%s,%s "
                     "A%s,%s 0 0 0 %s,%s Z"
                     % (fmt(cx - h * 0.9), fmt(cy - h * 0.45), fmt(cx + h * 0.9),
                        fmt(cy - h * 0.45), fmt(cx + h * 0.9), fmt(cy - h * 0.15),
                        fmt(h * 0.15), fmt(h * 0.15), fmt(cx + h * 0.9), fmt(cy + h * 0.15),
                        fmt(cx + h * 0.9), fmt(cy + h * 0.45), fmt(cx - h * 0.9),
                        fmt(cy + h * 0.45), fmt(cx - h * 0.9), fmt(cy + h * 0.15),
                        fmt(h * 0.15), fmt(h * 0.15), fmt(cx - h * 0.9), fmt(cy - h * 0.15)),
                     "#ffe9a8", LINE, 4) +
                path("M%s,%s L%s,%s" % (fmt(cx + h * 0.3), fmt(cy - h * 0.35), fmt(cx + h * 0.3),
                                        fmt(cy + h * 0.35)), "none", LINE, 3,
                     ' stroke-dasharray="5 5"') +
                path(star_d(cx - h * 0.25, cy, h * 0.25), "#ff9fb5", "none", 0))
    if kind == "trophy":
        return (path("M%s,%s L%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z"
                     % (fmt(cx - h * 0.55), fmt(cy - h * 0.7), fmt(cx + h * 0.55),
                        fmt(cy - h * 0.7), fmt(cx + h * 0.55), fmt(cy + h * 0.1), fmt(cx),
                        fmt(cy + h * 0.2), fmt(cx - h * 0.55), fmt(cy + h * 0.1),
                        fmt(cx - h * 0.55), fmt(cy - h * 0.7)), GOLD, LINE, 4) +
                path("M%s,%s q%s,0 %s,%s q0,%s %s,%s" % (fmt(cx - h * 0.55), fmt(cy - h * 0.55),
                                                         fmt(-h * 0.35), fmt(-h * 0.3),
                                                         fmt(h * 0.25), fmt(h * 0.3),
                                                         fmt(h * 0.3), fmt(h * 0.3)),
                     "none", LINE, 4) +
                path("M%s,%s q%s,0 %s,%s q0,%s %s,%s" % (fmt(cx + h * 0.55), fmt(cy - h * 0.55),
                                                         fmt(h * 0.35), fmt(h * 0.3),
                                                         fmt(h * 0.25), fmt(h * 0.3),
                                                         fmt(-h * 0.3), fmt(h * 0.3)),
                     "none", LINE, 4) +
                rrect(cx - h * 0.12, cy + h * 0.18, h * 0.24, h * 0.35, 2, GOLD) +
                rrect(cx - h * 0.45, cy + h * 0.5, h * 0.9, h * 0.28, 5, "#ffb8c9") +
                path(star_d(cx, cy - h * 0.3, h * 0.22), "#fff6c8", "none", 0))
    if kind == "basket":
        return (basket_shape(cx, cy + h * 0.1, h * 1.7, h * 1.05, 4) +
                mini_puff(cx, cy - h * 0.35, h * 0.38, "#b7ebc9", "#3f8f5f", face=False))
    if kind == "tree":
        return (path("M%s,%s L%s,%s" % (fmt(cx), fmt(cy + h * 0.85), fmt(cx), fmt(cy)),
                     "none", "#8a5a3c", 9) +
                circle(cx - h * 0.35, cy - h * 0.15, h * 0.4, GREENS[0], LEAF_DARK, 4) +
                circle(cx + h * 0.35, cy - h * 0.15, h * 0.4, GREENS[1], LEAF_DARK, 4) +
                circle(cx, cy - h * 0.5, h * 0.45, GREENS[3], LEAF_DARK, 4) +
                circle(cx + h * 0.15, cy - h * 0.3, h * 0.12, "#ffb8c9", "none", 0))
    if kind == "plane":
        return paper_plane_shape(cx, cy, s * 0.9, 4)
    if kind == "close":
        return (path("M%s,%s L%s,%s M%s,%s L%s,%s" % (fmt(cx - h * 0.45), fmt(cy - h * 0.45),
                                                      fmt(cx + h * 0.45), fmt(cy + h * 0.45),
                                                      fmt(cx + h * 0.45), fmt(cy - h * 0.45),
                                                      fmt(cx - h * 0.45), fmt(cy + h * 0.45)),
                     "none", LINE, 13) +
                path("M%s,%s L%s,%s M%s,%s L%s,%s" % (fmt(cx - h * 0.45), fmt(cy - h * 0.45),
                                                      fmt(cx + h * 0.45), fmt(cy + h * 0.45),
                                                      fmt(cx + h * 0.45), fmt(cy - h * 0.45),
                                                      fmt(cx - h * 0.45), fmt(cy + h * 0.45)),
                     "none", w, 6))
    if kind in ("next", "prev"):
        k = 1 if kind == "next" else -1
        d = "M%s,%s L%s,%s L%s,%s" % (fmt(cx - k * h * 0.25), fmt(cy - h * 0.5),
                                      fmt(cx + k * h * 0.3), fmt(cy), fmt(cx - k * h * 0.25),
                                      fmt(cy + h * 0.5))
        return path(d, "none", LINE, 14) + path(d, "none", w, 7)
    if kind == "pause":
        return (rrect(cx - h * 0.45, cy - h * 0.55, h * 0.32, h * 1.1, 5, w) +
                rrect(cx + h * 0.13, cy - h * 0.55, h * 0.32, h * 1.1, 5, w))
    if kind == "play":
        return path("M%s,%s L%s,%s L%s,%s Z" % (fmt(cx - h * 0.35), fmt(cy - h * 0.55),
                                                 fmt(cx + h * 0.55), fmt(cy), fmt(cx - h * 0.35),
                                                 fmt(cy + h * 0.55)), w, LINE, 4)
    if kind == "home":
        return (path("M%s,%s L%s,%s L%s,%s Z" % (fmt(cx - h * 0.75), fmt(cy - h * 0.05), fmt(cx),
                                                  fmt(cy - h * 0.75), fmt(cx + h * 0.75),
                                                  fmt(cy - h * 0.05)), "#ff9fb5", LINE, 4) +
                rrect(cx - h * 0.5, cy - h * 0.1, h, h * 0.75, 4, w) +
                rrect(cx - h * 0.15, cy + h * 0.2, h * 0.3, h * 0.45, 3, "#ffe28a"))
    if kind == "video":
        return (rrect(cx - h * 0.8, cy - h * 0.5, h * 1.6, h * 1.0, 8, w) +
                path("M%s,%s L%s,%s L%s,%s Z" % (fmt(cx - h * 0.22), fmt(cy - h * 0.3),
                                                  fmt(cx + h * 0.32), fmt(cy),
                                                  fmt(cx - h * 0.22), fmt(cy + h * 0.3)),
                     "#ff8fab", "#d9738f", 3))
    if kind == "music":
        return (path("M%s,%s L%s,%s L%s,%s L%s,%s" % (fmt(cx - h * 0.25), fmt(cy + h * 0.45),
                                                      fmt(cx - h * 0.25), fmt(cy - h * 0.55),
                                                      fmt(cx + h * 0.55), fmt(cy - h * 0.7),
                                                      fmt(cx + h * 0.55), fmt(cy + h * 0.3)),
                     "none", LINE, 5) +
                ellipse(cx - h * 0.45, cy + h * 0.45, h * 0.25, h * 0.2, w, LINE, 4) +
                ellipse(cx + h * 0.35, cy + h * 0.3, h * 0.25, h * 0.2, w, LINE, 4))
    if kind == "sfx":
        return (path("M%s,%s L%s,%s L%s,%s L%s,%s L%s,%s L%s,%s Z"
                     % (fmt(cx - h * 0.75), fmt(cy - h * 0.25), fmt(cx - h * 0.4),
                        fmt(cy - h * 0.25), fmt(cx), fmt(cy - h * 0.6), fmt(cx), fmt(cy + h * 0.6),
                        fmt(cx - h * 0.4), fmt(cy + h * 0.25), fmt(cx - h * 0.75),
                        fmt(cy + h * 0.25)), w, LINE, 4) +
                path("M%s,%s q%s,%s 0,%s M%s,%s q%s,%s 0,%s"
                     % (fmt(cx + h * 0.25), fmt(cy - h * 0.3), fmt(h * 0.3), fmt(h * 0.3),
                        fmt(h * 0.6), fmt(cx + h * 0.45), fmt(cy - h * 0.55), fmt(h * 0.5),
                        fmt(h * 0.55), fmt(h * 1.1)), "none", LINE, 4))
    if kind == "push":  # a bell
        return (path("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s L%s,%s Z"
                     % (fmt(cx - h * 0.65), fmt(cy + h * 0.4), fmt(cx - h * 0.5),
                        fmt(cy - h * 0.75), fmt(cx), fmt(cy - h * 0.7), fmt(cx + h * 0.5),
                        fmt(cy - h * 0.75), fmt(cx + h * 0.65), fmt(cy + h * 0.4),
                        fmt(cx - h * 0.65), fmt(cy + h * 0.4)), BUTTER, LINE, 4) +
                circle(cx, cy + h * 0.55, h * 0.14, w, LINE, 3))
    if kind == "language":
        return (circle(cx, cy, h * 0.75, "#bfe2ff", LINE, 4) +
                ellipse(cx, cy, h * 0.32, h * 0.75, "none", LINE, 3) +
                path("M%s,%s L%s,%s M%s,%s q%s,%s %s,0 M%s,%s q%s,%s %s,0"
                     % (fmt(cx - h * 0.75), fmt(cy), fmt(cx + h * 0.75), fmt(cy),
                        fmt(cx - h * 0.6), fmt(cy - h * 0.4), fmt(h * 0.6), fmt(h * 0.15),
                        fmt(h * 1.2), fmt(cx - h * 0.6), fmt(cy + h * 0.4), fmt(h * 0.6),
                        fmt(-h * 0.15), fmt(h * 1.2)), "none", LINE, 3))
    if kind == "copy":
        return (rrect(cx - h * 0.55, cy - h * 0.7, h * 0.95, h * 1.1, 6, "#e8f4ff") +
                rrect(cx - h * 0.35, cy - h * 0.4, h * 0.95, h * 1.1, 6, w))
    if kind == "lock":
        return (path("M%s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s"
                     % (fmt(cx - h * 0.4), fmt(cy), fmt(cx - h * 0.4), fmt(cy - h * 0.3),
                        fmt(h * 0.4), fmt(h * 0.4), fmt(cx + h * 0.4), fmt(cy - h * 0.3),
                        fmt(cx + h * 0.4), fmt(cy)), "none", LINE, 7) +
                path("M%s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s"
                     % (fmt(cx - h * 0.4), fmt(cy), fmt(cx - h * 0.4), fmt(cy - h * 0.3),
                        fmt(h * 0.4), fmt(h * 0.4), fmt(cx + h * 0.4), fmt(cy - h * 0.3),
                        fmt(cx + h * 0.4), fmt(cy)), "none", GRAY, 3) +
                rrect(cx - h * 0.65, cy - h * 0.05, h * 1.3, h * 0.85, 8, BUTTER) +
                circle(cx, cy + h * 0.3, h * 0.12, LINE, "none", 0) +
                rrect(cx - h * 0.05, cy + h * 0.3, h * 0.1, h * 0.25, 2, LINE, "none", 0))
    if kind == "clock":
        return (circle(cx, cy, h * 0.8, w, LINE, 4) +
                path("M%s,%s L%s,%s L%s,%s" % (fmt(cx), fmt(cy - h * 0.5), fmt(cx), fmt(cy),
                                              fmt(cx + h * 0.35), fmt(cy + h * 0.2)),
                     "none", LINE, 4))
    if kind == "link":
        return (circle(cx - h * 0.1, cy - h * 0.3, h * 0.3, w, LINE, 4) +
                path("M%s,%s Q%s,%s %s,%s" % (fmt(cx - h * 0.65), fmt(cy + h * 0.65),
                                              fmt(cx - h * 0.1), fmt(cy - h * 0.15),
                                              fmt(cx + h * 0.45), fmt(cy + h * 0.65)),
                     w, LINE, 4) +
                circle(cx + h * 0.5, cy + h * 0.3, h * 0.28, "#a9e5c0", LINE, 3) +
                path("M%s,%s L%s,%s L%s,%s" % (fmt(cx + h * 0.36), fmt(cy + h * 0.3),
                                              fmt(cx + h * 0.47), fmt(cy + h * 0.42),
                                              fmt(cx + h * 0.65), fmt(cy + h * 0.18)),
                     "none", LINE, 3))
    raise ValueError(kind)


def basket_shape(cx, cy, w, h, sw):
    """A woven basket body (front) in a w x h box centred on (cx, cy)."""
    x0, x1 = cx - w / 2, cx + w / 2
    y0, y1 = cy - h / 2, cy + h / 2
    body = ("M%s,%s L%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z"
            % (fmt(x0), fmt(y0), fmt(x1), fmt(y0), fmt(x1 - w * 0.04), fmt(y1 - h * 0.05),
               fmt(x1 - w * 0.14), fmt(y1), fmt(x0 + w * 0.14), fmt(y1), fmt(x0 + w * 0.04),
               fmt(y1 - h * 0.05), fmt(x0), fmt(y0)))
    out = [path(body, "#f2c48d", LINE, sw)]
    # weave
    rows = 3
    for r in range(1, rows + 1):
        y = y0 + h * r / (rows + 1)
        out.append(path("M%s,%s Q%s,%s %s,%s" % (fmt(x0 + w * 0.03 * r), fmt(y), fmt(cx),
                                                 fmt(y + h * 0.06), fmt(x1 - w * 0.03 * r),
                                                 fmt(y)), "none", "#c98a52", sw * 0.7))
    cols = 6
    for c in range(1, cols):
        x = x0 + w * c / cols
        out.append(path("M%s,%s L%s,%s" % (fmt(x), fmt(y0 + sw), fmt(cx + (x - cx) * 0.82),
                                           fmt(y1 - sw)), "none", "#d9a06a", sw * 0.55,
                        ' opacity="0.8"'))
    out.append(rrect(x0 - w * 0.04, y0 - h * 0.1, w * 1.08, h * 0.2, h * 0.1, "#e8aa6a", LINE,
                     sw))
    out.append(shine(x0 + w * 0.2, y0 - h * 0.02, w * 0.12, h * 0.04, rot=0, opacity=0.55))
    return "".join(out)


def paper_plane_shape(cx, cy, s, sw):
    h = s / 2
    return (path("M%s,%s L%s,%s L%s,%s Z" % (fmt(cx - h), fmt(cy - h * 0.05), fmt(cx + h),
                                              fmt(cy - h * 0.45), fmt(cx - h * 0.1),
                                              fmt(cy + h * 0.5)), "#ffffff", "#6f8fb0", sw) +
            path("M%s,%s L%s,%s L%s,%s Z" % (fmt(cx - h * 0.1), fmt(cy + h * 0.5),
                                              fmt(cx + h), fmt(cy - h * 0.45), fmt(cx - h * 0.05),
                                              fmt(cy + h * 0.05)), "#d6e9ff", "#6f8fb0", sw) +
            path("M%s,%s L%s,%s" % (fmt(cx - h), fmt(cy - h * 0.05), fmt(cx - h * 0.05),
                                    fmt(cy + h * 0.05)), "none", "#6f8fb0", sw * 0.7))


def make_buttons_and_icons():
    g = "Shared: buttons"
    # wide buttons for text labels
    for name, fill, dark in (("btn_green", "#9fe3b0", "#5aa875"), ("btn_yellow", BUTTER, "#d9a63a"),
                             ("btn_pink", PINK, PINK_DARK), ("btn_blue", SKY, SKY_DARK),
                             ("btn_gray", GRAY, GRAY_DARK)):
        body = (rrect(4, 10, 212, 70, 35, dark, LINE, 4) + rrect(4, 4, 212, 68, 34, fill, LINE, 4) +
                rrect(22, 12, 176, 18, 9, "#ffffff", "none", 0, ' opacity="0.45"'))
        svg(name, 220, 84, body, g)
        small = (rrect(3, 8, 134, 53, 26, dark, LINE, 4) + rrect(3, 3, 134, 52, 26, fill, LINE, 4) +
                 rrect(16, 10, 108, 13, 6.5, "#ffffff", "none", 0, ' opacity="0.45"'))
        svg(name.replace("btn_", "btn_small_"), 140, 64, small, g)
    # round icon buttons of the scenes
    for name, kind, fill, dark in (
            ("btn_shop", "shop", PINK, PINK_DARK), ("btn_book", "book", LILAC, LILAC_DARK),
            ("btn_option", "gear", SKY, SKY_DARK), ("btn_mailbox", "mail", PEACH, PEACH_DARK),
            ("btn_coupon", "ticket", MINT, MINT_DARK), ("btn_rank", "trophy", BUTTER, BUTTER_DARK),
            ("btn_basket", "basket", "#ffe0b8", PEACH_DARK), ("btn_tree", "tree", MINT, MINT_DARK),
            ("btn_adventure", "plane", SKY, SKY_DARK), ("btn_home", "home", MINT, MINT_DARK)):
        svg(name, 96, 96, round_plate(48, 44, 40, fill, dark) + glyph(kind, 48, 44, 52), g)
    for name, kind, fill, dark in (("btn_close", "close", PINK, PINK_DARK),
                                   ("btn_next", "next", BUTTER, BUTTER_DARK),
                                   ("btn_prev", "prev", BUTTER, BUTTER_DARK),
                                   ("btn_pause", "pause", SKY, SKY_DARK),
                                   ("btn_resume", "play", MINT, MINT_DARK),
                                   ("btn_quit", "home", PINK, PINK_DARK)):
        svg(name, 72, 72, round_plate(36, 33, 30, fill, dark) + glyph(kind, 36, 33, 38), g)
    # shop tabs: a tab sticking out to the left of the shop panel, moved right when chosen
    for name, kind, fill in (("tab_harvest", "tree", MINT), ("tab_adventure", "plane", SKY),
                             ("tab_box", "box", PEACH), ("tab_leaf", "leaf", "#c9f0a8")):
        body = path("M100,6 L30,6 Q6,6 6,30 L6,66 Q6,90 30,90 L100,90 Z", fill, LINE, 4)
        body += rrect(16, 14, 70, 12, 6, "#ffffff", "none", 0, ' opacity="0.45"')
        if kind == "box":
            body += box_closed(50, 50, 50, "paper")
        elif kind == "leaf":
            body += leaf_icon(52, 48, 48, 3.5)
        else:
            body += glyph(kind, 52, 50, 50)
        svg(name, 100, 96, body, "Shop", LEAF_DEFS if kind == "leaf" else BOX_DEFS)
    # option switches
    on = (rrect(4, 6, 112, 50, 25, "#9fe3b0", LINE, 4) + circle(88, 31, 19, "#ffffff", LINE, 4) +
          path("M24,31 l8,8 l14,-16", "none", "#ffffff", 6))
    off = (rrect(4, 6, 112, 50, 25, GRAY, LINE, 4) + circle(32, 31, 19, "#ffffff", LINE, 4) +
           path("M74,23 l14,16 M88,23 l-14,16", "none", "#ffffff", 6))
    svg("option_toggle_on", 120, 62, on, "Options")
    svg("option_toggle_off", 120, 62, off, "Options")
    # the account connection button (a generic link-account look)
    body = (rrect(4, 10, 212, 62, 31, "#c7d9f5", LINE, 4) + rrect(4, 4, 212, 60, 30, "#ffffff", LINE, 4) +
            circle(38, 34, 22, SKY, LINE, 3) + glyph("link", 38, 34, 34) +
            rrect(72, 26, 120, 16, 8, "#e8f0fb", "none", 0))
    svg("icon_connect_google", 220, 76, body, "Options")
    # drive backup status icons
    up = round_plate(36, 33, 30, MINT, MINT_DARK) + path(
        "M36,48 L36,20 M24,31 L36,19 L48,31", "none", "#ffffff", 7)
    down = round_plate(36, 33, 30, SKY, SKY_DARK) + path(
        "M36,18 L36,46 M24,35 L36,47 L48,35", "none", "#ffffff", 7)
    refresh = round_plate(36, 33, 30, BUTTER, BUTTER_DARK) + path(
        "M50,33 A14,14 0 1 1 44,21", "none", "#ffffff", 6) + path(
        "M44,12 L45,22 L35,23", "none", "#ffffff", 6)
    checked = round_plate(36, 33, 30, "#9fe3b0", MINT_DARK) + path(
        "M23,34 L32,43 L50,24", "none", "#ffffff", 8)
    for n, b in (("icon_upload", up), ("icon_download", down), ("icon_refresh", refresh),
                 ("icon_checked", checked)):
        svg(n, 72, 72, b, "Options")
    # small glyph icons
    for name, kind, group in (("icon_music", "music", "Options"), ("icon_sfx", "sfx", "Options"),
                              ("icon_push", "push", "Options"),
                              ("icon_language", "language", "Options"),
                              ("icon_copy", "copy", "Options"), ("icon_lock", "lock", "Book"),
                              ("icon_clock", "clock", "Shared: icons"),
                              ("icon_video", "video", "Shared: icons")):
        svg(name, 64, 64, glyph(kind, 32, 32, 56), group)
    # mailbox row icons
    svg("shop_icon_gold_1", 96, 96, circle(48, 50, 42, "#fff4d0", LINE_SOFT, 3) +
        coin(38, 56, 20) + coin(60, 50, 20) + coin(48, 38, 20), "Mailbox", COIN_DEFS)
    svg("shop_icon_leaf_10", 96, 96, circle(48, 50, 42, "#e9fbdc", LINE_SOFT, 3) +
        '<g transform="rotate(-30 48 60)">' + leaf_icon(40, 50, 46, 3) + "</g>" +
        '<g transform="rotate(25 48 60)">' + leaf_icon(56, 50, 46, 3) + "</g>" +
        leaf_icon(48, 46, 50, 3.5), "Mailbox", LEAF_DEFS)
    svg("icon_puff", 96, 96, circle(48, 50, 42, "#fde9f1", LINE_SOFT, 3) +
        mini_puff(48, 52, 30, "#ffc2d1", "#b8506e") +
        leaf_g(48, 24, 16, 30, LEAF, LEAF_DARK, 3), "Mailbox")
    svg("shop_icon_leaf_free", 96, 96, circle(48, 50, 42, "#e9fbdc", LINE_SOFT, 3) +
        leaf_icon(44, 48, 54, 3.5) + '<g transform="translate(44,44)">' +
        rrect(10, 10, 40, 28, 8, "#ffffff") +
        path("M25,17 L37,24 L25,31 Z", "#ff8fab", "#d9738f", 2.5) + "</g>", "Shop", LEAF_DEFS)
    # badges and marks
    svg("badge_new", 40, 40, circle(20, 20, 16, "#ff6f8f", "#ffffff", 4) +
        rrect(17.5, 9, 5, 13, 2.5, "#ffffff", "none", 0) + circle(20, 28, 3, "#ffffff", "none", 0),
        "Shared: icons")
    svg("badge_count", 64, 44, rrect(4, 4, 56, 36, 18, "#ff6f8f", "#ffffff", 4) +
        rrect(14, 9, 36, 8, 4, "#ffffff", "none", 0, ' opacity="0.4"'), "Shared: icons")
    svg("icon_max", 96, 96, path(star_d(48, 50, 42, inner=0.55), "url(#gold)", GOLD_DARK, 4) +
        path("M32,50 L44,62 L66,38", "none", "#ffffff", 8) +
        shine(34, 30, 9, 4, opacity=0.8), "Shop", lin("gold", GOLD_LIGHT, GOLD))
    svg("app_icon", 192, 192, rrect(6, 6, 180, 180, 44, "url(#appbg)", "#ffffff", 6) +
        ellipse(96, 168, 70, 14, "#7fc47a", extra=' opacity="0.6"') +
        mini_puff(96, 106, 58, "#b7ebc9", "#3f8f5f") + leaf_g(96, 50, 30, 35, LEAF, LEAF_DARK, 4) +
        leaf_g(96, 50, 26, -40, LEAF, LEAF_DARK, 4) +
        path(sparkle_d(40, 44, 12), "#fffbe0", "#f0b93a", 2.5) +
        path(sparkle_d(156, 60, 9), "#fffbe0", "#f0b93a", 2.5),
        "Shared: icons", lin("appbg", "#bfe6ff", "#fff1e0"))


# ---- panels --------------------------------------------------------------------------------

def panel(w, h, fill, border, inner=True, r=34):
    out = [rrect(6, 12, w - 12, h - 18, r, border, LINE, 4),
           rrect(6, 6, w - 12, h - 18, r, fill, LINE, 4)]
    if inner:
        out.append(rrect(20, 20, w - 40, h - 46, r - 12, "none", border, 3,
                         ' stroke-dasharray="2 9" opacity="0.9"'))
    return "".join(out)


def make_panels():
    g = "Shared: panels"
    svg("panel_popup", 500, 700, panel(500, 700, CREAM, "#f2cfa8"), g)
    svg("panel_confirm", 460, 320, panel(460, 320, CREAM, "#f2cfa8"), g)
    svg("panel_inner", 440, 300, rrect(4, 4, 432, 292, 22, "#fffdf8", CREAM_DARK, 4), g)
    ribbon = ("M30,20 L290,20 L290,70 L30,70 Z")
    svg("panel_title", 320, 90,
        path("M6,34 L40,34 L40,80 L6,80 L22,57 Z", PINK_DARK, LINE, 4) +
        path("M314,34 L280,34 L280,80 L314,80 L298,57 Z", PINK_DARK, LINE, 4) +
        path(ribbon, PINK, LINE, 4) + rrect(44, 28, 232, 10, 5, "#ffffff", "none", 0,
                                             ' opacity="0.45"'), g)
    svg("panel_row", 480, 112, rrect(4, 8, 472, 100, 22, CREAM_DARK, LINE_SOFT, 3) +
        rrect(4, 4, 472, 98, 22, "#fffdf6", LINE_SOFT, 3), g)
    svg("panel_shop_row", 460, 130, rrect(4, 8, 452, 118, 24, CREAM_DARK, LINE_SOFT, 3) +
        rrect(4, 4, 452, 116, 24, "#fffdf6", LINE_SOFT, 3) +
        rrect(16, 16, 98, 92, 18, "#f4ecff", "none", 0), "Shop")
    svg("panel_hud", 220, 60, rrect(4, 8, 212, 48, 24, "#d9c6b0", LINE, 3) +
        rrect(4, 4, 212, 48, 24, "#fffaf2", LINE, 3), g)
    svg("panel_dim", 540, 960, '<rect width="540" height="960" fill="#3a2a34" opacity="0.5"/>', g)
    svg("panel_bubble", 300, 140,
        path("M30,6 L270,6 Q294,6 294,30 L294,88 Q294,112 270,112 L168,112 L150,134 L132,112 "
             "L30,112 Q6,112 6,88 L6,30 Q6,6 30,6 Z", "#ffffff", LINE, 4) +
        rrect(26, 16, 160, 10, 5, "#fff1f5", "none", 0), g)
    svg("input_field", 400, 80, rrect(4, 4, 392, 72, 20, "#ffffff", LINE_SOFT, 4) +
        rrect(14, 12, 372, 8, 4, "#f1ebe4", "none", 0), g)
    dots = "".join(circle(48 + 34 * math.cos(math.radians(a)), 48 + 34 * math.sin(math.radians(a)),
                          5 + i * 0.9, [PINK, BUTTER, MINT, SKY, LILAC, PEACH, PINK, MINT][i],
                          "none", 0, ' opacity="%s"' % fmt(0.35 + i * 0.09))
                   for i, a in enumerate(range(-90, 270, 45)))
    svg("loading_spinner", 96, 96, dots, g)
    svg("tutorial_hand", 96, 96,
        path("M38,88 L30,56 Q26,46 34,44 Q40,43 42,50 L44,56 L44,18 Q44,10 51,10 Q58,10 58,18 "
             "L58,44 Q66,40 70,46 Q78,44 80,52 Q88,52 88,62 L86,76 Q82,90 70,92 Z",
             "#ffffff", LINE, 4) +
        path("M58,44 L58,58 M70,46 L70,60 M80,52 L80,62", "none", LINE_SOFT, 3) +
        circle(51, 12, 3, PINK, "none", 0), "Shared: icons")
    svg("shadow", 120, 36, ellipse(60, 18, 56, 14, "url(#sh)"),
        "Shared: icons", rad("sh", "#5a3f4a", "#5a3f4a", 0.5, 0.5, 0.5, 0.35, 0))


# ---- tree scene ----------------------------------------------------------------------------

TREE_W, TREE_H = 540, 720
# The Puffs hang where TreeLayout::kCells (src/tree/scene_tree_build.cpp) puts them; the
# boughs drawn below reach those points.


def canopy(cx, cy, r, seed, flowers=2):
    rnd = random.Random(seed)
    blobs = []
    for i in range(7):
        a = 2 * math.pi * i / 7 + rnd.uniform(-0.2, 0.2)
        blobs.append((cx + math.cos(a) * r * 0.55, cy + math.sin(a) * r * 0.45,
                      r * rnd.uniform(0.48, 0.6)))
    blobs.append((cx, cy, r * 0.62))
    out = []
    # outline pass, then fill pass, so the blobs merge into one soft cloud of leaves
    for x, y, rr in blobs:
        out.append(circle(x, y, rr, LEAF_DARK, LEAF_DARK, 8))
    for i, (x, y, rr) in enumerate(blobs):
        out.append(circle(x, y, rr, GREENS[i % 4], "none", 0))
    for x, y, rr in blobs[:4]:
        out.append(shine(x - rr * 0.3, y - rr * 0.35, rr * 0.35, rr * 0.16, opacity=0.35))
    for i in range(flowers):
        a = rnd.uniform(0, 2 * math.pi)
        fx, fy = cx + math.cos(a) * r * 0.6, cy + math.sin(a) * r * 0.5
        out.append(small_flower(fx, fy, 7, ["#ffd1dc", "#fff3a8", "#ffffff"][i % 3]))
    return "".join(out)


def small_flower(x, y, r, petal):
    out = []
    for i in range(5):
        a = math.radians(i * 72 - 90)
        out.append(circle(x + math.cos(a) * r * 0.7, y + math.sin(a) * r * 0.7, r * 0.55, petal,
                          "#c98a9a", 1.5))
    out.append(circle(x, y, r * 0.4, "#ffc45c", "none", 0))
    return "".join(out)


def bough(points, width):
    d = "M%s,%s" % (fmt(points[0][0]), fmt(points[0][1]))
    if len(points) == 3:
        d += " Q%s,%s %s,%s" % (fmt(points[1][0]), fmt(points[1][1]), fmt(points[2][0]),
                                fmt(points[2][1]))
    else:
        d += " C%s,%s %s,%s %s,%s" % tuple(fmt(v) for p in points[1:] for v in p)
    return (path(d, "none", "#6e4630", width + 8) + path(d, "none", "#a8724e", width) +
            path(d, "none", "#c99670", width * 0.3, ' opacity="0.6"'))


def make_tree():
    g = "Tree scene"
    trunk = ("M222,720 Q240,690 244,640 L250,420 Q252,360 240,320 L300,320 Q288,360 290,420 "
             "L296,640 Q300,690 318,720 Z")
    roots = ("M222,720 Q200,712 184,716 M318,720 Q340,712 358,716")
    body = [path(trunk, "url(#bark)", "#6e4630", 6), path(roots, "none", "#6e4630", 10),
            path("M262,660 Q258,560 266,440", "none", "#8a5a3c", 4, ' opacity="0.5"'),
            path("M280,600 q6,-20 0,-40", "none", "#8a5a3c", 3, ' opacity="0.5"'),
            ellipse(270, 596, 10, 14, "#6e4630"), ellipse(270, 598, 6, 9, "#4e3020"),
            canopy(270, 238, 120, 1, flowers=4)]
    svg("tree_trunk", TREE_W, TREE_H, "".join(body), g, lin("bark", "#c08a62", "#9a6a48", False))
    # branch 0: the sapling's two little sprigs (tree level 1 only)
    b0 = (bough([(255, 360), (220, 350), (196, 330)], 10) + leaf_g(196, 330, 34, -60) +
          leaf_g(196, 330, 30, -10) + bough([(286, 352), (320, 344), (344, 326)], 10) +
          leaf_g(344, 326, 34, 60) + leaf_g(344, 326, 30, 10))
    branches = [b0]
    # branch 1: a short left bough (tree level 2 only)
    branches.append(bough([(252, 400), (190, 380), (140, 350)], 16) + canopy(130, 330, 62, 11))
    # branch 2: the long left bough with two hang points (level 3 and up)
    branches.append(bough([(250, 420), (170, 400), (110, 360), (70, 310)], 22) +
                    canopy(122, 332, 70, 21) + canopy(66, 296, 52, 22, flowers=1))
    # branch 3: the right bough
    branches.append(bough([(292, 420), (350, 400), (390, 370)], 22) + canopy(412, 334, 72, 31))
    # branches 4 and 5: low boughs
    branches.append(bough([(248, 520), (190, 510), (130, 490)], 20) + canopy(108, 466, 60, 41))
    branches.append(bough([(294, 520), (350, 510), (410, 490)], 20) + canopy(432, 466, 60, 51))
    # branches 6 and 7: high clusters
    # (they grow out of the crown's edge, so no bough crosses the leaves)
    branches.append(bough([(196, 200), (182, 190), (170, 180)], 14) + canopy(160, 172, 58, 61))
    branches.append(bough([(344, 200), (358, 190), (370, 180)], 14) + canopy(380, 172, 58, 71))
    # branch 8: the top
    branches.append(canopy(270, 94, 62, 81, flowers=3))
    # branches 9 and 10: outer sprigs with blossoms (the grown tree)
    branches.append(bough([(120, 470), (80, 450), (60, 420)], 12) + canopy(56, 406, 44, 91) +
                    small_flower(40, 380, 10, "#ffd1dc") + small_flower(74, 430, 9, "#fff3a8"))
    branches.append(bough([(420, 470), (460, 450), (480, 420)], 12) + canopy(484, 406, 44, 101) +
                    small_flower(500, 380, 10, "#ffd1dc") + small_flower(466, 430, 9, "#ffffff"))
    for i, b in enumerate(branches):
        svg("tree_branch_%d" % i, TREE_W, TREE_H, b, g)

    # the tree's basket: back, three fill pictures and front share one 220 x 170 canvas
    bw, bh = 220, 170
    back = ellipse(110, 78, 100, 22, "#c98a52", LINE, 4) + ellipse(110, 80, 88, 16, "#8a5a3c")
    svg("tree_basket_back", bw, bh, back, g)
    svg("tree_basket", bw, bh, basket_shape(110, 118, 196, 84, 4), g)
    cols = PUFF_COLOURS
    first = "".join(mini_puff(x, 78, 20, cols[i][0], cols[i][1])
                    for i, x in enumerate((60, 110, 160)))
    second = "".join(mini_puff(x, y, 20, cols[i + 3][0], cols[i + 3][1])
                     for i, (x, y) in enumerate(((84, 56), (136, 56), (110, 40))))
    third = "".join(mini_puff(x, y, 20, cols[i % 6][0], cols[i % 6][1])
                    for i, (x, y) in enumerate(((42, 78), (78, 74), (116, 76), (154, 76),
                                                (186, 80), (62, 50), (100, 46), (140, 48),
                                                (174, 54), (84, 24), (124, 20), (158, 28))))
    third += path(sparkle_d(24, 30, 10), "#fffbe0", "#f0b93a", 2.5) + \
        path(sparkle_d(200, 26, 12), "#fffbe0", "#f0b93a", 2.5)
    svg("tree_basket_puff_1st", bw, bh, first, g)
    svg("tree_basket_puff_2nd", bw, bh, second, g)
    svg("tree_basket_puff_3rd", bw, bh, third, g)

    # nutrient boost gauge: a frame and two fill bars (single: green, fourfold: pink-gold)
    svg("nutrient_gauge_bg", 220, 44, rrect(4, 4, 212, 36, 18, "#fffaf2", LINE, 4) +
        rrect(12, 11, 196, 22, 11, "#efe6da", "none", 0), g)
    svg("nutrient_gauge", 196, 22, rrect(0, 0, 196, 22, 11, "url(#ng)", "none", 0) +
        rrect(8, 3, 180, 6, 3, "#ffffff", "none", 0, ' opacity="0.5"'), g,
        lin("ng", "#c9f3a8", "#6fc25a"))
    svg("nutrient_gauge_1", 196, 22, rrect(0, 0, 196, 22, 11, "url(#ng)", "none", 0) +
        rrect(8, 3, 180, 6, 3, "#ffffff", "none", 0, ' opacity="0.5"'), g,
        lin("ng", "#ffe08f", "#ff8fab"))
    svg("icon_nutrient", 64, 64, nutrient_bottle(32, 34, "#a9e5c0", "1"), g)
    svg("icon_nutrient_x4", 64, 64, nutrient_bottle(32, 34, "#ffc2d1", "4"), g)
    # the seasonal event item that a tree cell may grow
    doll = (path("M34,78 L94,78 L86,120 Q84,124 80,124 L48,124 Q44,124 42,120 Z", "#e8895f",
                 LINE, 4) + rrect(28, 70, 72, 14, 7, "#f2a878", LINE, 4) +
            mini_puff(64, 56, 26, "#ffffff", "#9a8a9a") +
            path("M40,40 Q52,10 84,18 Q96,22 100,34 L86,36 Q70,24 44,42 Z", "#ff6f7f", LINE, 4) +
            rrect(36, 36, 56, 12, 6, "#ffffff", LINE, 3) + circle(102, 36, 8, "#ffffff", LINE, 3) +
            leaf_g(52, 100, 16, -70, "#5fbf6f", "#2f7a3f", 3) +
            leaf_g(52, 100, 16, -20, "#5fbf6f", "#2f7a3f", 3) +
            circle(54, 100, 5, "#ff4f5f", "none", 0) + circle(60, 104, 4, "#ff4f5f", "none", 0) +
            path(star_d(96, 92, 8), "#fff38a", "#d89b1e", 2))
    svg("_event_christmas_pot_doll", 128, 128, doll, g)
    # background
    svg("bg_tree", 540, 960, tree_background(), g, tree_background_defs())
    # cross-promotion banner and notice picture
    svg("promo_banner", 300, 120, rrect(4, 8, 292, 108, 26, "#c7b3f0", LINE, 4) +
        rrect(4, 4, 292, 106, 26, "#efe6ff", LINE, 4) +
        rrect(16, 16, 82, 82, 20, "url(#pg)", LINE, 3) + mini_puff(57, 60, 24, "#ffe0a0", "#b08020") +
        path(star_d(84, 28, 9), "#fff38a", "#d89b1e", 2) +
        rrect(110, 28, 170, 16, 8, "#ffffff", "none", 0) +
        rrect(110, 56, 120, 14, 7, "#ffffff", "none", 0, ' opacity="0.7"'),
        "Tree scene", lin("pg", "#ffd1dc", "#bfe2ff"))
    svg("notice_banner", 440, 240, notice_picture(), "Tree scene", tree_background_defs())


def nutrient_bottle(cx, cy, fill, mark):
    out = [rrect(cx - 8, cy - 28, 16, 10, 3, "#c98a52", LINE, 3),
           path("M%s,%s L%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z"
                % (fmt(cx - 7), fmt(cy - 18), fmt(cx - 7), fmt(cy - 10), fmt(cx - 22),
                   fmt(cy - 4), fmt(cx - 22), fmt(cy + 12), fmt(cx - 22), fmt(cy + 26), fmt(cx),
                   fmt(cy + 26), fmt(cx + 22), fmt(cy + 26), fmt(cx + 22), fmt(cy + 12)) +
                " Q%s,%s %s,%s L%s,%s Z" % (fmt(cx + 22), fmt(cy - 4), fmt(cx + 7),
                                             fmt(cy - 10), fmt(cx + 7), fmt(cy - 18)),
                fill, LINE, 3.5),
           shine(cx - 11, cy + 2, 4, 8, rot=0, opacity=0.7),
           leaf_g(cx + 4, cy + 18, 20, 30, LEAF, LEAF_DARK, 2.5)]
    if mark == "4":
        out.append(path(sparkle_d(cx + 18, cy - 16, 8), "#fffbe0", "#f0b93a", 2))
        out.append(path(sparkle_d(cx - 20, cy - 20, 6), "#fffbe0", "#f0b93a", 2))
    return "".join(out)


def tree_background_defs():
    return (lin("sky", "#bfe6ff", "#fff3e4", extra=[(0, "#b9e3ff"), (0.55, "#e6f4ff"),
                                                   (1, "#fff1e2")]) +
            rad("sun", "#fff8d0", "#fff8d0", 0.5, 0.5, 0.5, 1, 0) +
            lin("hill1", "#c9ecb4", "#a7dc98") + lin("hill2", "#b3e3a2", "#8fd18a") +
            lin("meadow", "#a8e09a", "#86c97c"))


def cloud(x, y, s, opacity=0.95):
    parts = [(0, 0, 1.0), (-0.9, 0.25, 0.7), (0.9, 0.25, 0.75), (-0.4, -0.35, 0.7),
             (0.45, -0.3, 0.65)]
    return ('<g opacity="%s">' % fmt(opacity) +
            "".join(circle(x + dx * s, y + dy * s, r * s, "#ffffff", "none", 0)
                    for dx, dy, r in parts) +
            ellipse(x, y + s * 0.45, s * 1.5, s * 0.35, "#ffffff") + "</g>")


def tree_background():
    rnd = random.Random(7)
    out = ['<rect width="540" height="960" fill="url(#sky)"/>',
           circle(430, 150, 110, "url(#sun)", "none", 0), circle(430, 150, 42, "#fff6c0", "none", 0),
           cloud(110, 130, 40), cloud(360, 250, 30, 0.85), cloud(60, 330, 22, 0.7),
           path("M0,700 Q120,610 270,660 Q400,700 540,620 L540,960 L0,960 Z", "url(#hill1)",
                "none", 0),
           path("M0,760 Q160,700 300,740 Q430,770 540,720 L540,960 L0,960 Z", "url(#hill2)",
                "none", 0),
           path("M0,820 Q270,790 540,820 L540,960 L0,960 Z", "url(#meadow)", "none", 0)]
    for _ in range(26):
        x, y = rnd.uniform(10, 530), rnd.uniform(800, 950)
        out.append(path("M%s,%s q2,-10 6,-14 M%s,%s q-2,-8 -6,-11"
                        % (fmt(x), fmt(y), fmt(x), fmt(y)), "none", "#6fb86a", 2.5,
                        ' opacity="0.7"'))
    for i in range(12):
        x, y = rnd.uniform(20, 520), rnd.uniform(830, 945)
        out.append(small_flower(x, y, 7, ["#ffd1dc", "#fff3a8", "#ffffff", "#e3d2ff"][i % 4]))
    return "".join(out)


def notice_picture():
    out = [rrect(4, 4, 432, 232, 26, "url(#sky)", LINE, 4),
           path("M8,180 Q120,140 220,170 Q330,200 432,150 L432,210 Q432,232 410,232 L30,232 "
                "Q8,232 8,210 Z", "url(#hill2)", "none", 0),
           cloud(90, 60, 24), cloud(340, 80, 18, 0.8)]
    for i, x in enumerate((140, 220, 300)):
        c = PUFF_COLOURS[i * 2]
        out.append(mini_puff(x, 160 - (i == 1) * 12, 34 + (i == 1) * 6, c[0], c[1]))
    out.append(path(sparkle_d(380, 40, 14), "#fffbe0", "#f0b93a", 2.5))
    out.append(path(sparkle_d(60, 140, 10), "#fffbe0", "#f0b93a", 2.5))
    return "".join(out)


# ---- basket scene --------------------------------------------------------------------------

def make_basket():
    g = "Basket scene"
    rnd = random.Random(3)
    # The board is the whole screen (the Puffs may wander to every edge of it), so its picture
    # comes in pieces the scene fits to the screen's width: the blanket (a vertical gradient that
    # stretches sideways), its gingham squares (a tile), the flowers on it (the design area only,
    # never stretched) and the woven rim around the screen's edge (a sliced frame).
    svg("bg_basket", 540, 960, '<rect width="540" height="960" fill="url(#blanket)"/>', g,
        lin("blanket", "#ffd7c2", "#ffc7d2"))
    svg("basket_gingham", 118, 118,
        '<rect width="59" height="59" fill="#ffffff" opacity="0.25"/>'
        '<rect x="59" y="59" width="59" height="59" fill="#ffffff" opacity="0.25"/>', g)
    out = []
    for _ in range(6):
        x, y = rnd.uniform(80, 460), rnd.uniform(240, 820)
        out.append(small_flower(x, y, 6, "#ffffff") if rnd.random() < 0.5 else
                   leaf_g(x, y, 14, rnd.uniform(-60, 60), "#c9f0a8", "#8fc47a", 2))
    svg("basket_flowers", 540, 960, "".join(out), g)
    # 120 x 120 with 48-unit borders: the corners keep their shape, the sides stretch along.
    rim = ('<path d="M0,0 H120 V120 H0 Z M48,14 H72 A34,34 0 0 1 106,48 V72 A34,34 0 0 1 72,106 '
           'H48 A34,34 0 0 1 14,72 V48 A34,34 0 0 1 48,14 Z" fill="#e8aa6a" fill-rule="evenodd"/>'
           '<path d="M48,7 H72 A41,41 0 0 1 113,48 V72 A41,41 0 0 1 72,113 H48 A41,41 0 0 1 7,72 '
           'V48 A41,41 0 0 1 48,7 Z" fill="none" stroke="#f3c48e" stroke-width="3"/>'
           '<path d="M48,14 H72 A34,34 0 0 1 106,48 V72 A34,34 0 0 1 72,106 H48 A34,34 0 0 1 14,72 '
           'V48 A34,34 0 0 1 48,14 Z" fill="none" stroke="%s" stroke-width="4"/>' % LINE)
    svg("basket_rim", 120, 120, rim, g)
    rays = "".join(path("M270,-40 L%s,560 L%s,560 Z" % (fmt(x - 30), fmt(x + 30)), "url(#ray)",
                        "none", 0) for x in (40, 200, 360, 520))
    svg("basket_sunshine", 540, 540, rays, g, lin("ray", "#fffbe6", "#fffbe6",
                                                  extra=[(0, "#fffbe6"), (1, "#fffbe6")]) +
        '<style>path{opacity:0.35}</style>')
    svg("fx_sparkle", 64, 64, path(sparkle_d(32, 32, 28), "#fffbe0", "#f0b93a", 3) +
        circle(32, 32, 6, "#ffffff", "none", 0), g)
    svg("fx_star", 48, 48, path(star_d(24, 25, 21), "#fff38a", "#d89b1e", 3) +
        shine(18, 18, 5, 2.5, opacity=0.8), g)
    svg("fx_puff_cloud", 96, 96, '<g opacity="0.9">' + "".join(
        circle(48 + 26 * math.cos(math.radians(a)), 48 + 26 * math.sin(math.radians(a)), 17,
               "#ffffff", "#e6d8ee", 3) for a in range(0, 360, 60)) +
        circle(48, 48, 22, "#ffffff", "none", 0) + "</g>", g)
    svg("recover_badge", 110, 56, rrect(4, 6, 102, 46, 23, "#c9b8f5", LINE, 3) +
        rrect(4, 4, 102, 44, 22, "#efe8ff", LINE, 3) +
        path("M14,16 h12 l-12,14 h12", "none", "#8a6fc4", 3.5) +
        path("M28,10 h7 l-7,8 h7", "none", "#8a6fc4", 2.5), g)
    # auto-merge item: idle, running, and the timer ring (a fill sprite)
    magnet = (path("M36,30 L36,58 A19,19 0 0 0 74,58 L74,30", "none", LINE, 20) +
              path("M36,30 L36,58 A19,19 0 0 0 74,58 L74,30", "none", "#ff8fab", 13) +
              rrect(26, 22, 20, 14, 4, "#ffffff", LINE, 3) + rrect(64, 22, 20, 14, 4, "#ffffff",
                                                                     LINE, 3))
    arrows = (path("M22,80 q-12,-20 4,-38", "none", "#ffffff", 5) +
              path("M88,80 q12,-20 -4,-38", "none", "#ffffff", 5))
    svg("automerge_idle", 110, 110, round_plate(55, 52, 48, GRAY, GRAY_DARK) + magnet, g)
    svg("automerge_active", 110, 110, round_plate(55, 52, 48, BUTTER, BUTTER_DARK) + magnet +
        arrows + path(sparkle_d(90, 20, 10), "#fffbe0", "#f0b93a", 2.5), g)
    svg("automerge_timer", 110, 110,
        circle(55, 52, 50, "none", "#7fd3a0", 8, ' opacity="0.9"'), g)


# ---- boxes ---------------------------------------------------------------------------------

BOX_DEFS = (lin("wood", "#f0c28c", "#d4935a") + lin("paper", "#fffaf0", "#f1dfc4") +
            lin("fabric", "#ffd1e0", "#f7a8c2") + lin("magic", "#d9c8ff", "#a98cf0") +
            lin("event", "#c9f0ff", "#9fd0f7"))

BOX_STYLE = {
    "paper": ("url(#paper)", "#b89a72", "#f6e6cc"),
    "fabric": ("url(#fabric)", "#c0607f", "#ffe6ef"),
    "wooden": ("url(#wood)", "#8a5a3c", "#ffe0b8"),
    "magic": ("url(#magic)", "#6a4fb0", "#f3ecff"),
    "event": ("url(#event)", "#4f8fc4", "#ffffff"),
}


def box_closed(cx, cy, s, kind, open_lid=False):
    fill, line, trim = BOX_STYLE[kind]
    h = s / 2
    sw = max(2.5, s * 0.035)
    out = []
    top = cy - h * 0.35
    body = rrect(cx - h * 0.85, top, h * 1.7, h * 1.25, h * 0.14, fill, line, sw)
    out.append(body)
    if kind == "wooden":
        for k in (0.42, 0.84):
            y = top + h * 1.25 * k / 1.26
            out.append(path("M%s,%s L%s,%s" % (fmt(cx - h * 0.8), fmt(y), fmt(cx + h * 0.8),
                                               fmt(y)), "none", line, sw * 0.7, ' opacity="0.6"'))
        for sx in (-0.7, 0.7):
            out.append(circle(cx + sx * h, top + h * 0.2, h * 0.05, line, "none", 0))
    if kind == "fabric":
        out.append(path("M%s,%s Q%s,%s %s,%s" % (fmt(cx - h * 0.8), fmt(top + h * 0.6),
                                                 fmt(cx), fmt(top + h * 0.75),
                                                 fmt(cx + h * 0.8), fmt(top + h * 0.6)),
                        "none", "#ffffff", sw, ' stroke-dasharray="4 6" opacity="0.8"'))
    if kind in ("fabric", "paper", "event", "magic"):
        out.append(rrect(cx - h * 0.12, top, h * 0.24, h * 1.25, 2, trim, line, sw * 0.8))
    if kind == "magic":
        for x, y, r in ((-0.5, 0.45, 0.12), (0.5, 0.7, 0.09), (-0.45, 0.85, 0.07)):
            out.append(path(star_d(cx + x * h, top + y * h, r * h), "#fff38a", "#d89b1e",
                            sw * 0.6))
    if kind == "event":
        out.append(path(heart_d(cx - h * 0.45, top + h * 0.65, h * 0.14), "#ff8fab", "none", 0))
        out.append(path(heart_d(cx + h * 0.45, top + h * 0.65, h * 0.14), "#ff8fab", "none", 0))
    out.append(shine(cx - h * 0.5, top + h * 0.25, h * 0.16, h * 0.07, rot=0, opacity=0.5))
    # lid
    if open_lid:
        lid = ('<g transform="rotate(-20 %s %s)">%s</g>'
               % (fmt(cx - h * 0.95), fmt(top - h * 0.05),
                  rrect(cx - h * 0.95, top - h * 0.45, h * 1.9, h * 0.42, h * 0.12, fill, line,
                        sw)))
        glow = ellipse(cx, top + h * 0.02, h * 0.8, h * 0.14, "#fff8c8", "#f0d070", sw * 0.6)
        out.insert(0, glow)
        out.append(lid)
    else:
        out.append(rrect(cx - h * 0.95, top - h * 0.32, h * 1.9, h * 0.42, h * 0.12, fill, line,
                         sw))
        if kind in ("fabric", "paper", "event", "magic"):
            out.append(rrect(cx - h * 0.12, top - h * 0.32, h * 0.24, h * 0.42, 2, trim, line,
                             sw * 0.8))
            # a bow on top
            out.append(ellipse(cx - h * 0.22, top - h * 0.4, h * 0.2, h * 0.12, trim, line,
                               sw * 0.8))
            out.append(ellipse(cx + h * 0.22, top - h * 0.4, h * 0.2, h * 0.12, trim, line,
                               sw * 0.8))
            out.append(circle(cx, top - h * 0.38, h * 0.09, trim, line, sw * 0.8))
        if kind == "wooden":
            out.append(rrect(cx - h * 0.14, top - h * 0.1, h * 0.28, h * 0.26, 3, GOLD, line,
                             sw * 0.8))
    return "".join(out)


def make_boxes():
    g = "Boxes"
    for kind in ("paper", "fabric", "wooden", "magic", "event"):
        svg("box_%s" % kind, 160, 160, ellipse(80, 146, 58, 9, "#5a3f4a", extra=' opacity="0.15"')
            + box_closed(80, 86, 140, kind), g, BOX_DEFS)
        svg("box_%s_open" % kind, 256, 256,
            ellipse(128, 236, 92, 13, "#5a3f4a", extra=' opacity="0.15"') +
            box_closed(128, 150, 190, kind, open_lid=True) +
            "".join(path(sparkle_d(x, y, r), "#fffbe0", "#f0b93a", 2.5)
                    for x, y, r in ((128, 40, 16), (80, 70, 10), (182, 62, 12))), g, BOX_DEFS)
    rays = []
    for i in range(12):
        a0 = math.radians(i * 30)
        a1 = math.radians(i * 30 + 14)
        rays.append("M256,256 L%s,%s L%s,%s Z" % (fmt(256 + 260 * math.cos(a0)),
                                                 fmt(256 + 260 * math.sin(a0)),
                                                 fmt(256 + 260 * math.cos(a1)),
                                                 fmt(256 + 260 * math.sin(a1))))
    svg("box_glow", 512, 512, circle(256, 256, 250, "url(#bg)", "none", 0) +
        '<g opacity="0.55">' + "".join(path(d, "url(#bg)", "none", 0) for d in rays) + "</g>", g,
        rad("bg", "#fff6c0", "#fff6c0", 0.5, 0.5, 0.5, 1, 0))
    svg("price_tag", 130, 52, rrect(4, 6, 122, 42, 21, "#d9c6b0", LINE, 3) +
        rrect(4, 4, 122, 42, 21, "#ffffff", LINE, 3) + leaf_icon(28, 25, 30, 2.5), g, LEAF_DEFS)
    svg("ribbon_free", 150, 56, path("M8,10 L142,10 L130,30 L142,50 L8,50 L20,30 Z", "#ff8fab",
                                     LINE, 4) +
        rrect(26, 16, 98, 7, 3.5, "#ffffff", "none", 0, ' opacity="0.5"'), g)


# ---- adventure -----------------------------------------------------------------------------

def make_adventure():
    g = "Adventure"
    rnd = random.Random(11)
    out = ['<rect width="540" height="960" fill="url(#esky)"/>',
           circle(420, 200, 130, "url(#sun)", "none", 0), circle(420, 200, 46, "#fff6c0", "none", 0)]
    for _ in range(22):
        x, y = rnd.uniform(0, 540), rnd.uniform(20, 380)
        out.append(path(sparkle_d(x, y, rnd.uniform(2, 4)), "#ffffff", "none", 0,
                        ' opacity="0.7"'))
    out += [cloud(100, 300, 34, 0.8), cloud(330, 460, 26, 0.7), cloud(480, 600, 22, 0.6),
            cloud(160, 640, 18, 0.5)]
    svg("bg_explore", 540, 960, "".join(out), g,
        lin("esky", "", "", extra=[(0, "#a6d4ff"), (0.5, "#d4ecff"), (1, "#fff0e0")]) +
        rad("sun", "#fff8d0", "#fff8d0", 0.5, 0.5, 0.5, 1, 0))
    svg("cloud_1", 220, 110, cloud(110, 56, 44), g)
    svg("cloud_2", 160, 80, cloud(80, 42, 30, 0.9), g)
    # mountains (bottom edge flat, at the bottom of the picture)
    big = (path("M0,460 L120,200 L190,260 L330,40 L470,230 L560,150 L700,330 L800,210 "
                "L1000,460 Z", "url(#mb)", "#8f86c0", 4) +
           path("M290,96 L330,40 L372,100 L350,92 L332,110 L312,90 Z", "#ffffff", "none", 0) +
           path("M535,170 L560,150 L585,184 L566,176 L552,190 Z", "#ffffff", "none", 0) +
           path("M780,236 L800,210 L826,246 L806,240 L792,252 Z", "#ffffff", "none", 0))
    # The adventure draws its mountains at about half their drawing's size.
    svg("mountain_big", 1000, 460, big, g, lin("mb", "#cfc6f5", "#e8e2ff"), size=(520, 240))
    mid = path("M0,300 Q90,140 190,120 Q280,100 360,180 Q430,90 520,110 Q640,140 760,300 Z",
               "url(#mm)", "#6fae8f", 4)
    svg("mountain_middle", 760, 300, mid, g, lin("mm", "#a9dcc0", "#cdeedb"), size=(400, 158))
    small = path("M0,160 Q80,60 170,90 Q260,40 360,80 Q450,30 560,70 Q660,40 760,90 "
                 "Q860,50 960,80 Q1060,40 1140,90 Q1180,110 1200,160 Z", "url(#ms)", "#6fa86a",
                 4)
    svg("mountain_small", 1200, 160, small, g, lin("ms", "#b9e3a8", "#d8f2c8"))
    # ground strips: set A (front grass) and set B (back hedge); _0 and _1 join seamlessly
    for name, h, base, top_col, fill, seed in (("A", 120, 28, "#7cc47a", "url(#ga)", 21),
                                                ("B", 170, 40, "#5fa86a", "url(#gb)", 31)):
        for k in (0, 1):
            r = random.Random(seed + k)
            pts = []
            for i in range(0, 1081, 20):
                y = base + 8 * math.sin(2 * math.pi * i / 1080 * 6) + \
                    4 * math.sin(2 * math.pi * i / 1080 * (14 if name == "A" else 9))
                pts.append("%s,%s" % (fmt(i), fmt(y)))
            d = "M0,%d L%s L1080,%d Z" % (h, " L".join(pts), h)
            body = [path(d, fill, top_col, 5)]
            for _ in range(18 if name == "A" else 10):
                x = r.uniform(20, 1060)
                yb = base + 8 * math.sin(2 * math.pi * x / 1080 * 6) + 12
                if name == "A":
                    body.append(small_flower(x, yb + r.uniform(10, 60), 6,
                                             ["#ffd1dc", "#fff3a8", "#ffffff"][r.randrange(3)]))
                else:
                    body.append(circle(x, yb + r.uniform(20, 90), r.uniform(14, 26), "#6fbf78",
                                       "none", 0, ' opacity="0.6"'))
            svg("ground_set%s_%d" % (name, k), 1080, h, "".join(body), g,
                lin("ga", "#a8e09a", "#86c97c") if name == "A" else lin("gb", "#8fd18a",
                                                                        "#6fb86a"))
    # brick: one 96 x 96 tile (two courses), drawn tiled in the column's height
    brick = ['<rect width="96" height="96" fill="#f6d3c4"/>']
    for row, offs in ((0, 0), (1, -24), (2, 0), (3, -24)):
        for col in range(-1, 3):
            x = offs + col * 48 + 3
            brick.append(rrect(x, row * 24 + 2.5, 42, 19, 6, "url(#br)", "#c9816a", 2.5))
            brick.append(rrect(x + 6, row * 24 + 5.5, 18, 4, 2, "#ffffff", "none", 0,
                               ' opacity="0.45"'))
    svg("brick", 96, 96, "".join(brick), g, lin("br", "#ffb7a1", "#f29a86"))
    # the crow: body, two wing poses; the alarm sign
    for name, wing in (("crow", "up"), ("crow_1", "up"), ("crow_2", "down")):
        svg(name, 110, 90, crow(wing), g)
    svg("paperplane", 120, 70, paper_plane_shape(60, 36, 108, 4), g)
    svg("crow_alarm", 96, 96, path("M48,8 L90,84 Q92,90 86,90 L10,90 Q4,90 6,84 Z", "#ffd35c",
                                   LINE, 5) +
        rrect(42, 30, 12, 34, 6, LINE, "none", 0) + circle(48, 76, 6.5, LINE, "none", 0), g)
    # HP bar and distance plate
    svg("hp_bar_bg", 300, 44, rrect(4, 4, 292, 36, 18, "#fffaf2", LINE, 4) +
        rrect(40, 11, 248, 22, 11, "#efe6da", "none", 0) + heart_icon(24, 22, 14, 2.5), g,
        HEART_DEFS)
    svg("hp_bar_fill", 248, 22, rrect(0, 0, 248, 22, 11, "url(#hp)", "none", 0) +
        rrect(8, 3, 232, 6, 3, "#ffffff", "none", 0, ' opacity="0.5"'), g,
        lin("hp", "#ffb3c4", "#ff7096"))
    svg("distance_panel", 220, 56, rrect(4, 6, 212, 46, 23, "#9fb8d8", LINE, 3) +
        rrect(4, 4, 212, 44, 22, "#f2f8ff", LINE, 3) +
        path("M22,40 L22,12 L42,18 L22,24", "#ff8fab", LINE, 3), g)
    # start items
    svg("item_double_hp", 96, 96, circle(48, 50, 42, "#ffe6ee", LINE_SOFT, 3) +
        heart_icon(40, 52, 22, 3.5) + heart_icon(58, 42, 16, 3), g, HEART_DEFS)
    svg("item_magnet", 96, 96, circle(48, 50, 42, "#eef4ff", LINE_SOFT, 3) +
        path("M30,34 L30,54 A18,18 0 0 0 66,54 L66,34", "none", LINE, 18) +
        path("M30,34 L30,54 A18,18 0 0 0 66,54 L66,34", "none", "#ff8fab", 11) +
        rrect(21, 24, 18, 14, 4, "#ffffff", LINE, 3) + rrect(57, 24, 18, 14, 4, "#ffffff", LINE, 3)
        + coin(76, 20, 10), g, COIN_DEFS)
    svg("item_resume", 96, 96, circle(48, 50, 42, "#eafbe9", LINE_SOFT, 3) +
        path("M66,52 A19,19 0 1 1 58,35", "none", MINT_DARK, 7) +
        path("M54,24 L60,36 L47,39", "none", MINT_DARK, 7) +
        path(heart_d(48, 53, 8), "#ff8fab", "none", 0), g)
    svg("item_btn_default", 150, 170, rrect(6, 14, 138, 150, 30, "#d9c6b0", LINE, 4) +
        rrect(6, 6, 138, 150, 30, "#fffaf2", LINE, 4) +
        rrect(20, 112, 110, 32, 16, "#f1e6d6", "none", 0), g)
    svg("item_btn_onclick", 150, 170, rrect(6, 14, 138, 150, 30, MINT_DARK, LINE, 4) +
        rrect(6, 10, 138, 150, 30, "#dff7e6", LINE, 4) +
        rrect(20, 116, 110, 32, 16, "#bfeccd", "none", 0) +
        circle(124, 30, 14, "#7fd3a0", LINE, 3) + path("M117,30 l5,5 l9,-10", "none", "#ffffff",
                                                      4), g)
    # result board and pause panel
    svg("result_board", 500, 640, panel(500, 640, CREAM, "#c9def5") +
        rrect(50, 150, 400, 90, 24, "#eef6ff", "none", 0) +
        rrect(50, 260, 400, 80, 24, "#fff6da", "none", 0) +
        rrect(50, 356, 400, 80, 24, "#eafbe3", "none", 0) +
        coin(94, 300, 22) + leaf_icon(94, 396, 44, 3) +
        path("M80,222 L80,172 L114,182 L80,192", "#ff8fab", LINE, 4), "Adventure: result board",
        COIN_DEFS + LEAF_DEFS)
    svg("result_ribbon", 380, 100,
        path("M6,40 L46,40 L46,92 L6,92 L24,66 Z", "#7fb0e0", LINE, 4) +
        path("M374,40 L334,40 L334,92 L374,92 L356,66 Z", "#7fb0e0", LINE, 4) +
        path("M36,16 Q190,-4 344,16 L344,76 Q190,56 36,76 Z", "#a9d8ff", LINE, 4) +
        path(star_d(190, 44, 14), "#fff38a", "#d89b1e", 3), "Adventure: result board")
    svg("result_icon_distance", 64, 64, path("M18,56 L18,8 L50,18 L18,28", "#ff8fab", LINE, 4) +
        ellipse(18, 57, 12, 4, "#5a3f4a", extra=' opacity="0.2"'), "Adventure: result board")
    svg("pause_panel", 440, 420, panel(440, 420, CREAM, "#c9def5") +
        rrect(150, 60, 140, 40, 20, "#eef6ff", "none", 0), "Adventure: result board")


def crow(wing):
    body = (ellipse(58, 52, 36, 26, "#6f6a8f", LINE, 4) +
            circle(86, 38, 18, "#6f6a8f", LINE, 4) +
            path("M100,36 L110,42 L99,46 Z", "#ffc45c", LINE, 3) +
            circle(90, 34, 5, "#ffffff", "none", 0) + circle(91, 35, 2.8, INK, "none", 0) +
            path("M82,27 L96,30", "none", LINE, 3) +
            path("M24,48 L6,40 L12,54 L4,62 L24,58 Z", "#5d5878", LINE, 3.5) +
            ellipse(66, 60, 16, 10, "#8a85aa", extra=' opacity="0.6"') +
            path("M50,76 l-4,10 M62,77 l2,10", "none", "#c9923a", 3.5))
    if wing == "up":
        w = path("M46,44 Q40,6 70,4 Q66,26 74,42 Z", "#5d5878", LINE, 4)
    else:
        w = path("M46,54 Q36,86 66,88 Q64,70 74,56 Z", "#5d5878", LINE, 4)
    return body + w + ellipse(78, 46, 6, 3.5, "#ff9fb5", extra=' opacity="0.5"')


# ---- menus ---------------------------------------------------------------------------------

def make_menus():
    svg("book_cell", 112, 112, rrect(4, 8, 104, 100, 22, "#e6d8f5", LINE_SOFT, 3) +
        rrect(4, 4, 104, 100, 22, "#fdfaff", LINE_SOFT, 3), "Book")
    svg("book_main_frame", 290, 290, rrect(6, 12, 278, 272, 40, "#d5c2ff", LINE, 4) +
        rrect(6, 6, 278, 272, 40, "url(#bf)", LINE, 4) +
        path(sparkle_d(40, 40, 12), "#fffbe0", "#f0b93a", 2.5) +
        path(sparkle_d(250, 240, 10), "#fffbe0", "#f0b93a", 2.5), "Book",
        rad("bf", "#ffffff", "#efe6ff", 0.5, 0.4, 0.7))
    svg("rank_badge", 72, 72, circle(36, 38, 30, "#e6e6e6", "#ffffff", 5) +
        circle(36, 34, 30, "#ffffff", "#d6d6d6", 4) + shine(26, 22, 9, 4, opacity=0.9),
        "Ranking")
    svg("rank_row_back", 480, 96, rrect(4, 4, 472, 88, 22, "#ffffff", "#e0d6d0", 3), "Ranking")
    svg("rank_crown", 56, 48, path("M6,40 L6,14 L18,26 L28,6 L38,26 L50,14 L50,40 Z",
                                   "url(#gold)", GOLD_DARK, 3.5) +
        circle(28, 30, 4, "#ff7fa8", GOLD_DARK, 2), "Ranking", lin("gold", GOLD_LIGHT, GOLD))
    svg("mail_claimed", 150, 84, '<g transform="rotate(-8 75 42)">' +
        rrect(10, 12, 130, 60, 14, "none", "#e0607f", 5, ' opacity="0.85"') +
        path("M46,42 L64,58 L104,24", "none", "#e0607f", 9, ' opacity="0.85"') + "</g>",
        "Mailbox")
    svg("mail_empty", 200, 170, ellipse(100, 156, 70, 10, "#5a3f4a", extra=' opacity="0.12"') +
        rrect(92, 96, 16, 60, 4, "#c99670", LINE, 3) +
        path("M40,100 L40,60 Q40,30 70,30 L130,30 Q160,30 160,60 L160,100 Z", SKY, LINE, 4) +
        path("M70,30 Q100,30 100,60 L100,100 L40,100 L40,60 Q40,30 70,30 Z", "#d2e9ff", LINE, 4) +
        path("M150,42 L150,14 L172,20 L150,26", "#ff8fab", LINE, 3) +
        leaf_g(58, 100, 22, -30, LEAF, LEAF_DARK, 3), "Mailbox")
    # the credits' hidden picture: a picnic of Puffs
    out = [rrect(4, 4, 292, 292, 30, "url(#sky)", LINE, 4),
           path("M8,200 Q150,160 292,200 L292,270 Q292,292 270,292 L30,292 Q8,292 8,270 Z",
                "url(#hill2)", "none", 0), cloud(70, 60, 20), cloud(230, 80, 16, 0.8)]
    spots = [(70, 210, 26), (130, 190, 32), (200, 205, 28), (250, 230, 20), (100, 250, 22),
             (170, 250, 24)]
    for i, (x, y, r) in enumerate(spots):
        c = PUFF_COLOURS[i % 6]
        out.append(mini_puff(x, y, r, c[0], c[1]))
    out.append(path(heart_d(150, 120, 16), "#ff8fab", LINE, 3))
    svg("credits_secret", 300, 300, "".join(out), "Options", tree_background_defs())
    # the intro: background and the drawn title
    svg("bg_intro", 540, 960, tree_background() + cloud(270, 520, 30, 0.6), "Intro",
        tree_background_defs())
    svg("logo_fernwick", 460, 200, logo(), "Intro",
        lin("lg1", "#ffd1dc", "#ff9fb5") + lin("lg2", "#c9f3a8", "#8fd56f") +
        lin("lg3", "#bfe2ff", "#8fc4f5") + lin("lg4", "#fff0a8", "#ffcf5c"))


# Bubble letters drawn with round strokes: (path in a 100-high box, advance width)
LETTERS = {
    "F": ("M12,8 L12,100 M12,8 L56,8 M12,52 L46,52", 64),
    "e": ("M10,72 L58,72 C58,50 46,42 34,42 C20,42 10,55 10,71 C10,89 21,100 35,100 "
          "C45,100 52,96 57,90", 68),
    "r": ("M12,42 L12,100 M12,64 C16,50 28,42 42,45", 50),
    "n": ("M12,42 L12,100 M12,64 C16,50 26,42 36,42 C48,42 54,50 54,62 L54,100", 66),
    "w": ("M6,42 L20,100 L35,60 L50,100 L64,42", 72),
    "i": ("M12,48 L12,100 M12,16 L12,17", 26),
    "c": ("M55,52 C49,45 42,42 34,42 C19,42 9,55 9,71 C9,88 19,100 34,100 C42,100 49,97 55,90",
          62),
    "k": ("M12,8 L12,100 M50,42 L14,74 M26,64 L52,100", 60),
}


def logo():
    word = "Fernwick"
    fills = ["url(#lg1)", "url(#lg2)", "url(#lg3)", "url(#lg4)"]
    total = sum(LETTERS[ch][1] for ch in word) + 6 * (len(word) - 1)
    scale = (460 - 56) / float(total)
    x = (460 - total * scale) / 2
    top = (200 - 100 * scale) / 2 + 6
    shadow, outline, body, gloss = [], [], [], []
    for i, ch in enumerate(word):
        d, adv = LETTERS[ch]
        bounce = -6 if i % 2 else 0
        tf = 'transform="translate(%s,%s) scale(%s)"' % (fmt(x), fmt(top + bounce), fmt(scale))
        tf_shadow = 'transform="translate(%s,%s) scale(%s)"' % (fmt(x + 4), fmt(top + 6 + bounce),
                                                                 fmt(scale))
        shadow.append('<path d="%s" %s fill="none" stroke="#5a3f4a" stroke-opacity="0.25" '
                      'stroke-width="30" stroke-linecap="round" stroke-linejoin="round"/>'
                      % (d, tf_shadow))
        outline.append('<path d="%s" %s fill="none" stroke="%s" stroke-width="28" '
                       'stroke-linecap="round" stroke-linejoin="round"/>' % (d, tf, LINE))
        body.append('<path d="%s" %s fill="none" stroke="%s" stroke-width="17" '
                    'stroke-linecap="round" stroke-linejoin="round"/>'
                    % (d, tf, fills[i % 4]))
        gloss.append('<path d="%s" %s fill="none" stroke="#ffffff" stroke-opacity="0.55" '
                     'stroke-width="4" stroke-linecap="round" stroke-linejoin="round" '
                     'stroke-dasharray="10 40"/>' % (d, tf))
        x += (adv + 6) * scale
    deco = (leaf_g(52, top + 4, 30, -35, LEAF, LEAF_DARK, 4) +
            path(sparkle_d(420, 40, 14), "#fffbe0", "#f0b93a", 3) +
            path(sparkle_d(30, 160, 10), "#fffbe0", "#f0b93a", 3))
    return "".join(shadow + outline + body + gloss) + deco


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    out_dir = args[0] if args else os.path.join(here, "..", "assets", "sprites")
    os.makedirs(out_dir, exist_ok=True)
    make_currency()
    make_buttons_and_icons()
    make_panels()
    make_tree()
    make_basket()
    make_boxes()
    make_adventure()
    make_menus()
    for name, text in ART.items():
        with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
    print("make_art_svgs: wrote %d files to %s" % (len(ART), os.path.normpath(out_dir)))
    if "--list" in sys.argv:
        for name in ART:
            print("%s\t%s" % (GROUPS[name], name))


if __name__ == "__main__":
    main()
