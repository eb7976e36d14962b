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

COLOURS = [((i * 53) % 256, (i * 97 + 40) % 256, (i * 151 + 80) % 256) for i in range(16)]
MIN_SIZE = 4


def uniform_lzw(index, count):
    """LZW data of `count` pixels that are all `index`: after a clear code the
    strings taken are 1, 2, 3, ... pixels long, each the one the table gained
    last, so a code stands for ever more pixels."""
    clear, end = 1 << MIN_SIZE, (1 << MIN_SIZE) + 1
    codes = []
    sent = 0  # codes since the last clear code; the reader knows end + sent - 1 codes

    def emit(code):
        nonlocal sent
        sent += 1
        codes.append((code, min(12, max(MIN_SIZE + 1, (end + sent - 1).bit_length()))))

    emit(clear)
    sent = 0
    length, left = 1, count
    while left > 0:
        if end + sent + 1 > 4095:  # the string it would add no longer fits
            emit(clear)
            sent, length = 0, 1
        n = min(length, left)
        emit(index if n == 1 else end + n - 1)
        left -= n
        length += 1
    emit(end)
    bits = bitcount = 0
    data = bytearray()
    for code, width in codes:
        bits |= code << bitcount
        bitcount += width
        while bitcount >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            bitcount -= 8
    if bitcount:
        data.append(bits & 0xFF)
    out = bytearray([MIN_SIZE])
    for at in range(0, len(data), 255):
        block = data[at:at + 255]
        out += bytes([len(block)]) + block
    return bytes(out + b"\0")


def gif(frames):
    out = bytearray(b"GIF89a" + struct.pack("<HH", 16, 16) + bytes([0xB3, 0, 0]))
    for c in COLOURS:
        out += bytes(c)
    for i, (w, h) in enumerate(frames):
        out += b"!\xF9\x04\x00" + struct.pack("<H", 6) + b"\0\0"
        out += b"," + struct.pack("<HHHH", 0, 0, w, h) + b"\0"
        out += uniform_lzw(i, w * h)
    return bytes(out + b";")


folder = sys.argv[1] if len(sys.argv) > 1 else "."
frames = [(1024, 1024)] * 16
with open(os.path.join(folder, "budget.gif"), "wb") as f:
    f.write(gif(frames))
with open(os.path.join(folder, "overbudget.gif"), "wb") as f:
    f.write(gif(frames[:15] + [(1024, 1025)]))
