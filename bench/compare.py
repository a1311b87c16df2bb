#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The intro's figures side by side with their peers, measured in one run, each with its goal.

Usage: bench/compare.py [--build build/default] [--dos build/dos] [--web build/web/site]
                        [--runs N]

Peers: DOSBox running the 8086 INTRO.COM in the same Xvfb at the same window size, at the same
time as the window (whose pictures bench/window_damage counts by X Damage); a build of
the intro without video, configured and built here (build/compare-without-video); ffmpeg
re-encoding the same PNG pictures, and encoding the same Y4M with libx264 at the recorder's
settings. Needs Xvfb, xdotool, dosbox, ffmpeg, valgrind and node, as the tests do, and a
build with the benchmarks (STARSCROLL_BENCHMARKS=ON).
"""

import argparse
import datetime
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 70.086


def run_measured(command, env=None, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL):
    """Runs to the end; returns wall seconds, CPU seconds and peak memory in MiB."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=stdout, stderr=subprocess.DEVNULL,
                               stdin=stdin)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} ended with status {process.returncode}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def median_of(runs, measure):
    results = [measure() for _ in range(runs)]
    return tuple(statistics.median(r[i] for r in results) for i in range(len(results[0])))


def process_cpu(pid):
    """User and system seconds of a live process, all its threads."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def window_size(pid, env):
    try:
        ids = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name",
                              "."], env=env, capture_output=True, text=True, timeout=5).stdout
        for window in ids.split():
            out = subprocess.run(["xdotool", "getwindowgeometry", window], env=env,
                                 capture_output=True, text=True, timeout=5).stdout
            match = re.search(r"Geometry: (\d+)x(\d+)", out)
            if match and int(match.group(1)) > 100:
                return f"{match.group(1)} x {match.group(2)}"
    except (OSError, subprocess.TimeoutExpired):
        pass
    return "?"


class Busy:
    """One busy loop a core, for the figures taken on a loaded machine."""

    def __enter__(self):
        self.loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"])
                      for _ in range(os.cpu_count() or 1)]
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.kill()
            loop.wait()


def start_xvfb():
    """An Xvfb on whatever display number is free, once it takes clients."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read, "rb") as pipe:
        number = pipe.readline().strip().decode()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, f":{number}"


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass  # ended by itself, and its group with it
    process.wait()


def x_env(display):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def read_figures(text):
    figures = {}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        try:
            figures[key] = float(value)
        except ValueError:
            figures[key] = value
    return figures


def side_by_side(intro, damage_tool, dos_folder, settle=2.0, span=8.0):
    """DOSBox and the window at once in one Xvfb: the window's figures from `window_damage`
    (exec to its first picture, its pictures by X Damage, CPU, memory), DOSBox's CPU over the
    same seconds."""
    for _ in range(5):  # DOSBox 0.74 now and then ends at once when it starts
        server, display = start_xvfb()
        env = x_env(display)
        dosbox = subprocess.Popen(["dosbox", "-conf", f"{dos_folder}/dosbox.conf"],
                                  env=dict(env, HOME=dos_folder), cwd=dos_folder,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            time.sleep(settle)
            if dosbox.poll() is not None:
                continue
            dosbox_window = window_size(dosbox.pid, env)
            watcher = subprocess.Popen([damage_tool, str(settle), str(span), intro], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
            time.sleep(settle)
            before, started = process_cpu(dosbox.pid), time.perf_counter()
            out, _ = watcher.communicate(timeout=settle + span + 60)
            dosbox_cpu = 100 * (process_cpu(dosbox.pid) - before) / \
                (time.perf_counter() - started)
            if watcher.returncode != 0 or dosbox.poll() is not None:
                raise RuntimeError("the window or DOSBox did not keep running")
            figures = read_figures(out)
            figures.update(dosbox_cpu_pct=dosbox_cpu, dosbox_peak_mib=peak_mib(dosbox.pid),
                           dosbox_window=dosbox_window)
            return figures
        finally:
            end_group(dosbox)
            server.kill()
            server.wait()
    raise RuntimeError("DOSBox does not keep running")


def xvfb_cpu_alone(command, dos_folder, settle=2.0, span=8.0):
    """Xvfb's CPU, % of a core, while it shows one program's window."""
    for _ in range(5):
        server, display = start_xvfb()
        env = x_env(display)
        if dos_folder:
            env = dict(env, HOME=dos_folder)
        program = subprocess.Popen(command, env=env, cwd=dos_folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            time.sleep(settle)
            before, started = process_cpu(server.pid), time.perf_counter()
            time.sleep(span * 0.75)
            cpu = 100 * (process_cpu(server.pid) - before) / (time.perf_counter() - started)
            if program.poll() is None:
                return cpu
        finally:
            end_group(program)
            server.kill()
            server.wait()
    raise RuntimeError(f"{command[0]} does not keep running")


DOSBOX_CONF = """[sdl]
fullscreen=false
output=surface
[render]
scaler=normal3x
aspect=true
[mixer]
nosound=true
[autoexec]
mount c "{folder}"
c:
INTRO.COM
"""


def first_png_time(intro, work):
    """Seconds from exec to the first file of a PNG sequence in place."""
    folder = tempfile.mkdtemp(dir=work)
    start = time.perf_counter()
    process = subprocess.Popen([intro, "--quiet", "--record", f"{folder}/f%05d.png"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while True:
            if any(name.endswith(".png") for name in os.listdir(folder)):
                return (time.perf_counter() - start,)
            if process.poll() is not None:
                raise RuntimeError("the PNG sequence ended with no file")
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(folder)


def callgrind_figures(intro, work):
    """Instructions a frame of the intro's own work, and of the Y4M conversion a picture."""
    out = f"{work}/callgrind.out"
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", intro,
                    "--quiet", "--record", f"{work}/cg.y4m", "--frames", "300"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          check=True, capture_output=True, text=True).stdout
    os.remove(f"{work}/cg.y4m")

    def inclusive(pattern):
        total = 0
        for line in text.splitlines():
            match = re.match(r"\s*([\d,]+)\s.*?\s(\S*" + pattern + r"\S*)", line)
            if match and re.search(pattern, line.split(None, 1)[1]):
                total = max(total, int(match.group(1).replace(",", "")))
        return total

    pictures = 300 + 64
    own = inclusive(r"run_intro\(\)") - inclusive(r"Recorder::retrace\(") - \
        inclusive(r"Recorder::video_mode_changed\(")
    return own / pictures, inclusive(r"YuvConverter::convert\(") / pictures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=f"{ROOT}/build/default")
    parser.add_argument("--dos", default=f"{ROOT}/build/dos")
    parser.add_argument("--web", default=f"{ROOT}/build/web/site")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    intro = f"{args.build}/starscroll"
    rows = []  # figure, ours, peer, ratio, goal, met

    def row(figure, ours, peer, ratio, goal, met):
        rows.append((figure, ours, peer, ratio, goal, "yes" if met else "**no**"))
        print(" | ".join(str(x) for x in rows[-1]), file=sys.stderr, flush=True)

    # A build without video, for start-up.
    plain = f"{ROOT}/build/compare-without-video"
    if not os.path.exists(f"{plain}/build.ninja"):
        subprocess.run(["cmake", "-S", ROOT, "-B", plain, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DSTARSCROLL_VIDEO=OFF",
                        "-DSTARSCROLL_TESTS=OFF", "-DSTARSCROLL_BENCHMARKS=OFF",
                        "-DSTARSCROLL_DOS_PROGRAMS=OFF", "-DSTARSCROLL_WEB_PAGE=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", plain, "--target", "starscroll", "-j8"], check=True,
                   stdout=subprocess.DEVNULL)
    plain_intro = f"{plain}/starscroll"

    work = tempfile.mkdtemp(prefix="intro-compare-")
    try:
        # The window against DOSBox, both at once in one Xvfb, at 960 x 720; the window's
        # pictures counted by X Damage, and the time from exec to its first picture.
        dos_folder = f"{work}/dos"
        os.makedirs(dos_folder)
        shutil.copy(f"{args.dos}/INTRO.COM", dos_folder)
        with open(f"{dos_folder}/dosbox.conf", "w") as conf:
            conf.write(DOSBOX_CONF.format(folder=dos_folder))
        damage_tool = f"{args.build}/bench/window_damage"
        for loaded in (False, True):
            label = "loaded" if loaded else "quiet"
            with Busy() if loaded else open(os.devnull):
                runs = [side_by_side(intro, damage_tool, dos_folder)
                        for _ in range(args.runs)]
            ours_cpu = statistics.median(r["cpu_pct"] for r in runs)
            peer_cpu = statistics.median(r["dosbox_cpu_pct"] for r in runs)
            sizes = f"windows {runs[0]['window']} and {runs[0]['dosbox_window']}"
            row(f"window CPU, % of a core ({label}, both at once; {sizes})", f"{ours_cpu:.2f}",
                f"DOSBox {peer_cpu:.2f}", f"{ours_cpu / peer_cpu:.2f}", "≤ 0.3",
                ours_cpu <= 0.3 * peer_cpu)
            shown = statistics.median(r["pictures"] / r["seconds"] for r in runs)
            row(f"pictures reaching the window a second, X Damage ({label})", f"{shown:.2f}",
                f"made {RATE}", f"{shown / RATE:.4f}", "≥ 0.998", shown >= 0.998 * RATE)
            first = statistics.median(r["first_picture_ms"] for r in runs)
            row(f"exec to the first window picture, ms ({label}, DOSBox running)",
                f"{first:.0f}", "goal 100", f"{first / 100:.2f}", "≤ 100 ms", first <= 100)
            if not loaded:
                peak = max(r["peak_mib"] for r in runs)
                peer_peak = statistics.median(r["dosbox_peak_mib"] for r in runs)
                row("window peak memory, MiB", f"{peak:.1f}", f"DOSBox {peer_peak:.0f}",
                    f"{peak / peer_peak:.2f}", "≤ 18 MiB", peak <= 18)
        # Xvfb's own work for each window: one alone in a server at a time.
        ours_x = statistics.median(
            xvfb_cpu_alone([intro], None) for _ in range(args.runs))
        peer_x = statistics.median(
            xvfb_cpu_alone(["dosbox", "-conf", f"{dos_folder}/dosbox.conf"], dos_folder)
            for _ in range(args.runs))
        row("Xvfb's CPU for the window alone, % of a core", f"{ours_x:.2f}",
            f"for DOSBox {peer_x:.2f}", f"{ours_x / peer_x:.2f}", "< 1", ours_x < peer_x)

        # Start-up against the build without video.
        def libraries(binary):
            return len(subprocess.run(["ldd", binary], capture_output=True,
                                      text=True).stdout.splitlines())

        ours = median_of(args.runs * 4, lambda: run_measured([intro, "--version"]))
        peer = median_of(args.runs * 4, lambda: run_measured([plain_intro, "--version"]))
        row(f"--version, ms (MiB {ours[2]:.0f} / {peer[2]:.0f}, libraries {libraries(intro)} / "
            f"{libraries(plain_intro)})", f"{ours[0] * 1000:.1f}",
            f"without video {peer[0] * 1000:.1f}", f"{ours[0] / peer[0]:.2f}", "≤ 15 ms",
            ours[0] <= 0.015)
        ours = median_of(args.runs * 4, lambda: first_png_time(intro, work))
        peer = median_of(args.runs * 4, lambda: first_png_time(plain_intro, work))
        row("exec to the first PNG, ms", f"{ours[0] * 1000:.1f}",
            f"without video {peer[0] * 1000:.1f}", f"{ours[0] / peer[0]:.2f}", "≤ 15 ms",
            ours[0] <= 0.015)

        # The PNG sequence against ffmpeg re-encoding the same pictures.
        def record_pngs():
            folder = tempfile.mkdtemp(dir=work)
            try:
                return run_measured([intro, "--quiet", "--record", f"{folder}/f%05d.png"])
            finally:
                shutil.rmtree(folder)

        pngs = f"{work}/pngs"
        os.makedirs(pngs)
        run_measured([intro, "--quiet", "--record", f"{pngs}/f%05d.png"])

        def ffmpeg_pngs():
            folder = tempfile.mkdtemp(dir=work)
            try:
                return run_measured(["ffmpeg", "-nostdin", "-loglevel", "error", "-i",
                                     f"{pngs}/f%05d.png", f"{folder}/f%05d.png"])
            finally:
                shutil.rmtree(folder)

        ours = median_of(args.runs, record_pngs)
        peer = median_of(args.runs, ffmpeg_pngs)
        row("PNG sequence CPU, s (832 pictures)", f"{ours[1]:.3f}", f"ffmpeg {peer[1]:.3f}",
            f"{ours[1] / peer[1]:.2f}", "≤ 0.8", ours[1] <= 0.8 * peer[1])

        # MP4 against ffmpeg's libx264 with the recorder's settings, from the same Y4M.
        y4m = f"{work}/intro.y4m"
        run_measured([intro, "--quiet", "--record", y4m])
        ours = median_of(3, lambda: run_measured([intro, "--quiet", "--record",
                                                  f"{work}/intro.mp4"]))
        peer = median_of(3, lambda: run_measured([
            "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", y4m, "-vf",
            "scale=1600:1200:flags=neighbor", "-pix_fmt", "yuv420p", "-c:v", "libx264",
            "-preset", "superfast", "-tune", "animation", "-crf", "16", "-profile:v", "high",
            "-x264-params", "bframes=0:rc-lookahead=0", f"{work}/ffmpeg.mp4"]))
        row("MP4 wall, s", f"{ours[0]:.2f}", f"ffmpeg {peer[0]:.2f}", f"{ours[0] / peer[0]:.2f}",
            "(none)", True)
        row("MP4 CPU, s", f"{ours[1]:.2f}", f"ffmpeg {peer[1]:.2f}", f"{ours[1] / peer[1]:.2f}",
            "(none)", True)
        long = run_measured([intro, "--quiet", "--record", f"{work}/long.mp4", "--frames",
                             "4000"])
        row(f"MP4 peak memory, MiB (4064 pictures: {long[2]:.0f})", f"{ours[2]:.0f}",
            f"ffmpeg {peer[2]:.0f}", f"{ours[2] / peer[2]:.2f}", "≤ 250 MiB",
            max(ours[2], long[2]) <= 250)
        os.remove(y4m)

        # The web module, one picture under node, and the page's weight.
        web_us = float(subprocess.run(["node", f"{ROOT}/bench/web_picture.mjs", args.web,
                                       str(args.runs)], check=True, capture_output=True,
                                      text=True).stdout)
        page = sum(os.path.getsize(f"{args.web}/{name}")
                   for name in ("index.html", "intro.js", "intro.wasm"))
        row(f"web module, µs a picture (page {page / 1000:.1f} KB, goal < 150 KB)",
            f"{web_us:.1f}", "goal 100", f"{web_us / 100:.2f}", "≤ 1, page < 150 KB",
            web_us <= 100 and page < 150 * 1024)

        # Instructions, counted by callgrind.
        own, yuv = callgrind_figures(intro, work)
        row("the intro's own work, instructions a frame", f"{own:,.0f}", "goal 22,000",
            f"{own / 22000:.2f}", "≤ 1", own <= 22000)
        row("Y4M conversion, instructions a picture", f"{yuv:,.0f}", "before 3,200,000",
            f"{3_200_000 / yuv:.2f} × the rate", "≥ 2 ×", yuv * 2 <= 3_200_000)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"Measured {datetime.date.today().isoformat()} on {os.cpu_count()} cores with "
          f"`bench/compare.py` ({args.runs} runs a figure, medians).\n")
    print("| figure | intro | peer | ratio | goal | met |")
    print("| --- | --- | --- | --- | --- | --- |")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
