#!/usr/bin/env python3
"""Builds the framework's icon font (Tarvel.ttf) from the glyph table in resources/glyphs/.

Usage: gen_icon_font.py TABLE.json OUTPUT.ttf

Every glyph is made of filled polygons, circles, rings and straight strokes (see the
table's comment). The output is the same for the same table: no time stamps."""

import json
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen

CIRCLE_STEPS = 48
# A fixed date in the head table keeps builds reproducible.
FIXED_TIME = timestampFromString("Thu Jan 1 00:00:00 2026")


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2.0


def oriented(points, clockwise):
    # TrueType fills outer contours drawn clockwise; holes run the other way.
    points = [(round(x), round(y)) for x, y in points]
    if (signed_area(points) < 0) != clockwise:
        points.reverse()
    return points


def circle(cx, cy, r):
    return [(cx + r * math.cos(2 * math.pi * i / CIRCLE_STEPS), cy + r * math.sin(2 * math.pi * i / CIRCLE_STEPS))
            for i in range(CIRCLE_STEPS)]


def bar(x0, y0, x1, y1, width):
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def contours(shape):
    kind, value = next(iter(shape.items()))
    if kind == "poly":
        return [oriented(value, True)]
    if kind == "hole":
        return [oriented(value, False)]
    if kind == "circle":
        return [oriented(circle(*value), True)]
    if kind == "ring":
        cx, cy, outer, inner = value
        return [oriented(circle(cx, cy, outer), True), oriented(circle(cx, cy, inner), False)]
    if kind == "bar":
        return [oriented(bar(*value), True)]
    raise ValueError("unknown shape " + kind)


def draw(shapes):
    pen = TTGlyphPen(None)
    for shape in shapes:
        for contour in contours(shape):
            pen.moveTo(contour[0])
            for point in contour[1:]:
                pen.lineTo(point)
            pen.closePath()
    return pen.glyph()


def build(table, output):
    advance = table["advance"]
    names = [".notdef", "space"]
    cmap = {0x20: "space"}
    glyphs = {".notdef": draw([{"poly": [[100, 0], [900, 0], [900, 800], [100, 800]]},
                               {"hole": [[180, 80], [820, 80], [820, 720], [180, 720]]}]),
              "space": TTGlyphPen(None).glyph()}
    for entry in table["glyphs"]:
        code = int(entry["code"], 16)
        name = "uni%04X" % code
        if code in cmap:
            raise ValueError("code point %s listed twice" % entry["code"])
        names.append(name)
        cmap[code] = name
        glyphs[name] = draw(entry["shapes"])

    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    metrics = {}
    for name in names:
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        metrics[name] = (advance, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=900, descent=-100)
    builder.setupNameTable({"familyName": table["family"], "styleName": "Regular"})
    # fsType 0: installable, so that the font may be used and embedded as any other.
    builder.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=900, usWinDescent=100, fsType=0)
    builder.setupPost()
    builder.updateHead(created=FIXED_TIME, modified=FIXED_TIME)
    builder.save(output)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        table = json.load(source)
    build(table, sys.argv[2])


if __name__ == "__main__":
    main()
