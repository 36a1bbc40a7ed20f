#!/usr/bin/python3
"""Resizes the game's window again and again and checks what it shows: the 1280x720 picture
scaled to fit, centred, with black bars where the shape differs. Needs python3-xlib.

    tools/smoke/resize_check.py WINDOW_ID ROUNDS

Grabs the picture at its own size first, as the reference; then each round gives the window
another size (xdotool windowsize), waits a moment (varied, down to a fifth of a second) and
compares points of the grab with the reference where scaling puts them. Prints one line a
round; exits 1 at the first wrong picture.
"""
import subprocess
import sys
import time

from Xlib import X, display

PICTURE = (1280, 720)
SIZES = [(800, 450), (1000, 700), (1600, 900), (640, 640), (1280, 720), (1100, 500), (900, 900), (1800, 950)]
WAITS = [1.0, 0.5, 0.2]


def grab(window):
    geometry = window.get_geometry()
    w, h = geometry.width, geometry.height
    image = window.get_image(0, 0, w, h, X.ZPixmap, 0xffffffff)
    data = image.data
    if isinstance(data, str):
        data = data.encode('latin-1')

    def pixel(x, y):
        at = (y * w + x) * 4
        return data[at + 2], data[at + 1], data[at]
    return w, h, pixel


def near(a, b, tolerance=48):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# Points of the picture away from its edges, on a grid, with their reference colours.
def reference_points(pixel):
    points = []
    for gy in range(1, 9):
        for gx in range(1, 16):
            x, y = gx * PICTURE[0] // 16, gy * PICTURE[1] // 9
            points.append(((x, y), pixel(x, y)))
    return points


def check(window, points, size):
    w, h, pixel = grab(window)
    if (w, h) != size:
        return f'the window is {w}x{h}, not {size[0]}x{size[1]}'
    scale = min(w / PICTURE[0], h / PICTURE[1])
    shown_w, shown_h = round(PICTURE[0] * scale), round(PICTURE[1] * scale)
    left, top = (w - shown_w) // 2, (h - shown_h) // 2
    # The bars, where there are any, are black.
    bars = []
    if left > 2:
        bars += [(left // 2, h // 2), (w - 1 - left // 2, h // 2)]
    if top > 2:
        bars += [(w // 2, top // 2), (w // 2, h - 1 - top // 2)]
    for x, y in bars:
        if pixel(x, y) != (0, 0, 0):
            return f'the bar at ({x}, {y}) is {pixel(x, y)}, not black'
    # Most points of the picture are where scaling puts them (a few may sit on an edge that
    # scaling blurs): an unscaled picture, cropped, fails nearly all of them.
    missed = [p for p, colour in points
              if not near(pixel(min(w - 1, left + int(p[0] * scale)), min(h - 1, top + int(p[1] * scale))), colour)]
    if len(missed) * 5 > len(points):
        return f'{len(missed)} of {len(points)} points are not where scaling puts them (first at {missed[0]})'
    return ''


def main():
    window_id, rounds = int(sys.argv[1], 0), int(sys.argv[2])
    connection = display.Display()
    window = connection.create_resource_object('window', window_id)
    subprocess.run(['xdotool', 'windowsize', '--sync', str(window_id), *map(str, PICTURE)], check=True)
    time.sleep(1)
    w, h, pixel = grab(window)
    if (w, h) != PICTURE:
        print(f'FAIL: the window is {w}x{h}, not 1280x720, for the reference')
        return 1
    points = reference_points(pixel)
    for round_number in range(rounds):
        size = SIZES[round_number % len(SIZES)]
        wait = WAITS[round_number % len(WAITS)]
        subprocess.run(['xdotool', 'windowsize', '--sync', str(window_id), *map(str, size)], check=True)
        time.sleep(wait)
        # A wrong picture may be a frame late: it must be right by a second after the resize.
        problem = check(window, points, size)
        late = ''
        if problem and wait < 1.0:
            late = f' (late: {problem})'
            time.sleep(1.0 - wait + 0.05)
            problem = check(window, points, size)
        if problem:
            print(f'FAIL: round {round_number + 1}, {size[0]}x{size[1]} after {wait} s: {problem}')
            return 1
        print(f'round {round_number + 1}: {size[0]}x{size[1]} scaled with bars after {wait} s{late}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
