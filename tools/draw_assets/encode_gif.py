# Encodes the drawn frames as an animated GIF with a transparent colour.
import glob, struct
W = H = 260
files = sorted(glob.glob('frames/f*.raw'))
palette = [(0, 0, 0)]  # index 0: transparent
def nearest_index(r, g, b, cache={}):
    key = (r >> 3, g >> 3, b >> 3)
    if key in cache: return cache[key]
    best, bi = None, 1
    for i, (pr, pg, pb) in enumerate(palette[1:], 1):
        d = (pr - r) ** 2 + (pg - g) ** 2 + (pb - b) ** 2
        if best is None or d < best: best, bi = d, i
    if (best is None or best > 300) and len(palette) < 256:
        palette.append((r, g, b)); bi = len(palette) - 1
    cache[key] = bi
    return bi
frames = []
for f in files:
    data = open(f, 'rb').read()
    idx = bytearray(W * H)
    for i in range(W * H):
        r, g, b, a = data[4*i:4*i+4]
        idx[i] = 0 if a < 128 else nearest_index(r, g, b)
    frames.append(idx)
while len(palette) < 256: palette.append((0, 0, 0))
def lzw(data, min_size=8):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nacc = bytearray(), 0, 0
    size = min_size + 1
    def emit(code):
        nonlocal acc, nacc
        acc |= code << nacc; nacc += size
        while nacc >= 8:
            out.append(acc & 0xff); acc >>= 8; nacc -= 8
    table = {bytes((i,)): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    w = b''
    for c in data:
        wc = w + bytes((c,))
        if wc in table:
            w = wc; continue
        emit(table[w])
        if nxt < 4096:
            table[wc] = nxt; nxt += 1
            if nxt > (1 << size) and size < 12: size += 1
        else:
            emit(clear); table = {bytes((i,)): i for i in range(clear)}; nxt = end + 1; size = min_size + 1
        w = bytes((c,))
    if w: emit(table[w])
    emit(end)
    if nacc: out.append(acc & 0xff)
    return bytes(out)
gif = bytearray(b'GIF89a' + struct.pack('<HHBBB', W, H, 0xF7, 0, 0))
for r, g, b in palette: gif += bytes((r, g, b))
gif += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'
for idx in frames:
    gif += b'\x21\xF9\x04' + bytes((0x09,)) + struct.pack('<H', 6) + b'\x00\x00'  # dispose to background, 60 ms, transparent 0
    gif += b'\x2C' + struct.pack('<HHHHB', 0, 0, W, H, 0)
    data = lzw(idx)
    gif += b'\x08'
    for i in range(0, len(data), 255):
        chunk = data[i:i+255]; gif += bytes((len(chunk),)) + chunk
    gif += b'\x00'
gif += b'\x3B'
open('loading.gif', 'wb').write(gif)
print(len(gif), 'bytes', len([p for p in palette if p != (0,0,0)]), 'colours')
