#!/usr/bin/python3
# Waits for the window named in argv[1] on $DISPLAY, prints its size, and sends it
# WM_DELETE_WINDOW, as a window manager's close button does. Given the file the game's
# standard output goes to (argv[2]), it first waits until the game runs its frames.
import sys
import time

from Xlib import X, display, protocol


def find(window, name):
    try:
        if window.get_wm_name() == name:
            return window
    except Exception:
        pass
    try:
        children = window.query_tree().children
    except Exception:
        # The window went away while we looked.
        return None
    for child in children:
        found = find(child, name)
        if found:
            return found
    return None


def running(output):
    try:
        with open(output, encoding="utf-8", errors="replace") as lines:
            return any(line.rstrip("\n") == "System CollisionSystem started" for line in lines)
    except OSError:
        return False


def main():
    name = sys.argv[1]
    connection = display.Display()
    root = connection.screen().root
    deadline = time.monotonic() + 30
    window = None
    while window is None:
        window = find(root, name)
        if window is None:
            if time.monotonic() > deadline:
                print(f"no window named {name!r} appeared", file=sys.stderr)
                return 1
            time.sleep(0.1)
    geometry = window.get_geometry()
    print(f"window {name} {geometry.width}x{geometry.height}")
    # The game runs its frames once its last system has started.
    if len(sys.argv) > 2:
        while not running(sys.argv[2]):
            if time.monotonic() > deadline:
                print("the game never ran its frames", file=sys.stderr)
                return 1
            time.sleep(0.1)
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    # Without a window manager a message sent while the program is still settling can go
    # unanswered; ask again, as a user would click again, until the window is gone.
    for _ in range(10):
        window.send_event(event, event_mask=X.NoEventMask)
        connection.flush()
        for _ in range(20):
            time.sleep(0.1)
            if find(root, name) is None:
                return 0
    print(f"the window {name!r} did not close", file=sys.stderr)
    return 0


sys.exit(main())
