#!/usr/bin/env python3
"""Writes the hostile skin files of the skin_file corpus with the skinpack tool.

usage: make_hostile_skins.py <skinpack> <output folder>

many_sections.skin   16,000 empty sections (a linear section search took
                     minutes to load it)
big_rle_44.skin      one 5600 x 5600 RLE bitmap named from 44 places (decoded
                     once per name it reached 1.4 GB)
"""
import os
import struct
import subprocess
import sys
import tempfile


def rle_bitmap(width, height):
    rows = bytearray()
    for y in range(height):
        left = width
        while left > 0:
            rows += bytes([min(left, 255), y & 1])
            left -= 255
        rows += b"\0\0"
    rows += b"\0\1"
    offset = 14 + 40 + 8
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(rows), 2835, 2835, 2, 0)
    palette = struct.pack("<II", 0x00FF00FF, 0x00606060)
    return header + info + palette + bytes(rows)


def named_everywhere(image):
    ini = "[TitlebarSkin]\nSkinName=hostile\n[Personality]\n"
    for key in ("Left", "Right", "Top", "Bottom", "TextBack", "menuBar"):
        ini += f"{key}={image}\n"
    ini += f"[Buttons]\nBitmap={image}\nCheckButton={image}\nRadioButton={image}\n"
    named = 9
    for section in ("Progress.Chunk", "GroupBoxEdge", "GroupBox", "StatusBarEdges", "Tab.Pane", "ToolBars",
                    "Headerbar", "MenuItem", "MenuBackground", "Scrollbar", "HorzScroll", "VertScroll",
                    "HorzScrollThumb", "VertScrollThumb", "Trackbar.ThumbHorz", "Trackbar.ThumbVert", "Track",
                    "TRACKVERT"):
        ini += f"[{section}]\nImage={image}\n"
        named += 1
    i = 0
    while named < 44:
        ini += f"[Button{i}]\nAction=1\nButtonImage={image}\n"
        i += 1
        named += 1
    return ini


def pack(skinpack, files, output):
    with tempfile.TemporaryDirectory() as folder:
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        subprocess.run([skinpack, "pack", folder, output], check=True)


def main():
    skinpack, out = sys.argv[1], sys.argv[2]
    pack(skinpack, {"hostile.ini": b"[]\n" * 16000}, os.path.join(out, "many_sections.skin"))
    pack(skinpack, {"hostile.ini": named_everywhere("big.bmp").encode(), "big.bmp": rle_bitmap(5600, 5600)},
         os.path.join(out, "big_rle_44.skin"))


if __name__ == "__main__":
    main()
