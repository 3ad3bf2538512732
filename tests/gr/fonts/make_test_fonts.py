"""Makes the text tests' fonts: DejaVu Sans under other names and embedding
rights, so the driver's name and kind rules can be met with real outlines.

usage: make_test_fonts.py SOURCE.ttf OUTPUT_DIR
"""
import os
import sys

from fontTools.ttLib import TTFont

# file name, family name, embedding rights (OS/2 fsType)
FONTS = [
    ("plain.ttf", "Kestro Test Sans", 0),
    ("restricted.ttf", "Kestro Restricted", 0x0004),
    ("editable.ttf", "Kestro Editable", 0x0008),
    ("temporary.ttf", "Kestro Test.tmp", 0),
    ("eudc.ttf", "EUDC", 0),
    ("mincho.ttf", "\u660e\u671d", 0),   # the printer's resident Mincho
    ("gothic.ttf", "\uff7a\uff9e\uff7c\uff6f\uff78", 0),  # its Gothic, half-width katakana
    ("digits.ttf", "20261213", 0),
    ("underscores.ttf", "Kestro___Subset", 0),
    ("dfg.ttf", "\uff24\uff26\uff27 Kestro", 0),  # full-width D, F, G
    ("gaiji.ttf", "Kestro \u5916\u5b57", 0),       # "external character"
]

NAME_IDS = (1, 2, 3, 4, 6, 16, 17)


def rename(source, target, family, fs_type):
    font = TTFont(source)
    names = font["name"]
    names.names = [n for n in names.names if n.nameID not in NAME_IDS]
    postscript = "".join(c for c in family if c.isascii() and c.isalnum()) or "KestroTest"
    for name_id, text in ((1, family), (2, "Book"), (3, family + " test"), (4, family),
                          (6, postscript + "-Book")):
        names.setName(text, name_id, 3, 1, 0x409)
    font["OS/2"].fsType = fs_type
    font.save(target)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for file_name, family, fs_type in FONTS:
        rename(source, os.path.join(out_dir, file_name), family, fs_type)
    return 0


if __name__ == "__main__":
    sys.exit(main())
