#!/usr/bin/env python3
"""End-to-end test of zooming on past the default engine's resolution in
deep.

    run_deep.py --binary PATH --window-manager none|openbox --artefacts DIR

Over a small typed region about TARGET, wheel notches with the mouse on
it, each waited for to the end of its plot, until one is refused at the
default engine's resolution: the picture stays and the status line
grows by its note that Ctrl+D zooms on in deep. Ctrl+D switches to
deep, keeping the view: the status line changes again, and the picture.
Then DEEP_NOTCHES notches in deep, each waited for to the end of its plot;
the time from each to the first changed pixels and to the settled picture
are printed (figures, not timed checks: only a generous bound fails). At
the end the view is where the notches took it (every notch a fifth
narrower, the point under the mouse kept), and the client area outside
the labels equals what `--render` makes of the --deep command line
Ctrl+Shift+C copies, a picture of many escape counts. The window
manager's ping is answered all along within PING_LIMIT, well below a deep
frame's time: the window's thread never waits for a deep plot.
"""

import collections
import decimal
import os
import shlex
import subprocess
import sys
import time

from outcomes import Mapping, single, view
from run_navigation import CPUS, PARAMS_AT, Navigation
from session import BAR_COLOUR, FIRST_LABEL_ROWS, LABELS_ROWS, main, summary
from xdisplay import Failure, deadline, wait_until

# A point of the antenna by the period-3 bulb: escape counts of every size
# lie close together about it at every depth down to well past the
# default engine's resolution, and no part of the set fills the view (its
# points cost the whole limit, and would make each deep frame slow).
TARGET = (-1.768778833, -0.001738996)
# A region of 3.2e-5 by 2.4e-5 about it: some ten notches from the
# resolution of Singles there.
REGION = ("-1.768794833", "-1.768762833", "-0.001750996", "-0.001726996")
# Few Steps: at the resolution of Singles a step of a wider walk would no
# longer move it.
STEPS, ITERATIONS = 8, 1500
# Ten notches into deep take the view's width to some 3e-7.
DEEP_NOTCHES = 10
# The resolution is reached after some ten notches; this many without it
# is a failure.
MOST_NOTCHES = 30
NOTCH_SCALE = 0.8
# A plot has ended when the client area has not changed for this long and
# shows no progress bar.
QUIET = 0.4
# How often the screen is read while waiting: a read of the whole client
# area keeps the display server and this process busy for some
# milliseconds, on CPUs the program may share.
POLL = 0.02
# The status line's rows, above the first hint label; the line with its
# note runs beyond the labels' columns.
STATUS_ROWS = (LABELS_ROWS[0], FIRST_LABEL_ROWS[0])
# Failure bounds only: the figures are printed.
REACTION_LIMIT = 20
SETTLE_LIMIT = 30
# The final picture has at least this many colours (escape counts) for its
# comparison to mean something.
LEAST_COLOURS = 40


def pixel_rows(frame, width, rows, columns=None):
    """Rows [rows[0], rows[1]) of a client-sized capture, within
    `columns` (all of them when None)."""
    left, right = columns or (0, width)
    return b"".join(frame[3 * (width * r + left):3 * (width * r + right)]
                    for r in range(*rows))


class Deep(Navigation):
    TEXTS = (*REGION, str(STEPS), str(ITERATIONS))
    TIMES = "deep-times.txt"
    # The window manager's own bound, as for the default engine's notches
    # (deadlines stretch in a sanitizer build).
    PING_LIMIT = deadline(0.05)

    # Screen reads -----------------------------------------------------------

    def picture_part(self, frame, client):
        """The rows of a client capture below the labels."""
        return frame[3 * client[2] * LABELS_ROWS[1]:]

    def status_part(self, frame, client):
        return pixel_rows(frame, client[2], STATUS_ROWS)

    def outside_labels(self, frame, width):
        """As the default engine's, and the status line's rows across the
        whole width: a deep centre keeps all its digits, and the line gives
        way only at the window's edge."""
        out = bytearray(super().outside_labels(frame, width))
        start, end = 3 * width * STATUS_ROWS[0], 3 * width * STATUS_ROWS[1]
        out[start:end] = bytes(end - start)
        return bytes(out)

    def bar_shown(self, frame, client):
        return BAR_COLOUR in pixel_rows(frame, client[2], (1, 2))

    def step_end(self, client, before, sent, what, new_picture=False):
        """After input sent at `sent` over the client capture `before`:
        until something changed (the picture, with `new_picture`) and the
        client area then stays the same for QUIET s with no progress bar.
        Returns the capture and the seconds from `sent` to the first and to
        the last change of the picture (None for a picture unchanged).

        The deep engine paints its picture at once when it is done, and
        its bar shows nothing before: until then only the status line has
        changed."""
        previous = before
        picture = self.picture_part(before, client)
        first = last = None
        quiet_since = None
        react_by = time.monotonic() + deadline(REACTION_LIMIT)
        end = time.monotonic() + deadline(SETTLE_LIMIT)
        while True:
            frame = self.x.capture(*client)
            now = time.monotonic()
            if frame != previous:
                shown = self.picture_part(frame, client)
                if shown != self.picture_part(previous, client):
                    last = now - sent
                    if first is None and shown != picture:
                        first = last
                previous = frame
                if first is not None or not new_picture:
                    quiet_since = now
            if quiet_since is not None and now - quiet_since >= QUIET \
                    and not self.bar_shown(frame, client):
                return frame, first, last
            if quiet_since is None and now > react_by:
                self.shot("unchanged")
                awaited = "new picture" if new_picture else "change"
                raise Failure(f"no {awaited} on the screen within {deadline(REACTION_LIMIT):g} s"
                              f" of {what}")
            if now > end:
                self.shot("unsettled")
                raise Failure(f"the screen did not settle within {deadline(SETTLE_LIMIT):g} s"
                              f" of {what}")
            time.sleep(POLL)

    # The scenario -------------------------------------------------------------

    def scenario(self, params, display, client):
        d = self.display
        self.settled(client, "the first picture to settle")
        d.xdotool("windowmove", params, *PARAMS_AT)
        d.bring_forward(display)
        self.settled(client, "the picture to settle after the windows moved")
        # The mouse on the pixel of TARGET in the typed region's view.
        corners = view(*(single(float(t)) for t in REGION))
        at = Mapping(corners, client[2], client[3]).pixel(*TARGET)
        self.x.move(client[0] + at[0], client[1] + at[1])

        taken, refused = self.to_resolution(client)
        self.note(f"ok: {taken} notches in the default engine, the next refused at its"
                  " resolution: the picture stays, the status line grows")

        d.bring_forward(display)
        frame, _, _ = self.step_end(client, refused, self.x.keys("Control_L", "d"),
                                          "Ctrl+D",
                                          new_picture=True)
        self.shot("deep")
        if self.status_part(frame, client) == self.status_part(refused, client):
            raise Failure("Ctrl+D left the status line as it was")
        self.note("ok: Ctrl+D changes the picture and the status line")

        shown, settled = [], []
        for notch in range(1, DEEP_NOTCHES + 1):
            before = frame
            frame, first, last = self.step_end(client, before, self.x.wheel(4),
                                               f"deep notch {notch}", new_picture=True)
            shown.append(first)
            settled.append(last)
        self.shot("deep-notches")
        where = f"{d.window_manager}, program on CPUs {CPUS}"
        self.record_line(f"{where}: " + summary("deep notch to changed pixels", shown))
        self.record_line(f"{where}: " + summary("deep notch to settled picture", settled))
        self.note(f"ok: {DEEP_NOTCHES} deep notches, each changing the picture")

        self.judge_render(display, client, corners, at, taken)

    def to_resolution(self, client):
        """Notches forward until one is refused; the notches taken and the
        capture after the refused one.

        A notch taken plots a new region, whose numbers the status line
        shows: its text changes within. A notch refused leaves the text and
        appends the note to it."""
        frame = self.x.capture(*client)
        for notch in range(1, MOST_NOTCHES + 1):
            before = frame
            frame, _, _ = self.step_end(client, before, self.x.wheel(4), f"notch {notch}")
            text_end = self.status_end(before, client)
            if self.status_end(frame, client) <= text_end:
                continue
            kept = (0, max(text_end - 3, 0))
            if pixel_rows(before, client[2], STATUS_ROWS, kept) \
                    != pixel_rows(frame, client[2], STATUS_ROWS, kept):
                continue
            if self.picture_part(frame, client) != self.picture_part(before, client):
                self.shot("refused-replotted")
                raise Failure(f"notch {notch} lengthened the status line and changed the"
                              " picture")
            self.shot("resolution-reached")
            return notch - 1, frame
        self.shot("no-resolution")
        raise Failure(f"{MOST_NOTCHES} notches and none refused at the default engine's"
                      " resolution")

    def status_end(self, frame, client):
        """The column after the status line's last pixel: the last of its
        rows' columns unlike the background (taken below the line, at the
        client's right edge). With so few Steps that no sample point lies
        in those rows, only the line is there."""
        width = client[2]
        at = 3 * (width * (STATUS_ROWS[1] - 1) + width - 1)
        background = frame[at:at + 3]
        end = 0
        for row in range(*STATUS_ROWS):
            line = frame[3 * width * row:3 * width * (row + 1)]
            for column in range(width - 1, end - 1, -1):
                if line[3 * column:3 * column + 3] != background:
                    end = column + 1
                    break
        return end

    def judge_render(self, display, client, corners, at, taken):
        """The copied command line is the deep view the notches made, and
        its render is the client area."""
        d = self.display
        d.bring_forward(display)
        self.x.keys("Control_L", "Shift_L", "c")
        command = wait_until("the render command on the clipboard", self.clipboard, 5)
        self.note(f"ok: Ctrl+Shift+C copies {command}")
        argv = shlex.split(command)
        options = {}
        for name, count in (("--centre", 2), ("--extent", 1), ("--iterations", 1),
                            ("--size", 1)):
            if name not in argv:
                raise Failure(f"the copied command has no {name}: {command}")
            start = argv.index(name) + 1
            options[name] = argv[start:start + count]
        if argv[:3] != [self.copied_program(), "--render", "quarvel.png"] or "--deep" not in argv:
            raise Failure(f"the copied command is not a deep render: {command}")
        if options["--size"] != [f"{client[2]}x{client[3]}"]:
            raise Failure(f"the copied size is {options['--size']}, the client area"
                          f" {client[2]}x{client[3]}")
        if options["--iterations"] != [str(ITERATIONS)]:
            raise Failure(f"the copied limit is {options['--iterations']}, typed {ITERATIONS}")
        self.judge_place(client, corners, at, taken, options)

        rendered = os.path.join(os.path.abspath(self.args.artefacts), "rendered.png")
        argv[2] = rendered
        argv[0] = self.args.binary
        # The judge's render on the test's other CPUs (if it has any): on
        # the program's, it would hold up the program's answers to the pings.
        others = os.sched_getaffinity(0) - {int(c) for c in CPUS.split(",")}
        prefix = ["taskset", "-c", ",".join(map(str, sorted(others)))] if others else []
        subprocess.run(prefix + argv, check=True, capture_output=True, timeout=deadline(60))
        want = self.png_pixels(rendered, client)
        colours = len(collections.Counter(want[i:i + 3] for i in range(0, len(want), 3)))
        if colours < LEAST_COLOURS:
            raise Failure(f"the deep render has {colours} colours: too plain a view to judge")
        self.wait_pixels(client, want, "the client area to equal the deep render of the copied"
                         " command", "rendered")
        self.note(f"ok: the client area outside the labels equals the deep render of the copied"
                  f" command ({colours} colours)")

    def judge_place(self, client, corners, at, taken, options):
        """Every notch made the view a fifth narrower with the point under
        the mouse kept; the switch kept the view's width and the point under
        the mouse. Worked
        out from the typed region's view, in decimal."""
        decimal.getcontext().prec = 60
        D = decimal.Decimal
        width, height = client[2], client[3]
        x1, y1, x2, y2 = (D(v) for v in corners)
        mx, my = D(at[0]) + D("0.5"), D(at[1]) + D("0.5")
        # In the default engine the view keeps its shape: the point under
        # the mouse at each step is that of the typed view.
        w0, h0 = x2 - x1, y1 - y2
        px = x1 + mx * w0 / width
        py = y1 - my * h0 / height
        kept = D(NOTCH_SCALE) ** taken
        wk, hk = w0 * kept, h0 * kept
        # Deep keeps the centre's real part, the width and the point under
        # the mouse; its pixels are square.
        re = px - (mx - D(width) / 2) * wk / width
        im = py - (D(height) / 2 - my) * wk / width
        extent = wk * D(NOTCH_SCALE) ** DEEP_NOTCHES
        deep_px = re + (mx - D(width) / 2) * wk / width
        deep_py = im + (D(height) / 2 - my) * wk / width
        want = (deep_px - (mx - D(width) / 2) * extent / width,
                deep_py - (D(height) / 2 - my) * extent / width)
        got = tuple(D(v) for v in options["--centre"])
        got_extent = D(options["--extent"][0])
        spacing = extent / width
        off = max(abs(g - w) for g, w in zip(got, want)) / spacing
        if abs(got_extent / extent - 1) > D("1e-9") or off > D("0.01"):
            raise Failure(f"the deep view is centre {got[0]} {got[1]}, extent {got_extent};"
                          f" {taken} notches in the default engine and {DEEP_NOTCHES} in deep"
                          f" make it {want[0]:.25f} {want[1]:.25f}, extent {extent:.17e}")
        self.note(f"ok: the deep view is where the notches took it: extent {got_extent}, the"
                  f" centre within {off:.1e} pixels")


if __name__ == "__main__":
    sys.exit(main(Deep))
