#!/usr/bin/env python3
"""End-to-end test of moving around: wheel notches during plots, the view
copied as a render command, and a bookmark saved and opened again.

    run_navigation.py --binary PATH --window-manager none|openbox --artefacts DIR

Over the typed region of the other scenarios, ten wheel notches at 30 a
second over a point beside the neck between the cardioid and the period-2
bulb, each stopping the plot the one before started. The screen is read between the notches: the time from each notch
to the first changed pixels and the distinct pictures a second are
printed (figures, not timed checks: only a generous bound fails). Then the
client area outside the labels equals what `--render` makes of the command
line Ctrl+Shift+C copies; the picture saved with Ctrl+S and opened again
with Ctrl+O after a notch away shows the same pixels again. Under openbox,
F11 then fills the screen and the client shows the render at its new size.
The window manager's ping is answered within PING_LIMIT all along.
"""

import os
import shlex
import shutil
import statistics
import subprocess
import sys
import threading
import time

from run_picture_tools import differing
from session import LABELS_ROWS, LABELS_RIGHT, Session, main, summary
from xclient import Pinger
from xdisplay import Failure, deadline, wait_until

REGION, STEPS, ITERATIONS = ("-2.0", "1.5", "-1.5", "1.5"), 400, 300
# The program runs on the last two CPUs of the test's own set; the long
# plot's scenarios use the last one too (the same resource lock).
CPUS = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[-2:])
NOTCHES, NOTCH_RATE = 10, 30.0
# Where the notches turn the wheel, in the client area: about -0.75 + 0.1i,
# where the zoom keeps escaping points of many counts in view; away from
# the labels and from the parameter window (moved to PARAMS_AT).
WHEEL_AT = (457, 470)
PARAMS_AT = (900, 420)
# The window manager's protocol asks for an answer within this.
PING_LIMIT = 0.05
PING_INTERVAL = 0.05
# Failure bounds only: the figures are printed.
REACTION_LIMIT = 1.0
SETTLE_LIMIT = 20


class Navigation(Session):
    # The parameter window's texts (region, Steps, Iterations), and where
    # the figures go.
    TEXTS = (*REGION, str(STEPS), str(ITERATIONS))
    TIMES = "navigation-times.txt"
    PING_LIMIT = PING_LIMIT

    def copied_program(self):
        """The program a copied command line must start: "quarvel" where
        that name on the PATH is the binary under test, else its own path."""
        found = shutil.which("quarvel")
        if found and os.path.samefile(found, self.args.binary):
            return "quarvel"
        return os.path.realpath(self.args.binary)
    def __init__(self, args):
        super().__init__(args)
        self.pings = []
        self.stop_pings = threading.Event()
        self.ping_target = None
        self.lines = []

    # Screen reads -----------------------------------------------------------

    def picture_band(self, client):
        """The client rows below the labels: what the notches change."""
        x0, y0, width, height = client
        return self.x.capture(x0, y0 + LABELS_ROWS[1], width, height - LABELS_ROWS[1])

    def outside_labels(self, frame, width):
        """The rows of a client-sized capture (or picture) with the labels,
        the bar and the waiting mark blanked out."""
        out = bytearray(frame)
        for row in range(LABELS_ROWS[1]):
            start = 3 * width * row
            if row < LABELS_ROWS[0]:
                out[start:start + 3 * width] = bytes(3 * width)
            else:
                out[start:start + 3 * LABELS_RIGHT] = bytes(3 * LABELS_RIGHT)
        return bytes(out)

    def settled(self, client, what, timeout=SETTLE_LIMIT):
        """Until the client area stays the same for 0.4 s; its capture."""
        seen = {"frame": self.x.capture(*client)}

        def same():
            time.sleep(0.4)
            frame = self.x.capture(*client)
            stable = frame == seen["frame"]
            seen["frame"] = frame
            return frame if stable else None

        return wait_until(what, same, timeout, interval=0)

    def wait_pixels(self, client, want, what, label, timeout=SETTLE_LIMIT):
        """Until the client area outside the labels is `want` (the same
        area of a picture)."""
        seen = {}

        def equal():
            seen["frame"] = self.outside_labels(self.x.capture(*client), client[2])
            return seen["frame"] == want

        try:
            wait_until(what, equal, timeout, interval=0.1)
        except Failure:
            self.shot(label)
            count, first = differing(seen["frame"], want, client[2])
            raise Failure(f"{what}: {count} pixels differ, the first at {first}")
        self.shot(label)

    def png_pixels(self, path, client):
        data = self.display.run(["convert", path, "rgb:-"], binary=True)
        if len(data) != 3 * client[2] * client[3]:
            raise Failure(f"{path} is not {client[2]}x{client[3]}")
        return self.outside_labels(data, client[2])

    # Pings ------------------------------------------------------------------

    def pinger(self):
        ping = Pinger(self.display.name)
        try:
            while not self.stop_pings.is_set():
                sent = time.monotonic()
                self.pings.append(ping.round_trip(self.ping_target, 2.0))
                time.sleep(max(0.0, PING_INTERVAL - (time.monotonic() - sent)))
        finally:
            ping.close()

    # The notches ------------------------------------------------------------

    def notches(self, client):
        """Ten notches forward at NOTCH_RATE, the screen read between them:
        (notch-to-pixels times, pictures a second while notching)."""
        x0, y0 = client[:2]
        self.x.move(x0 + WHEEL_AT[0], y0 + WHEEL_AT[1])
        previous = self.picture_band(client)
        start = time.monotonic() + 0.05
        sent = []
        # For each notch: the picture before it, and when a change showed.
        before, shown = [], []
        changes, reads = [], []
        last = start + (NOTCHES - 1) / NOTCH_RATE
        end = last + deadline(REACTION_LIMIT)
        while True:
            now = time.monotonic()
            if len(sent) < NOTCHES and now >= start + len(sent) / NOTCH_RATE:
                sent.append(self.x.wheel(4))
                before.append(previous)
                shown.append(None)
            read_from = time.monotonic()
            frame = self.picture_band(client)
            read_to = time.monotonic()
            reads.append(read_to - read_from)
            if frame != previous:
                changes.append(read_to)
            for i, picture in enumerate(before):
                if shown[i] is None and frame != picture and read_from >= sent[i]:
                    shown[i] = read_to - sent[i]
            previous = frame
            if len(sent) == NOTCHES and all(s is not None for s in shown):
                break
            if now > end:
                missing = [i + 1 for i, s in enumerate(shown) if s is None]
                self.shot("notches-unchanged")
                raise Failure(f"no change on the screen within {deadline(REACTION_LIMIT):g} s"
                              f" of notches {missing}")
        window = last + 1 / NOTCH_RATE - sent[0]
        during = [t for t in changes if sent[0] <= t <= sent[0] + window]
        self.note(f"   {NOTCHES} notches in {1000 * (sent[-1] - sent[0]):.0f} ms; a screen read"
                  f" takes {1000 * statistics.median(reads):.1f} ms (median)")
        return shown, len(during) / window

    # The scenario -------------------------------------------------------------

    def main(self):
        d = self.display
        home = os.path.join(os.path.abspath(self.args.artefacts), "home")
        os.makedirs(home, exist_ok=True)
        # The dialogs' folders and settings go to a home of the test's own.
        env = dict(d.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        params = self.start("quarvel.log", prefix=("taskset", "-c", CPUS), env=env)
        self.wait_field_drawn(params)
        self.fill_fields(self.TEXTS)
        self.x.keys("Alt_L", "r")
        display, client = self.open_display()
        self.ping_target = display
        thread = threading.Thread(target=self.pinger)
        thread.start()
        try:
            self.scenario(params, display, client)
        finally:
            self.stop_pings.set()
            thread.join()
        late = [p for p in self.pings if p is None or p > self.PING_LIMIT]
        answered = [p for p in self.pings if p is not None]
        self.record_line(f"ping: {len(self.pings)} pings, worst"
                         f" {1000 * max(answered):.1f} ms, median"
                         f" {1000 * statistics.median(answered):.1f} ms")
        if late or len(self.pings) < 20:
            raise Failure(f"{len(late)} of {len(self.pings)} pings unanswered within"
                          f" {1000 * self.PING_LIMIT:.0f} ms: {late[:10]}")
        self.note(f"ok: every ping answered within {1000 * self.PING_LIMIT:.0f} ms throughout")
        with open(os.path.join(self.args.artefacts, self.TIMES), "w") as f:
            f.write("\n".join(self.lines) + "\n")

    def record_line(self, line):
        self.lines.append(line)
        self.note("   " + line)

    def scenario(self, params, display, client):
        d = self.display
        self.settled(client, "the first picture to settle")
        d.xdotool("windowmove", params, *PARAMS_AT)
        d.bring_forward(display)
        first = self.settled(client, "the picture to settle after the windows moved")

        shown, fps = self.notches(client)
        self.record_line(f"{d.window_manager}, program on CPUs {CPUS}: " +
                         summary("notch to changed pixels", shown))
        self.record_line(f"pictures a second while notching: {fps:.1f}")
        frame = self.settled(client, "the picture to settle after the notches")
        if self.outside_labels(frame, client[2]) == self.outside_labels(first, client[2]):
            raise Failure("the notches left the picture as it was")
        self.note("ok: ten notches, each changing the screen")

        # The view as a render command.
        # The display is new: nothing else was ever on its clipboard.
        d.bring_forward(display)
        self.x.keys("Control_L", "Shift_L", "c")
        command = wait_until("the render command on the clipboard", self.clipboard, 5)
        self.note(f"ok: Ctrl+Shift+C copies {command}")
        argv = shlex.split(command)
        if argv[:2] != [self.copied_program(), "--render"] or "--size" not in argv:
            raise Failure(f"the copied command is not a render with a size by"
                          f" {self.copied_program()}: {command}")
        size = argv[argv.index("--size") + 1]
        if size != f"{client[2]}x{client[3]}":
            raise Failure(f"the copied size is {size}, the client area {client[2]}x{client[3]}")
        rendered = os.path.join(os.path.abspath(self.args.artefacts), "rendered.png")
        argv[0], argv[2] = self.args.binary, rendered
        subprocess.run(argv, check=True, capture_output=True, timeout=deadline(60))
        self.wait_pixels(client, self.png_pixels(rendered, client),
                         "the client area to equal the render of the copied command", "rendered")
        self.note("ok: the client area outside the labels equals the render of the copied"
                  " command")

        # A bookmark: saved, moved away from, opened again.
        path = os.path.join(os.path.abspath(self.args.artefacts), "bookmark.png")
        if os.path.exists(path):
            os.remove(path)
        d.key("ctrl+s")
        self.answer_file_dialog("Save Picture", path)
        wait_until(f"{path} to be written", lambda: os.path.exists(path), 5)
        saved = self.png_pixels(path, client)
        if saved != self.png_pixels(rendered, client):
            raise Failure("the saved picture differs from the render of the view")
        self.note(f"ok: Ctrl+S saved the view as {path}")

        d.bring_forward(display)
        self.x.move(client[0] + WHEEL_AT[0], client[1] + WHEEL_AT[1])
        self.x.wheel(5)
        moved = self.settled(client, "the picture to settle after a notch back")
        if self.outside_labels(moved, client[2]) == saved:
            raise Failure("the notch back left the picture as it was")
        d.key("ctrl+o")
        self.answer_file_dialog("Open Picture", path)
        self.wait_pixels(client, saved, "the opened bookmark to show the saved pixels",
                         "bookmark-opened")
        self.expect_alive("after the bookmark")
        self.note("ok: Ctrl+O opened the bookmark again after a notch away: the saved pixels")

        if d.window_manager == "openbox":
            self.full_screen(display, client)

    def full_screen(self, display, client):
        """F11 under a window manager: the maximized window (below the title
        bar) fills the screen and the picture is made again for the new
        client, rows at the bottom included."""
        d = self.display
        d.bring_forward(display)
        d.key("F11")
        full = wait_until("the display window to fill the screen",
                          lambda: self.full_screen_client(display, client), 10)
        size = f"{full[2]}x{full[3]}"
        command = wait_until(f"the render command at {size} on the clipboard",
                             lambda: self.copied_command(display, size), 10)
        argv = shlex.split(command)
        rendered = os.path.join(os.path.abspath(self.args.artefacts), "full-screen.png")
        argv[0], argv[2] = self.args.binary, rendered
        subprocess.run(argv, check=True, capture_output=True, timeout=deadline(60))
        self.wait_pixels(full, self.png_pixels(rendered, full),
                         "the full screen to equal the render at its size", "full-screen")
        self.note(f"ok: F11 filled the screen ({client[2]}x{client[3]} to {size}) and the"
                  " picture is the render at that size")

    def full_screen_client(self, display, client):
        geometry = self.display.geometry(display)
        return geometry if geometry[3] > client[3] and geometry[1] <= 0 else None

    def copied_command(self, display, size):
        self.display.bring_forward(display)
        self.x.keys("Control_L", "Shift_L", "c")
        command = self.clipboard()
        return command if command and f"--size {size}" in command else None

    def clipboard(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env,
                                capture_output=True, timeout=deadline(10))
        text = result.stdout.decode(errors="replace").strip()
        started = shlex.quote(self.copied_program()) + " "
        return text if result.returncode == 0 and text.startswith(started) else None


if __name__ == "__main__":
    sys.exit(main(Navigation))
