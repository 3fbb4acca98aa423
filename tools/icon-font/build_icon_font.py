#!/usr/bin/python3
"""Builds assets/fonts/MaterialIcons.ttf: the phone's "MaterialIcons" icon font.

The phone stores an icon as a code point of its own icon font, in which the filled,
outlined, rounded and sharp Material icons each have a code point of their own
(codepoints.tsv beside this script). Google's Material Icons fonts reach their glyphs
by name through ligatures instead, so this script looks every name of the table up in
the ligature table of the font of its style and copies that glyph under the table's
code point into one TrueType font.

Size: glyphs whose outlines are identical (the same icon in several styles, aliases)
are stored once, glyph names are dropped (post format 3) and no ligature or kerning
table is carried over.

Needs Debian's python3-fonttools and python3-brotli (WOFF2). Run through
generate.sh, which fetches the source fonts from the npm registry.
"""
import argparse
import collections
import csv
import hashlib
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

STYLE_FILES = {
    "filled": "material-icons.woff2",
    "outlined": "material-icons-outlined.woff2",
    "rounded": "material-icons-round.woff2",
    "sharp": "material-icons-sharp.woff2",
}

# The table's names are identifiers: a leading number is spelled out ("ten_k" for 10k,
# "threed_rotation" for 3d_rotation) and keywords carry a trailing underscore.
RENAMED = {
    "class_": "class",
    "new_": "new",
    "switch_": "switch",
    "try_sms_star": "try",
    "door_back_door": "door_back",
    "door_front_door": "door_front",
}
NUMBER_WORDS = {
    "one_": "1", "two_": "2", "three_": "3", "four_": "4", "five_": "5", "six_": "6",
    "seven_": "7", "eight_": "8", "nine_": "9", "ten_": "10", "eleven_": "11",
    "twelve_": "12", "thirteen_": "13", "fourteen_": "14", "fifteen_": "15",
    "sixteen_": "16", "seventeen_": "17", "eighteen_": "18", "nineteen_": "19",
    "twenty_": "20", "twenty_one_": "21", "twenty_two_": "22", "twenty_three_": "23",
    "twenty_four_": "24", "thirty_": "30", "sixty_": "60",
    "onetwothree": "123", "threesixty": "360", "twod": "2d", "threed": "3d",
}
# 2022-08-02 00:00 UTC (the date of the source fonts) in seconds since 1904-01-01.
FIXED_TIMESTAMP = 3742243200
# Where two names share a code point and their glyphs differ, the phone draws this one.
PREFERRED = {"no_luggage"}


def source_names(base):
    """The spellings under which Google's fonts may know a table base name."""
    if base in RENAMED:
        return [RENAMED[base]]
    names = [base]
    for word, digits in sorted(NUMBER_WORDS.items(), key=lambda kv: -len(kv[0])):
        if base.startswith(word):
            rest = base[len(word):]
            # "ten_k" is 10k but "six_ft_apart" is 6_ft_apart: try both.
            names += [digits + rest, digits + "_" + rest] if word.endswith("_") else [digits + rest]
    return names


def ligatures(font):
    """Ligature text -> glyph name, from the font's GSUB ligature lookups."""
    char_of = {}
    for cp, glyph in font.getBestCmap().items():
        char_of.setdefault(glyph, chr(cp))
    result = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for sub in lookup.SubTable:
            if lookup.LookupType == 7:
                sub = sub.ExtSubTable
            if getattr(sub, "LookupType", None) != 4:
                continue
            for first, ligs in sub.ligatures.items():
                for lig in ligs:
                    parts = [first] + list(lig.Component)
                    if all(p in char_of for p in parts):
                        result["".join(char_of[p] for p in parts)] = lig.LigGlyph
    return result


def truetype_glyph(glyph_set, name, cubic):
    """One source glyph, components resolved, as a quadratic TrueType glyph."""
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    pen = TTGlyphPen(None)
    # CFF contours run counter-clockwise, TrueType ones clockwise.
    recording.replay(Cu2QuPen(pen, max_err=0.5, reverse_direction=True) if cubic else pen)
    return pen.glyph()


def outline_key(glyph, advance):
    glyph.recalcBounds(None)
    if glyph.numberOfContours == 0:
        return ("empty", advance)
    digest = hashlib.sha1()
    digest.update(repr((advance, list(glyph.endPtsOfContours), list(glyph.flags),
                        list(glyph.coordinates))).encode())
    return digest.hexdigest()


def read_table(path):
    with open(path, encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def build(table_path, fonts_dir, out_path):
    rows = read_table(table_path)
    fonts = {style: TTFont(os.path.join(fonts_dir, file)) for style, file in STYLE_FILES.items()}
    names = {style: ligatures(font) for style, font in fonts.items()}
    glyph_sets = {style: font.getGlyphSet() for style, font in fonts.items()}

    by_code_point = collections.defaultdict(list)
    for row in rows:
        by_code_point[int(row["codepoint"], 16)].append(row)

    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    advances = {".notdef": 512}
    by_outline = {}
    cmap = {}
    missing = []
    for cp, variants in sorted(by_code_point.items()):
        variants.sort(key=lambda r: r["base_name"] not in PREFERRED)
        found = None
        for row in variants:
            for candidate in source_names(row["base_name"]):
                if candidate in names[row["style"]]:
                    found = (row["style"], names[row["style"]][candidate])
                    break
            if found:
                break
        if not found:
            missing.append((cp, [r["name"] for r in variants]))
            continue
        style, source = found
        font = fonts[style]
        glyph = truetype_glyph(glyph_sets[style], source, "CFF " in font)
        advance = font["hmtx"][source][0]
        key = outline_key(glyph, advance)
        if key not in by_outline:
            name = f"g{len(glyphs)}"
            glyphs[name] = glyph
            advances[name] = advance
            by_outline[key] = name
        cmap[cp] = by_outline[key]

    order = list(glyphs)
    builder = FontBuilder(512, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)  # format 4 plus format 12 for the code points above U+FFFF
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics({g: (advances[g], getattr(glyf[g], "xMin", 0)) for g in order})
    reference = fonts["filled"]
    builder.setupHorizontalHeader(ascent=reference["hhea"].ascent, descent=reference["hhea"].descent)
    builder.setupNameTable({
        "familyName": "MaterialIcons",
        "styleName": "Regular",
        "fullName": "MaterialIcons Regular",
        "psName": "MaterialIcons-Regular",
        "uniqueFontIdentifier": "MaterialIcons-Regular Zentile Studio",
        "version": "Version 1.0",
        "copyright": "Material Icons Copyright Google LLC, Apache License 2.0",
        "licenseDescription": "Licensed under the Apache License, Version 2.0",
        "licenseInfoURL": "http://www.apache.org/licenses/LICENSE-2.0",
    })
    os2 = reference["OS/2"]
    builder.setupOS2(sTypoAscender=os2.sTypoAscender, sTypoDescender=os2.sTypoDescender,
                     sTypoLineGap=os2.sTypoLineGap, usWinAscent=os2.usWinAscent,
                     usWinDescent=os2.usWinDescent)
    builder.setupPost(keepGlyphNames=False)
    # A fixed time stamp keeps the output identical from run to run.
    builder.font["head"].created = builder.font["head"].modified = FIXED_TIMESTAMP
    builder.font.recalcTimestamp = False
    builder.save(out_path)

    print(f"code points in table: {len(by_code_point)}, with a glyph: {len(cmap)}, "
          f"distinct outlines: {len(order) - 1}, without a glyph: {len(missing)}")
    print(f"above U+FFFF: {sum(1 for cp in cmap if cp > 0xFFFF)}; "
          f"size: {os.path.getsize(out_path)} bytes")
    for cp, row_names in missing:
        print(f"  no glyph for {cp:x}: {', '.join(row_names)}")
    return 1 if missing else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--table", default=os.path.join(here, "codepoints.tsv"))
    parser.add_argument("--fonts", required=True, help="folder holding the four material-icons*.woff2")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    return build(args.table, args.fonts, args.out)


if __name__ == "__main__":
    sys.exit(main())
