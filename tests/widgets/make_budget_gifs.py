"""Writes the two GIFs at the edge of an image's pixel budget (16 M pixels,
a row counted to a multiple of 4) into the folder given:
- budget.gif: 16 frames of 1024 x 1024, exactly the budget, each frame one
  colour (index i of a 16-colour table), 60 ms each, on a 16 x 16 screen;
- overbudget.gif: the same with its last frame one row taller.
The frames are larger than the screen, as in a file made to exhaust memory.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import pictures  # noqa: E402

COLOURS = [((i * 53) % 256, (i * 97 + 40) % 256, (i * 151 + 80) % 256) for i in range(16)]
MIN_SIZE = 4


def gif(frames):
    out = bytearray(b"GIF89a" + struct.pack("<HH", 16, 16) + bytes([0xB3, 0, 0]))
    for c in COLOURS:
        out += bytes(c)
    for i, (w, h) in enumerate(frames):
        out += b"!\xF9\x04\x00" + struct.pack("<H", 6) + b"\0\0"
        out += b"," + struct.pack("<HHHH", 0, 0, w, h) + b"\0"
        out += bytes([MIN_SIZE]) + pictures.sub_blocks(pictures.pack_codes(pictures.solid_lzw_codes(i, w * h, MIN_SIZE)))
    return bytes(out + b";")


folder = sys.argv[1] if len(sys.argv) > 1 else "."
frames = [(1024, 1024)] * 16
pictures.write_file(os.path.join(folder, "budget.gif"), gif(frames))
pictures.write_file(os.path.join(folder, "overbudget.gif"), gif(frames[:15] + [(1024, 1025)]))
