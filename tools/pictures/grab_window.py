#!/usr/bin/env python3
"""Saves what an X window shows as a PNG, once two grabs a moment apart agree (the picture
has settled). Needs python3-xlib; no imaging library.

    tools/pictures/grab_window.py WINDOW_ID OUTPUT.png [TIMEOUT_SECONDS]

Exits with status 1 when the window keeps changing (or goes away) until the timeout.
"""
import os
import sys
import time

from Xlib import X, display, error

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_io import write_png  # noqa: E402


def grab(window):
    """The window's pixels as RGBA rows, from a 24-bit TrueColor visual (what Xvfb gives)."""
    geometry = window.get_geometry()
    w, h = geometry.width, geometry.height
    image = window.get_image(0, 0, w, h, X.ZPixmap, 0xffffffff)
    if image.depth != 24 or len(image.data) != w * h * 4:
        raise SystemExit(f'grab_window: expected 32-bit pixels of depth 24, got depth {image.depth}')
    rows = []
    for y in range(h):
        bgrx = image.data[y * w * 4:(y + 1) * w * 4]
        rgba = bytearray(b'\xff' * (w * 4))
        rgba[0::4] = bgrx[2::4]
        rgba[1::4] = bgrx[1::4]
        rgba[2::4] = bgrx[0::4]
        rows.append(bytes(rgba))
    return w, h, rows


def rgb_masks(screen, visual_id):
    for depth in screen.screen().allowed_depths:
        for visual in depth.visuals:
            if visual.visual_id == visual_id:
                return visual.red_mask, visual.green_mask, visual.blue_mask
    return None


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit('usage: grab_window.py WINDOW_ID OUTPUT.png [TIMEOUT_SECONDS]')
    window_id, output = int(sys.argv[1], 0), sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) == 4 else 30
    screen = display.Display()
    window = screen.create_resource_object('window', window_id)
    if rgb_masks(screen, window.get_attributes().visual) != (0xff0000, 0xff00, 0xff):
        raise SystemExit('grab_window: the window is not drawn in 24-bit RGB')
    deadline = time.monotonic() + timeout
    previous = None
    while time.monotonic() < deadline:
        try:
            current = grab(window)
        except error.XError as failure:
            raise SystemExit(f'grab_window: the window went away ({failure.__class__.__name__})')
        if current == previous:
            w, h, rows = current
            with open(output, 'wb') as f:
                f.write(write_png(w, h, rows))
            return
        previous = current
        time.sleep(1)
    raise SystemExit('grab_window: the picture did not settle')


if __name__ == '__main__':
    main()
