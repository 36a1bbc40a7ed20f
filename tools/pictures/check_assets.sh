#!/usr/bin/env bash
# Checks the exported pictures: size, colour type and alpha, and that the spots the game
# draws over (fire column, buttons, HUD texts) are left clear. Prints one line per file and
# exits non-zero when something is off. Needs only python3 (no imaging library).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
command -v python3 >/dev/null 2>&1 || { echo "check_assets: needs python3 (apt-get install python3)" >&2; exit 1; }

exec python3 - "$root" <<'PY'
import os, sys

root = sys.argv[1]
sys.path.insert(0, os.path.join(root, 'tools', 'pictures'))
from png_io import read_png

def alpha(rows, ctype, w):
    if ctype == 2:
        return None
    return [r[3::4] for r in rows]

def luma_spread(rows, ctype, box):
    # spread of brightness inside a box: a plain sky gradient stays low, text or props do not
    x0, y0, x1, y1 = box
    bpp = 4 if ctype == 6 else 3
    vals = []
    for y in range(y0, y1, 2):
        r = rows[y]
        for x in range(x0, x1, 2):
            i = x * bpp
            vals.append((r[i] * 299 + r[i + 1] * 587 + r[i + 2] * 114) // 1000)
    return max(vals) - min(vals), sum(vals) / len(vals)

# (file, width, height, kind, extra checks)
#   kind 'opaque'  must have no transparency at all
#   kind 'sprite'  must be RGBA with a transparent border somewhere
#   kind 'layer'   RGBA overlay that must stay mostly empty
FIRE_COLUMN = (1024, 100, 1114, 600)
# The shop's white text rows (offer, offer, enemy count), as wide as its longest offer
# line in the game's font (604 px, centred on the 720 px panel) plus 25 px on each side:
# the frame must stay outside them.
SHOP_TEXT_ROWS = [(360 - 302 - 25, y, 360 + 302 + 25, y + 20) for y in (80, 300, 510)]
expected = [
    ('sprites/fire.png', 90, 90, 'sprite', {}),
    ('sprites/dragon.png', 60, 43, 'sprite', {}),
    ('sprites/enemy1.png', 34, 54, 'sprite', {}),
    ('sprites/classic_coin.png', 64, 64, 'sprite', {}),
    ('sprites/wizard_coin.png', 64, 64, 'sprite', {}),
    ('sprites/wizard_projectile.png', 94, 38, 'sprite', {}),
    ('sprites/boss.png', 128, 128, 'sprite', {}),
    ('sprites/start_game_button.png', 400, 120, 'sprite', {}),
    ('sprites/restart_button.png', 400, 120, 'sprite', {}),
    ('grounds/menu_background.png', 1280, 720, 'opaque', {'calm': [(440, 300, 840, 420)]}),
    ('grounds/background.png', 1280, 720, 'opaque', {'dark': [(1120, 10, 1270, 50), (1120, 600, 1270, 640), (480, 650, 800, 690)]}),
    ('grounds/objects.png', 1280, 720, 'layer', {'clear': [FIRE_COLUMN]}),
    ('grounds/foreground.png', 1280, 720, 'layer', {'clear': [FIRE_COLUMN]}),
    ('grounds/game_over.png', 1280, 720, 'opaque', {'calm': [(440, 440, 840, 560), (440, 645, 840, 695)],
                                                     'dark': [(440, 645, 840, 695)]}),
    ('ui/shop_menu.png', 720, 640, 'sprite', {'dark': [(40, 90, 680, 600)],
                                              'calm': SHOP_TEXT_ROWS}),
]

failures = 0
def fail(msg):
    global failures
    failures += 1
    print('  FAIL ' + msg)

for rel, ew, eh, kind, extra in expected:
    path = os.path.join(root, 'assets', rel)
    if not os.path.exists(path):
        print(f'{rel:34s} missing')
        failures += 1
        continue
    w, h, ctype, rows = read_png(path)
    a = alpha(rows, ctype, w)
    if a is None:
        clear = 0.0
        alpha_note = 'RGB  (opaque)'
    else:
        total = w * h
        zero = sum(r.count(0) for r in a)
        full = sum(r.count(255) for r in a)
        clear = zero / total
        alpha_note = f'RGBA {100 * clear:5.1f}% clear, {100 * full / total:5.1f}% solid'
    print(f'{rel:34s} {w:4d}x{h:<4d} {os.path.getsize(path):8d} B  {alpha_note}')
    if (w, h) != (ew, eh):
        fail(f'{rel}: expected {ew}x{eh}')
        continue
    if kind == 'opaque' and a is not None and any(v != 255 for r in a for v in r):
        fail(f'{rel}: should be fully opaque')
    if kind in ('sprite', 'layer'):
        if a is None:
            fail(f'{rel}: needs an alpha channel')
            continue
        corners = [a[0][0], a[0][w - 1], a[h - 1][0], a[h - 1][w - 1]]
        if kind == 'sprite' and 0 not in corners:
            fail(f'{rel}: no transparent corner, the sprite would show a box')
    if kind == 'layer' and clear < 0.75:
        fail(f'{rel}: only {100 * clear:.0f}% transparent, would hide too much of the field')
    for x0, y0, x1, y1 in extra.get('clear', []):
        if any(a[y][x] for y in range(y0, y1) for x in range(x0, x1)):
            fail(f'{rel}: something is drawn in {x0},{y0}-{x1},{y1}, which must stay empty')
    for box in extra.get('calm', []):
        spread, _ = luma_spread(rows, ctype, box)
        if spread > 40:
            fail(f'{rel}: busy area {box} (brightness spread {spread}) where the game draws over it')
    for box in extra.get('dark', []):
        _, mean = luma_spread(rows, ctype, box)
        if mean > 110:
            fail(f'{rel}: area {box} too bright (mean {mean:.0f}) for white text')

if failures:
    print(f'{failures} problem(s)')
    sys.exit(1)
print('all pictures look right')
PY
