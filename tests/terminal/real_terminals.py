#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The program in the terminals people use, each under an X server of its own (GNU screen needs
none): what the terminal shows, what the program wrote to it and what the terminal said about it.
In each the picture keeps 4:3 on the screenshot; inside tmux it reaches the terminal outside in
the pane's place where tmux lets it pass, and nothing of it is left once the program ends.

    real_terminals.py INTRO TERMINAL     TERMINAL: a name of the table below

Exits 77 (skipped) when the terminal is not installed.
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

intro, name = os.path.abspath(sys.argv[1]), sys.argv[2]
FRAMES = 400

# The terminals' colours: neither black, so the picture's black shows where the picture is.
BACKGROUND = (48, 96, 160)
BACKGROUND_HEX = "#%02x%02x%02x" % BACKGROUND
FOREGROUND_HEX = "#e0e0e0"


def xterm(*options):
    return lambda c: ["xterm", "-bg", BACKGROUND_HEX, "-fg", FOREGROUND_HEX, *options, "-e", *c]


def kitty(c):
    return ["kitty", "-o", "linux_display_server=x11", "-o", f"background={BACKGROUND_HEX}",
            "-o", f"foreground={FOREGROUND_HEX}", *c]


def sakura(c):
    # A configuration of its own: the background, and a font of Debian's (DejaVu Sans Mono).
    config = os.path.join(folder, "home", ".config", "sakura")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "sakura.conf"), "w") as out:
        out.write("[sakura]\nlast_colorset=1\ncolorset1_back=rgb(%d,%d,%d)\n" % BACKGROUND +
                  "font=DejaVu Sans Mono 12\nshow_tab_bar=never\nscrollbar=false\n")
    # Its command is one string that it splits itself.
    script = os.path.join(folder, "in-sakura.sh")
    with open(script, "w") as out:
        out.write(shlex.join(c) + "\n")
    return ["env", f"HOME={folder}/home", "dbus-run-session", "--", "sakura", "-c", "80", "-r",
            "24", "-x", f"sh {script}"]


# One table: the program each terminal needs, how it is started around a command, its size;
# inside tmux, whether tmux passes pictures on and what they are drawn in.
TERMINALS = {
    # Debian's xterm as it comes: its default font, the 6 x 13 misc-fixed, at the size the message
    # needs in quadrants with cells of that shape.
    "xterm": dict(program="xterm", size=(1400, 1100),
                  command=xterm("-report-fonts", "-geometry", "217x75+0+0")),
    "xterm-vt340": dict(program="xterm", size=(1280, 800),
                        command=xterm("-ti", "vt340", "-geometry", "160x50+0+0")),
    # Its first size, where whole-number scaling would fill half of what fits.
    "xterm-vt340-80x24": dict(program="xterm", size=(800, 600),
                              command=xterm("-ti", "vt340", "-geometry", "80x24+0+0")),
    "mlterm": dict(program="mlterm", size=(1700, 1200),
                   command=lambda c: ["mlterm", "-b", BACKGROUND_HEX, "-f", FOREGROUND_HEX, "-g",
                                      "160x50+0+0", "-e", *c]),
    "kitty": dict(program="kitty", size=(1280, 1024), command=kitty),
    # VTE, GNOME Terminal's widget: no pixels in its size report, its cells told when asked.
    "vte": dict(program="sakura", size=(1280, 800), command=sakura),
    "tmux-xterm-vt340": dict(program="tmux", size=(1280, 800), tmux=True, passthrough=False,
                             command=xterm("-ti", "vt340", "-geometry", "120x40+0+0")),
    "tmux-xterm-vt340-passthrough": dict(program="tmux", size=(1280, 800), tmux=True,
                                         passthrough=True, pictures="sixel",
                                         command=xterm("-ti", "vt340", "-geometry", "120x40+0+0")),
    "tmux-kitty": dict(program="tmux", size=(1280, 1024), tmux=True, passthrough=False,
                       command=kitty),
    "tmux-kitty-passthrough": dict(program="tmux", size=(1280, 1024), tmux=True, passthrough=True,
                                   pictures="kitty", command=kitty),
    "screen": dict(program="screen"),
}
terminal = TERMINALS[name]
needed = [terminal["program"]] + ([] if name == "screen" else ["xvfb-run"])
needed += {"vte": ["dbus-run-session"]}.get(name, [])
needed += ["xterm" if "xterm" in name else "kitty"] if terminal.get("tmux") else []
if any(shutil.which(program) is None for program in needed):
    print(f"one of {needed} is not installed (scripts/install-deps installs them)")
    sys.exit(77)

problems = []
inside = len(sys.argv) > 4 and sys.argv[3] == "--inside"
folder = sys.argv[4] if inside else tempfile.mkdtemp(prefix="starscroll-real-terminal-")
log = os.path.join(folder, "written")
status = os.path.join(folder, "status")
# `script` keeps every byte the program writes while the terminal still gets them all.
# The program's own process number is noted, so that the run can hold it still for a screenshot.
# Inside tmux the pane stays a while after the run, for a screenshot of what is left.
linger = 4 if terminal.get("tmux") else 1
# Through tmux the run lasts while the pane is hidden, shown again and resized.
frames = 1400 if terminal.get("passthrough") else FRAMES
run = (f"script -q -f -c 'echo $$ >{folder}/pid; exec {intro} --terminal --frames {frames} "
       f"2>{folder}/stderr' {log}; echo $? >{status}.tmp; mv {status}.tmp {status}; sleep {linger}")
tmux_socket = os.path.join(folder, "tmux-socket")


def tmux(*arguments):
    return subprocess.run(["tmux", "-S", tmux_socket, *arguments], capture_output=True, text=True,
                          env=dict(os.environ, TMUX="")).stdout


def pane_place():
    """The program's pane and the cells' size, on the terminal outside."""
    return tmux("display", "-p", "-t", "{left}", "#{pane_left} #{pane_top} #{pane_width} "
                "#{pane_height} #{client_cell_width} #{client_cell_height}")


def inside_tmux(command):
    """tmux in the terminal, the program in the left of two panes, passthrough as the table says."""
    # The program starts once the panes are made, so that it sees its pane's size at once
    # (script, between it and tmux, may miss a resize while it starts).
    return ["tmux", "-S", tmux_socket, "-f", "/dev/null", "new-session", "sh", "-c",
            "sleep 1; " + command,
            ";", "set", "-g", "allow-passthrough", "on" if terminal["passthrough"] else "off",
            ";", "split-window", "-h", "-l", "30", "sleep 600", ";", "select-pane", "-L"]


def written():
    data = open(log, "rb").read()
    start = data.find(b"\x1b[?1049h")
    return data[start:] if start >= 0 else b""


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, largest value; comments skipped
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def colours_in_picture(shot):
    """The screenshot's colours in the picture: inside the box of its non-background pixels."""
    width, height, pixels = shot
    counts = {}
    for at in range(0, len(pixels), 3):
        colour = pixels[at:at + 3]
        counts[colour] = counts.get(colour, 0) + 1
    return counts


def red_runs(shot):
    """Separate runs of red along the screenshot's reddest row: the letters of the band."""
    width, height, pixels = shot
    best = 0
    for y in range(height):
        runs, inside = 0, False
        for x in range(width):
            r, g, b = pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
            red = r > 100 and g < 40 and b < 40
            runs += red and not inside
            inside = red
        best = max(best, runs)
    return best


def shoot(path):
    """A screenshot of the terminal's window (the largest on the screen, whose background is
    black) as a PPM file."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                             check=True).stdout
    boxes = []
    for line in listing.splitlines():
        found = re.search(r"(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
        if found:
            width, height, left, top = map(int, found.groups())
            boxes.append((width * height, width, height, left, top))
    _, width, height, left, top = max(boxes)
    subprocess.run(f"xwd -root -silent | convert xwd:- -crop {width}x{height}+{left}+{top} "
                   f"+repage {path}", shell=True, check=True)


def in_x_server():
    """Runs inside xvfb-run: the terminal, a screenshot while the intro plays, its end."""
    report = open(os.path.join(folder, "terminal-log"), "wb")
    inner = inside_tmux(run) if terminal.get("tmux") else ["sh", "-c", run]
    process = subprocess.Popen(terminal["command"](inner), stdout=report, stderr=subprocess.STDOUT)
    until = time.monotonic() + 120
    while time.monotonic() < until and (not os.path.exists(log) or os.path.getsize(log) < 200000):
        time.sleep(0.2)
    time.sleep(1)
    # Held still, the program writes nothing more: the screenshot shows what the log holds.
    pid = int(open(os.path.join(folder, "pid")).read())
    os.kill(pid, signal.SIGSTOP)
    time.sleep(1)
    shoot(f"{folder}/shot.ppm")
    if terminal.get("tmux"):
        # The program's pane and the cells' size, on the terminal outside.
        with open(os.path.join(folder, "pane"), "w") as out:
            out.write(pane_place())
    shutil.copy(log, log + ".held")
    # script stops itself when the program stops; both go on.
    parent = int(open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[1])
    os.kill(pid, signal.SIGCONT)
    os.kill(parent, signal.SIGCONT)
    if terminal.get("passthrough"):
        # Another window over the pane's, then the pane shown again; then made narrower.
        tmux("new-window", "sleep 600")
        time.sleep(1)
        shoot(f"{folder}/away.ppm")
        tmux("select-window", "-t", "{start}")
        time.sleep(1.5)
        shoot(f"{folder}/again.ppm")
        tmux("resize-pane", "-t", "{left}", "-L", "10")
        time.sleep(1.5)
        shoot(f"{folder}/narrower.ppm")
        with open(os.path.join(folder, "narrower-pane"), "w") as out:
            out.write(pane_place())
        tmux("send-keys", "-t", "{left}", "Escape")
    while time.monotonic() < until and not os.path.exists(status):
        time.sleep(0.2)
    if terminal.get("tmux"):
        time.sleep(1)  # the pane is the shell's again, and still there
        shoot(f"{folder}/after.ppm")
        tmux("kill-server")
    process.wait(timeout=max(1, until - time.monotonic()))


def xterm_colour(index):
    """The RGB of one of xterm's 256 colours beyond the first 16."""
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return (grey, grey, grey)
    levels = (0, 95, 135, 175, 215, 255)
    index -= 16
    return (levels[index // 36], levels[index // 6 % 6], levels[index % 6])


def written_cells(data, columns, rows):
    """The cells the program's bytes leave: glyph, foreground and background, as a terminal
    that knows cursor moves, clears, colours and UTF-8 draws them."""
    cells = {}
    row = column = 0
    foreground = background = None
    text = data.decode("utf-8", errors="replace")
    at = 0
    while at < len(text):
        if text[at] == "\x1b" and text[at + 1:at + 2] == "[":
            end = at + 2
            while end < len(text) and not ("@" <= text[end] <= "~"):
                end += 1
            parameters, final = text[at + 2:end], text[end:end + 1]
            values = [int(v) if v.isdigit() else 0 for v in parameters.lstrip("?").split(";")]
            if final == "H":
                row, column = values[0] - 1, (values[1] if len(values) > 1 else 1) - 1
            elif final == "J":
                cells.clear()
            elif final == "m":
                i = 0
                while i < len(values):
                    if values[i] == 0:
                        foreground = background = None
                    elif values[i] in (38, 48) and values[i + 1] == 5:
                        colour = xterm_colour(values[i + 2])
                        foreground, background = ((colour, background) if values[i] == 38
                                                  else (foreground, colour))
                        i += 2
                    elif values[i] in (38, 48) and values[i + 1] == 2:
                        colour = tuple(values[i + 2:i + 5])
                        foreground, background = ((colour, background) if values[i] == 38
                                                  else (foreground, colour))
                        i += 4
                    i += 1
            at = end + 1
            continue
        if text[at] >= " ":
            cells[(column, row)] = (text[at], foreground, background)
            column += 1
        at += 1
    return cells


QUADRANTS = " ▘▝▀▖▌▞▛▗▚▐▜▄▙▟█"


def cells_on_screen(shot, cells, cell_width, cell_height):
    """How many quadrant cells the screenshot shows otherwise than written, at the best origin of
    the text area (xterm's border), and how many there were."""
    width, height, pixels = shot

    def pixel(x, y):
        at = (y * width + x) * 3
        return tuple(pixels[at:at + 3])

    def near(a, b):
        return a is not None and all(abs(p - q) <= 8 for p, q in zip(a, b))

    checked = [(place, cell) for place, cell in cells.items() if cell[0] in QUADRANTS]
    best = None
    for left in range(0, 6):
        for top in range(0, 6):
            wrong = 0
            for (column, row), (glyph, foreground, background) in checked[::7]:
                pattern = QUADRANTS.index(glyph)
                for bit, (dx, dy) in enumerate(((1, 3), (4, 3), (1, 9), (4, 9))):
                    x = left + column * cell_width + dx * cell_width // 6
                    y = top + row * cell_height + dy * cell_height // 13
                    expected = foreground if pattern >> bit & 1 else background
                    if x >= width or y >= height or not near(pixel(x, y), expected):
                        wrong += 1
                        break
            if best is None or wrong < best[0]:
                best = (wrong, left, top)
    _, left, top = best
    wrong = 0
    for (column, row), (glyph, foreground, background) in checked:
        pattern = QUADRANTS.index(glyph)
        for bit, (dx, dy) in enumerate(((1, 3), (4, 3), (1, 9), (4, 9))):
            x = left + column * cell_width + dx * cell_width // 6
            y = top + row * cell_height + dy * cell_height // 13
            expected = foreground if pattern >> bit & 1 else background
            if x >= width or y >= height or not near(pixel(x, y), expected):
                wrong += 1
                break
    return wrong, len(checked)


def sixel_canvas(data, cell_width, cell_height):
    """The pixels the program's sixel images paint, by screen position: {(x, y): (r, g, b)}."""
    canvas = {}
    row = column = 0
    at = 0
    while True:
        start = data.find(b"\x1b", at)
        if start < 0 or start + 1 >= len(data):
            return canvas
        if data[start + 1:start + 2] == b"[":
            end = start + 2
            while end < len(data) and not (0x40 <= data[end] <= 0x7E):
                end += 1
            if data[end:end + 1] == b"H":
                values = [int(v or 1) for v in data[start + 2:end].split(b";")]
                row, column = values[0] - 1, values[1] - 1
            elif data[end:end + 1] == b"J":
                canvas.clear()
            at = end + 1
            continue
        if data[start + 1:start + 2] != b"P":
            at = start + 1
            continue
        end = data.find(b"\x1b\\", start)
        if end < 0:
            return canvas  # cut short by the hold; the terminal has not drawn it either
        body = data[data.index(b"q", start) + 1:end]
        registers, colour = {}, None
        left = x = column * cell_width
        y = row * cell_height
        i = 0
        while i < len(body):
            c = body[i:i + 1]
            if c in b'"#!':
                j = i + 1
                while j < len(body) and (body[j:j + 1].isdigit() or body[j:j + 1] == b";"):
                    j += 1
                values = [int(v or 0) for v in body[i + 1:j].split(b";")]
                if c == b"#" and len(values) == 5:
                    registers[values[0]] = tuple((p * 255 + 50) // 100 for p in values[2:])
                elif c == b"#":
                    colour = registers[values[0]]
                elif c == b"!":
                    bits = body[j] - 63
                    for n in range(values[0]):
                        for bit in range(6):
                            if bits >> bit & 1:
                                canvas[(x + n, y + bit)] = colour
                    x += values[0]
                    j += 1
                i = j
                continue
            if c == b"$":
                x = left
            elif c == b"-":
                x, y = left, y + 6
            else:
                bits = body[i] - 63
                for bit in range(6):
                    if bits >> bit & 1:
                        canvas[(x, y + bit)] = colour
                x += 1
            i += 1
        at = end + 2


def pixels_on_screen(shot, canvas):
    """How many of the painted pixels the screenshot shows in another colour (more than the
    rounding of a percentage apart), at the best origin of the text area."""
    width, height, pixels = shot
    points = sorted(canvas)

    def wrong_at(left, top, sample):
        wrong = 0
        for x, y in sample:
            at = ((y + top) * width + x + left) * 3
            if x + left >= width or y + top >= height or any(
                    abs(p - q) > 2 for p, q in zip(pixels[at:at + 3], canvas[(x, y)])):
                wrong += 1
        return wrong

    _, left, top = min((wrong_at(left, top, points[::97]), left, top)
                       for left in range(6) for top in range(6))
    return wrong_at(left, top, points), len(points)


def black_extent(shot, box=None):
    """The rows and columns where the picture's black lies, as (left, top, right, bottom), within
    `box` (left, top, right, bottom) when given: the lines that are at least 40 % as black as
    the blackest, so that a status line's text does not count. None when no line is."""
    width, height, pixels = shot
    # Two pixels in from the window's edges, where its border may be black.
    left, top, right, bottom = box or (0, 0, width, height)
    left, top, right, bottom = max(left, 2), max(top, 2), min(right, width - 2), min(bottom, height - 2)
    rows = [0] * height
    columns = [0] * width
    for y in range(top, bottom):
        line = pixels[(y * width + left) * 3:(y * width + right) * 3]
        for x in range(0, right - left):
            if line[x * 3:x * 3 + 3] == b"\0\0\0":
                rows[y] += 1
                columns[left + x] += 1
    if max(rows) < 32 or max(columns) < 32:
        return None  # a few glyphs' worth, or a window's border, at most: no picture
    def longest_run(counts):
        """The longest run of lines that are that black, across gaps of up to 24 (the band's
        reddest lines): the picture, not a scrollbar beside it."""
        full = [at for at, count in enumerate(counts) if count >= 0.4 * max(counts)]
        best, start = (0, 0), full[0]
        for previous, at in zip(full, full[1:] + [None]):
            if at is None or at - previous > 24:
                best = max(best, (previous + 1 - start, start))
                start = at
        return best[1], best[1] + best[0]

    (left, right), (top, bottom) = longest_run(columns), longest_run(rows)
    return left, top, right, bottom


def check_shape(shot, problems, box=None):
    """The picture on the screen is 4:3 within 2 %."""
    extent = black_extent(shot, box)
    if extent is None:
        problems.append("no picture on the screen")
        return None
    left, top, right, bottom = extent
    shape = (right - left) / (bottom - top)
    print(f"{name}: the picture is {right - left} x {bottom - top} pixels at {left},{top}: "
          f"{shape / (4 / 3):.3f} of 4:3")
    if abs(shape / (4 / 3) - 1) > 0.02:
        problems.append(f"the picture is {right - left} x {bottom - top}, not 4:3")
    return extent


def font_characters():
    """The characters of xterm's default font, as the X server's font files list them."""
    xlfd = None
    for line in open(os.path.join(folder, "terminal-log"), errors="replace"):
        if "fNorm:" in line and "iso10646" in line:
            xlfd = line.split("fNorm:")[1].strip()
    if xlfd is None:
        return None
    directory = "/usr/share/fonts/X11/misc"
    for line in open(os.path.join(directory, "fonts.dir")):
        parts = line.split(maxsplit=1)
        if len(parts) == 2 and parts[1].strip().lower() == xlfd.lower():
            ranges = subprocess.run(["fc-query", "-f", "%{charset}", os.path.join(directory, parts[0])],
                                    capture_output=True, text=True, check=True).stdout.split()
            have = set()
            for item in ranges:
                low, _, high = item.partition("-")
                have.update(range(int(low, 16), int(high or low, 16) + 1))
            return have
    return None


if inside:
    in_x_server()
    sys.exit(0)

if name == "screen":
    env = dict(os.environ, SYSSCREENRC="/dev/null", SCREENRC="/dev/null")
    session = f"starscroll-test-{os.getpid()}"
    subprocess.run(["screen", "-dmS", session, "sh", "-c", f"{run}; exec sleep 60"], env=env,
                   check=True)
    until = time.monotonic() + 120
    while time.monotonic() < until and not os.path.exists(status):
        time.sleep(0.2)
    time.sleep(0.5)
    copy = os.path.join(folder, "hardcopy")
    subprocess.run(["screen", "-S", session, "-X", "hardcopy", copy], env=env, check=True)
    time.sleep(0.5)
    subprocess.run(["screen", "-S", session, "-X", "quit"], env=env)
    lines = open(copy, encoding="utf-8", errors="replace").read().splitlines()
    shown = [line for line in lines if line.strip()]
    if not shown or shown[0].strip() != "Code by Tolvane.":
        problems.append(f"the credit is not the first line on the screen: {shown[:3]}")
    if any(ord(c) >= 0x2580 for line in lines for c in line):
        problems.append("the last picture is still on the screen")
else:
    width, height = terminal["size"]
    subprocess.run(["xvfb-run", "-a", "-s", f"-screen 0 {width}x{height}x24", sys.executable,
                    __file__, intro, name, "--inside", folder], check=True, timeout=200)
    out = written()
    if not os.path.exists(status) or open(status).read().strip() != "0":
        problems.append("the program did not end with status 0")
    sixel = b"\x1bP0;1;0q" in out
    text = out.decode("utf-8", errors="replace")
    symbols = {c for c in text if ord(c) >= 0x80}
    shot = read_ppm(os.path.join(folder, "shot.ppm"))
    check_pane = terminal.get("tmux")
    extent = None if check_pane else check_shape(shot, problems)
    if name == "xterm-vt340-80x24" and extent is not None:
        # At least 90 % of the 4:3 that the 80 x 24 cells of 6 x 13 pixels (480 x 312) hold.
        left, top, right, bottom = extent
        if (right - left) * (bottom - top) < 0.9 * 416 * 312:
            problems.append(f"the picture fills only {right - left} x {bottom - top}")
    if check_pane:
        def pane_box(place):
            """The pane's place on the screenshot, with a border of a few pixels the terminal
            keeps."""
            pane_left, pane_top, pane_width, pane_height, cell_width, cell_height = map(
                int, open(os.path.join(folder, place)).read().split())
            return (pane_left * cell_width, pane_top * cell_height,
                    (pane_left + pane_width) * cell_width + 4,
                    (pane_top + pane_height) * cell_height + 4)

        def check_in_pane(shot, box, when):
            extent = check_shape(shot, problems, box)
            whole = black_extent(shot)
            if whole is not None and extent is not None and (whole[2] > box[2] or whole[3] > box[3]):
                problems.append(f"{when}, the picture reaches out of its pane: {whole} beyond {box}")

        box = pane_box("pane")
        check_in_pane(shot, box, "while it plays")
        if terminal["passthrough"]:
            away = black_extent(read_ppm(os.path.join(folder, "away.ppm")))
            if away is not None and terminal["pictures"] == "sixel":
                problems.append(f"the picture is over another window of tmux: {away}")
            check_in_pane(read_ppm(os.path.join(folder, "again.ppm")), box, "shown again")
            check_in_pane(read_ppm(os.path.join(folder, "narrower.ppm")),
                          pane_box("narrower-pane"), "in a narrower pane")
        through = b"\x1b\x1bP0;1;0q" in out or b"\x1b\x1b_G" in out
        if terminal["passthrough"] and not through:
            problems.append("no picture went through tmux, though it lets them pass")
        if not terminal["passthrough"] and through:
            problems.append("pictures were sent through tmux, which does not let them pass")
        wrapped = out.replace(b"\x1b\x1b", b"\x1b")
        if terminal.get("pictures") == "sixel" and b"\x1bP0;1;0q" not in wrapped:
            problems.append("no sixels were sent")
        if terminal.get("pictures") == "kitty" and b"\x1b_Ga=T" not in wrapped:
            problems.append("no kitty pictures were sent")
        said = open(os.path.join(folder, "stderr"), errors="replace").read()
        if not terminal["passthrough"] and "allow-passthrough on" not in said:
            problems.append(f"the note does not say how to let pictures pass: {said!r}")
        after = black_extent(read_ppm(os.path.join(folder, "after.ppm")), box)
        if after is not None:
            problems.append(f"the picture is left on the screen after the run: {after}")
    if name in ("xterm-vt340", "mlterm"):
        if not sixel:
            problems.append("sixels were not chosen")
        # The star greys each as the DAC has it (up to 15, as many as the stars on screen show);
        # a quantiser leaves 2-3.
        greys = {c for c in colours_in_picture(shot) if c[0] == c[1] == c[2] and 0 < c[0] < 255}
        if len(greys) < 6:
            problems.append(f"only {len(greys)} greys on the screen")
    if name == "xterm-vt340":
        # Every pixel the images paint is on the screen in the colour sent.
        held = open(log + ".held", "rb").read()
        canvas = sixel_canvas(held[held.find(b"\x1b[?1049h"):], 6, 13)
        wrong, painted = pixels_on_screen(shot, canvas)
        print(f"{name}: {painted - wrong} of {painted} pixels on the screen as sent")
        if painted < 640 * 480 or wrong > 0:
            problems.append(f"{wrong} of {painted} pixels are not on the screen as sent")
    if name == "xterm":
        if sixel:
            problems.append("sixels sent to a terminal that has none")
        # Every cell drawn as written: its quadrants in its two colours, no box in their place.
        held = open(log + ".held", "rb").read()
        cells = written_cells(held[held.find(b"\x1b[?1049h"):], 217, 75)
        wrong, checked = cells_on_screen(shot, cells, 6, 13)
        print(f"{name}: {checked - wrong} of {checked} cells on the screen as written")
        if checked < 5000 or wrong > checked // 100:
            problems.append(f"{wrong} of {checked} cells are not on the screen as written")
        have = font_characters()
        if have is None:
            problems.append("xterm's default font could not be found (is xfonts-base installed?)")
        else:
            missing = sorted(f"U+{ord(c):04X}" for c in symbols if ord(c) not in have)
            if missing:
                problems.append(f"characters the font has not: {missing}")
    if name in ("xterm", "xterm-vt340", "mlterm", "vte") and red_runs(shot) < 25:
        problems.append(f"the band's letters are not on the screen ({red_runs(shot)} red runs)")
    if "kitty" in name:
        said = open(os.path.join(folder, "terminal-log"), errors="replace").read()
        for complaint in ("PARSE ERROR", "Pending mode"):
            if complaint in said:
                problems.append(f"kitty says: {said.strip()[:300]}")
                break

for problem in problems:
    print(f"{name}: {problem}")
shutil.rmtree(folder, ignore_errors=True)
sys.exit(1 if problems else 0)
