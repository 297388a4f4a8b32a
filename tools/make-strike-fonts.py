#!/usr/bin/python3
# Writes the small fonts with embedded bitmap strikes that the text tests read
# (tests/platform/fonts/strike-<bits>.ttf): one glyph, "A", drawn as a 5 × 3 picture at 16 pixels
# per em, with 1, 2, 4 and 8 bits a pixel. Run once with Debian's python3 (python3-fonttools);
# the fonts are committed.
#
# The picture's levels, from the top row, in steps of the strike's largest level M:
#   M 0 M 0 M
#   1 M 0 M 1
#   0 0 M 0 0
# so a reader that takes the bits for bytes, or a row for the pitch, draws something else.
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import E_B_D_T_, E_B_L_C_
from fontTools.ttLib.tables.BitmapGlyphMetrics import SmallGlyphMetrics

PPEM = 16
WIDTH, HEIGHT = 5, 3


def levels(bits):
    m = (1 << bits) - 1
    return [[m, 0, m, 0, m], [1, m, 0, m, 1], [0, 0, m, 0, 0]]


def pack_row(row, bits):
    # Byte-aligned rows, leftmost pixel in the high bits.
    value, count = 0, 0
    out = bytearray()
    for level in row:
        value = (value << bits) | level
        count += bits
        while count >= 8:
            count -= 8
            out.append((value >> count) & 0xFF)
    if count:
        out.append((value << (8 - count)) & 0xFF)
    return bytes(out)


def box(width, height):
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((0, height))
    pen.lineTo((width, height))
    pen.lineTo((width, 0))
    pen.closePath()
    return pen.glyph()


def line_metrics():
    metrics = E_B_L_C_.SbitLineMetrics()
    for name, value in dict(ascender=12, descender=-4, widthMax=WIDTH + 1, caretSlopeNumerator=1,
                            caretSlopeDenominator=0, caretOffset=0, minOriginSB=0, minAdvanceSB=0,
                            maxBeforeBL=12, minAfterBL=-4, pad1=0, pad2=0).items():
        setattr(metrics, name, value)
    return metrics


def build(bits, path):
    fb = FontBuilder(1000, isTTF=True)
    order = [".notdef", "A"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord("A"): "A"})
    fb.setupGlyf({".notdef": box(500, 700), "A": box(600, 700)})
    fb.setupHorizontalMetrics({".notdef": (600, 0), "A": (700, 0)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Strike%d" % bits, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    font = fb.font

    glyph = E_B_D_T_.ebdt_bitmap_classes[1](None, font)
    glyph.metrics = SmallGlyphMetrics()
    glyph.metrics.height, glyph.metrics.width = HEIGHT, WIDTH
    glyph.metrics.BearingX, glyph.metrics.BearingY, glyph.metrics.Advance = 1, 10, WIDTH + 2
    glyph.imageData = b"".join(pack_row(row, bits) for row in levels(bits))

    ebdt = newTable("EBDT")
    ebdt.version = 2.0
    ebdt.strikeData = [{"A": glyph}]
    font["EBDT"] = ebdt

    index = E_B_L_C_.eblc_sub_table_classes[1](None, font)
    index.indexFormat, index.imageFormat = 1, 1
    index.names = ["A"]
    size = E_B_L_C_.BitmapSizeTable()
    size.colorRef = 0
    size.hori, size.vert = line_metrics(), line_metrics()
    size.startGlyphIndex = size.endGlyphIndex = order.index("A")
    size.ppemX = size.ppemY = PPEM
    size.bitDepth = bits
    size.flags = 1  # horizontal metrics
    strike = E_B_L_C_.Strike()
    strike.bitmapSizeTable = size
    strike.indexSubTables = [index]
    eblc = newTable("EBLC")
    eblc.version = 2.0
    eblc.strikes = [strike]
    font["EBLC"] = eblc

    font.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "platform", "fonts")
    os.makedirs(out, exist_ok=True)
    for bits in (1, 2, 4, 8):
        build(bits, os.path.join(out, "strike-%d.ttf" % bits))


if __name__ == "__main__":
    main()
