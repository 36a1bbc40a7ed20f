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

from png_io import read_png, to_rgba, write_png

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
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
            sw, sh, ctype, raw_rows = read_png(path)
            rows = to_rgba(raw_rows, ctype)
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
