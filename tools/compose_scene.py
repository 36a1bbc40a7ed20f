#!/usr/bin/env python3
"""Composes a typical moment of play into docs/scene.png, to judge the pictures together.

Draw order is the game's: background, the moving sprites (layer 0), objects (layer 100),
foreground (layer 200), then the HUD texts. Sprites the game shows at their own size are
placed as they are; the coins, which the game shrinks to 32..64 px without smoothing, are
shrunk here the same way (nearest neighbour) so the scene shows what the player will see.

Needs python3 and rsvg-convert (apt-get install librsvg2-bin); no imaging library.

    tools/compose_scene.py [output.png]
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, 'assets')

# (picture, x, y, shown width, shown height)
SPRITES = [
    # the shopkeeper, just walked in from the left
    ('sprites/boss.png', 40, 480, 128, 128),
    # coins crossing the field, classic and wizard, at a few sizes
    ('sprites/classic_coin.png', 300, 262, 48, 48),
    ('sprites/classic_coin.png', 180, 520, 32, 32),
    ('sprites/classic_coin.png', 430, 470, 64, 64),
    ('sprites/classic_coin.png', 770, 500, 40, 40),
    ('sprites/wizard_coin.png', 260, 392, 40, 40),
    ('sprites/wizard_coin.png', 540, 380, 56, 56),
    # the wizard coin has stopped and fired at the fire
    ('sprites/wizard_projectile.png', 620, 389, 94, 38),
    # dragons leaving the fire, flying left
    ('sprites/dragon.png', 930, 330, 60, 43),
    ('sprites/dragon.png', 790, 300, 60, 43),
    ('sprites/dragon.png', 650, 262, 60, 43),
    # the fire
    ('sprites/fire.png', 1024, 300, 90, 90),
    # defeated thieves piled on the floor line (y 602) at x 1144..1253
    ('sprites/enemy1.png', 1144, 548, 34, 54),
    ('sprites/enemy1.png', 1181, 548, 34, 54),
    ('sprites/enemy1.png', 1218, 548, 34, 54),
    ('sprites/enemy1.png', 1162, 498, 34, 54),
    ('sprites/enemy1.png', 1199, 498, 34, 54),
    ('sprites/enemy1.png', 1181, 448, 34, 54),
]

# (text, centre x, centre y, pixel size)
HUD = [
    ('SCORE : 120', 1161, 28, 26),
    ('ENNEMIS : 6', 1161, 612, 20),
]


def read_png(path):
    """Decodes an 8-bit RGB/RGBA PNG into (w, h, rows of RGBA bytes)."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG')
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
    w, h, depth, ctype, _, _, interlace = ihdr
    if depth != 8 or interlace or ctype not in (2, 6):
        raise ValueError(f'{path}: only 8-bit, non-interlaced RGB/RGBA PNGs are handled')
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(b''.join(idat))
    stride = w * bpp
    prev = bytearray(stride)
    rows = []
    p = 0
    for _ in range(h):
        f = raw[p]
        cur = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = cur[i - bpp] if i >= bpp else 0
            b = prev[i]
            if f == 1:
                cur[i] = (cur[i] + a) & 255
            elif f == 2:
                cur[i] = (cur[i] + b) & 255
            elif f == 3:
                cur[i] = (cur[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                c = prev[i - bpp] if i >= bpp else 0
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(cur)
        prev = cur
    if bpp == 3:
        rows = [bytearray(b''.join(bytes(r[i:i + 3]) + b'\xff' for i in range(0, stride, 3))) for r in rows]
    return w, h, rows


def write_png(w, h, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\x00' + bytes(r) for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def nearest(w, h, rows, nw, nh):
    """Resizes without smoothing, sampling pixel centres like SDL's nearest scaling."""
    out = []
    for y in range(nh):
        src = rows[min(h - 1, (2 * y + 1) * h // (2 * nh))]
        line = bytearray()
        for x in range(nw):
            sx = min(w - 1, (2 * x + 1) * w // (2 * nw)) * 4
            line += src[sx:sx + 4]
        out.append(line)
    return out


def png_size(path):
    with open(path, 'rb') as f:
        return struct.unpack('>II', f.read(24)[16:24])


def data_uri(png_bytes):
    return 'data:image/png;base64,' + base64.b64encode(png_bytes).decode('ascii')


def image(rel, x, y, w, h, cache={}):
    path = os.path.join(ASSETS, rel)
    key = (rel, w, h)
    if key not in cache:
        if png_size(path) == (w, h):
            cache[key] = data_uri(open(path, 'rb').read())
        else:
            sw, sh, rows = read_png(path)
            cache[key] = data_uri(write_png(w, h, nearest(sw, sh, rows, w, h)))
    return f'<image x="{x}" y="{y}" width="{w}" height="{h}" xlink:href="{cache[key]}"/>'


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'docs', 'scene.png')
    if shutil.which('rsvg-convert') is None:
        sys.exit('compose_scene: rsvg-convert not found; install it with: apt-get install librsvg2-bin')

    parts = [image('grounds/background.png', 0, 0, 1280, 720)]
    parts += [image(*s) for s in SPRITES]
    parts.append(image('grounds/objects.png', 0, 0, 1280, 720))
    parts.append(image('grounds/foreground.png', 0, 0, 1280, 720))
    for text, cx, cy, size in HUD:
        # centred on the point, as the game places its labels
        parts.append(f'<text x="{cx}" y="{cy + round(size * 0.36)}" font-family="DejaVu Sans" font-weight="bold" '
                     f'font-size="{size}" text-anchor="middle" fill="#ffffff">{text}</text>')
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="1280" height="720" viewBox="0 0 1280 720">\n' + '\n'.join(parts) + '\n</svg>\n')

    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with tempfile.NamedTemporaryFile('w', suffix='.svg', delete=False) as f:
        f.write(svg)
        tmp = f.name
    try:
        subprocess.run(['rsvg-convert', '--width', '1280', '--height', '720', '--output', out, tmp], check=True)
    finally:
        os.unlink(tmp)
    print(f'wrote {os.path.relpath(out, os.getcwd())}')


if __name__ == '__main__':
    main()
