#!/usr/bin/env python3
"""zflittest used as a person would: on its own X server (Xvfb) with a window
manager (openbox), a screenshot read back for the title, the outer size and
the two button labels, clicks on SE1 and SE2, then the close box.

--audio pulse: a private PulseAudio server with a null sink as the default
output; its monitor is recorded and searched for the demo tune (against the
same driver on the simulated device), SE1's 440, 220, 110, 55 Hz after its
click, SE2's 988 and 1975 Hz after its click, and silence once the program
has ended.
--audio none: no audio server at all; the window works the same, the program
holds no sound device, and it exits with 0.

Exit 0 when every check holds, 1 when one fails, 2 on a usage error.
"""
import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

OUTER_WIDTH, OUTER_HEIGHT = 320, 240
BUTTONS = [("SE1", 0, 0, 96, 28), ("SE2", 96, 0, 96, 28)]
TITLE = "ZFLIT.DLL\u30c6\u30b9\u30c8"
TICK = 1 / 60


def end_with_us():
    """Run in a child before exec: it gets SIGTERM when this test dies, even
    when killed by a test runner's timeout."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)
    print("ok:", message)


def run(args, env=None, check_rc=True):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check_rc and result.returncode != 0:
        raise CheckFailed(f"{' '.join(map(str, args))} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def wait_for(what, probe, seconds):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"timed out after {seconds} s waiting for {what}")
        time.sleep(0.05)


class Desktop:
    """A private X server and window manager, ended on close."""

    def __init__(self, workdir):
        self.processes = []
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), preexec_fn=end_with_us, stdout=subprocess.DEVNULL, stderr=open(os.path.join(workdir, "xvfb.log"), "w"))
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise CheckFailed("Xvfb did not start (see xvfb.log)")
        # No accessibility bus on this bare display: GTK need not look for one.
        self.env = dict(os.environ, DISPLAY=":" + number, NO_AT_BRIDGE="1")
        home = os.path.join(workdir, "home")
        os.makedirs(home, exist_ok=True)
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(self.env, HOME=home), preexec_fn=end_with_us, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(workdir, "openbox.log"), "w")))
        wait_for("the window manager", lambda: "window id" in run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env, check_rc=False), 10)

    def x(self, *args, check_rc=True):
        return run(list(args), self.env, check_rc)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def window_info(desktop, window):
    text = desktop.x("xwininfo", "-id", str(window))
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", text).group(1))
    return {"x": get("Absolute upper-left X"), "y": get("Absolute upper-left Y"),
            "width": get("Width"), "height": get("Height")}


def frame_extents(desktop, window):
    text = desktop.x("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check_rc=False)
    found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", text)
    return tuple(int(v) for v in found.groups()) if found else None


def ocr(image, language, psm=7):
    return run(["tesseract", image, "-", "--psm", str(psm), "-l", language], check_rc=False).strip()


def read_text(source, geometry, workdir, name, language, want, negate=False, threshold=None):
    """OCR of one region, enlarged; some scales read better than others."""
    seen = []
    for scale in (600, 400, 800, 300):
        image = os.path.join(workdir, f"{name}-{scale}.png")
        args = ["convert", source, "-crop", geometry, "+repage", "-colorspace", "Gray", "-resize", f"{scale}%"]
        if negate:
            args.append("-negate")
        if threshold:
            args += ["-threshold", threshold]
        run(args + [image])
        text = ocr(image, language)
        seen.append(text)
        if want(text):
            return text, seen
    return None, seen


def check_screenshot(desktop, window, artifacts, workdir, name):
    extents = wait_for("the frame extents", lambda: frame_extents(desktop, window), 10)
    left, right, top, bottom = extents

    def fitted():
        client = window_info(desktop, window)
        return client if (client["width"] + left + right, client["height"] + top + bottom) == (
            OUTER_WIDTH, OUTER_HEIGHT) else None
    try:
        client = wait_for("the outer size to be 320 x 240", fitted, 5)
    except CheckFailed:
        client = window_info(desktop, window)
        raise CheckFailed(f"outer size {client['width'] + left + right} x {client['height'] + top + bottom}"
                          f" (client {client['width']} x {client['height']}, frame {extents}), want 320 x 240")
    check(True, f"outer size 320 x 240: client {client['width']} x {client['height']} in frame {extents}")
    time.sleep(0.5)  # let the frame and the buttons draw

    root = os.path.join(workdir, "root.png")
    desktop.x("import", "-window", "root", root)
    shot = os.path.join(artifacts, name)
    outer = f"{OUTER_WIDTH}x{OUTER_HEIGHT}+{client['x'] - left}+{client['y'] - top}"
    run(["convert", root, "-crop", outer, "+repage", shot])
    size = run(["identify", "-format", "%wx%h", shot])
    check(size == f"{OUTER_WIDTH}x{OUTER_HEIGHT}", f"screenshot {shot} of the framed window is {size}")

    name_property = desktop.x("xprop", "-id", str(window), "_NET_WM_NAME")
    check(f'"{TITLE}"' in name_property, f"title is {TITLE}: {name_property.strip()}")
    # The title as the window manager draws it, light text on its caption.
    # Small katakana come back voiced at times (de for te): read past that.
    title_region = f"{OUTER_WIDTH - 120}x{top - 2}+60+1"
    normalized = lambda text: re.sub(r"[^A-Z\u30a0-\u30ff]", "", text.upper().replace("1", "I").translate(
        str.maketrans("\u30c7\u30c9\u30ba", "\u30c6\u30c8\u30b9")))
    text, seen = read_text(shot, title_region, workdir, "title", "jpn", negate=True,
                           want=lambda t: all(part in normalized(t) for part in ("ZFLIT", "DLL", "\u30c6\u30b9")))
    check(text is not None, f"the caption reads as the title: {seen}")

    for label, x, y, width, height in BUTTONS:
        region = f"{width}x{height}+{left + x}+{top + y}"
        text, seen = read_text(shot, region, workdir, label, "eng", threshold="60%", want=lambda t: t == label)
        check(text is not None, f"button at ({x}, {y}) size {width} x {height} reads {label!r}: {seen}")

    # Nothing else is drawn in the client area: the buttons' borders (and
    # all else darker than the face colour and the theme's faint shadows)
    # lie exactly in 192 x 28 from its corner.
    client_shot = os.path.join(workdir, "client.png")
    run(["convert", shot, "-crop", f"{client['width']}x{client['height']}+{left}+{top}", "+repage", client_shot])
    drawn = run(["convert", client_shot, "-colorspace", "Gray", "-threshold", "85%", "-trim", "-format", "%wx%h%O",
                 "info:"])
    check(drawn == "192x28+0+0", f"buttons cover the client area's 192 x 28 at its corner, the rest is bare: {drawn}")
    return client, extents


def click(desktop, window, x, y):
    desktop.x("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")
    return time.monotonic()


# --- sound ---

def read_mono(path):
    with wave.open(path) as w:
        if w.getnchannels() != 1 or w.getsampwidth() not in (1, 2):
            raise CheckFailed(f"{path}: want mono 8- or 16-bit PCM")
        rate, width, frames = w.getframerate(), w.getsampwidth(), w.readframes(w.getnframes())
    if width == 1:
        return [(b - 128) / 128 for b in frames], rate
    return [int.from_bytes(frames[i:i + 2], "little", signed=True) / 32768 for i in range(0, len(frames), 2)], rate


def periods(samples, rate):
    """Each whole period of the square wave: (start in seconds, Hz). A period
    is a high stretch and the low stretch right after it, each bounded by a
    change of level, so a single period between rests is still measured."""
    peak = max((abs(s) for s in samples), default=0)
    if peak < 0.01:
        return []
    threshold = 0.3 * peak
    runs = []  # (state, start, length); state +1 high, -1 low, 0 neither
    state, start = None, 0
    for i, s in enumerate(samples):
        now = 1 if s > threshold else -1 if s < -threshold else 0
        if now != state:
            if state is not None:
                runs.append((state, start, i - start))
            state, start = now, i
    found = []
    for (s1, a, n1), (s2, _, n2) in zip(runs[1:], runs[2:]):
        if s1 == 1 and s2 == -1:
            found.append((a / rate, rate / (n1 + n2)))
    return found


def near(frequency, wanted, tolerance=0.03):
    return abs(frequency / wanted - 1) <= tolerance


def first_period(found, wanted, start, end):
    return next((t for t, f in found if start <= t < end and near(f, wanted)), None)


def span_of(found, wanted, start, end):
    times = [t for t, f in found if start <= t < end and near(f, wanted)]
    return (times[0], times[-1]) if times else None


def check_se1(found, click_at):
    """440, 220, 110 and 55 Hz, each two ticks after the one before."""
    at = first_period(found, 440, click_at, click_at + 1.5)
    check(at is not None, f"440 Hz heard within 1.5 s of the SE1 click (at {click_at:.3f} s)")
    times = [at]
    for wanted in (220, 110, 55):
        expected = times[-1] + 2 * TICK
        t = first_period(found, wanted, expected - 0.6 * TICK, expected + 0.8 * TICK)
        check(t is not None, f"{wanted} Hz two ticks after {times[-1]:.3f} s")
        times.append(t)
    print("   SE1 heard at", ", ".join(f"{t:.3f}" for t in times), "s")
    return at


def check_se2(found, click_at):
    """988 Hz for four ticks, two ticks of the tune, 1975 Hz for four ticks."""
    at = first_period(found, 1975, click_at, click_at + 1.5)
    check(at is not None, f"1975 Hz heard within 1.5 s of the SE2 click (at {click_at:.3f} s)")
    high = span_of(found, 1975, at, at + 6 * TICK)
    check(high[1] - high[0] >= 3 * TICK, f"1975 Hz lasts about four ticks ({(high[1] - high[0]) / TICK:.1f} ticks)")
    low = span_of(found, 988, at - 7 * TICK, at - 1.5 * TICK)
    check(low is not None and low[1] - low[0] >= 3 * TICK and abs(low[0] - (at - 6 * TICK)) < 0.8 * TICK,
          f"988 Hz for about four ticks, six ticks before the 1975 Hz burst: {low}")
    return low[0]


def main():
    # A termination request still ends the servers this test started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zflittest", required=True)
    parser.add_argument("--audio", choices=("pulse", "none"), required=True)
    parser.add_argument("--artifacts", required=True, help="folder for the screenshot and the recording")
    parser.add_argument("--pulse-session", help="the audio kit's pulse-session.sh (for --audio pulse)")
    parser.add_argument("--pitch-track", help="the audio kit's pitch_track (for --audio pulse)")
    parser.add_argument("--sim-render", help="zflittest_sim_render (for --audio pulse)")
    args = parser.parse_args()
    if args.audio == "pulse" and not (args.pulse_session and args.pitch_track and args.sim_render):
        parser.error("--audio pulse needs --pulse-session, --pitch-track and --sim-render")
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import", "convert", "tesseract"):
        if shutil.which(tool) is None:
            print(f"missing tool: {tool} (scripts/packages/gtk.txt lists the packages)", file=sys.stderr)
            return 1

    os.makedirs(args.artifacts, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix=f"window-{args.audio}-", dir=args.artifacts)
    desktop = None
    passed = False
    pulse_dir = os.path.join(workdir, "pulse")
    program = None
    try:
        desktop = Desktop(workdir)
        env = dict(desktop.env)
        for key in [k for k in env if k.startswith("PULSE_")]:
            del env[key]
        if args.audio == "pulse":
            run(["bash", args.pulse_session, "start", pulse_dir])
            with open(os.path.join(pulse_dir, "env")) as f:
                env.update(re.findall(r"export (\w+)=(\S+)", f.read()))
            recording = os.path.join(workdir, "monitor.wav")
            run(["bash", args.pulse_session, "record", pulse_dir, recording])
        else:
            # No server anywhere a client would look, and none started for it.
            empty = os.path.join(workdir, "no-audio")
            os.makedirs(os.path.join(empty, "pulse"), exist_ok=True)
            with open(os.path.join(empty, "client.conf"), "w") as f:
                f.write("autospawn = no\n")
            env.update(XDG_RUNTIME_DIR=empty, PULSE_RUNTIME_PATH=os.path.join(empty, "pulse"),
                       PULSE_CLIENTCONFIG=os.path.join(empty, "client.conf"), PULSE_SERVER="unix:" + empty + "/none",
                       HOME=empty)
        recording_start = time.monotonic()

        log = open(os.path.join(workdir, "zflittest.log"), "w")
        program = subprocess.Popen([args.zflittest], env=env, stdout=log, stderr=subprocess.STDOUT,
                                   preexec_fn=end_with_us)
        started = time.monotonic()
        window = wait_for("the window", lambda: desktop.x(
            "xdotool", "search", "--onlyvisible", "--name", r"^ZFLIT\.DLL", check_rc=False).split(), 10)[0]
        check(program.poll() is None, "zflittest runs and shows its window")
        shot = "zflittest.png" if args.audio == "pulse" else "zflittest-no-audio.png"
        client, (left, right, top, bottom) = check_screenshot(desktop, window, args.artifacts, workdir, shot)

        # Tries to resize or maximise get nowhere: a resize request, a double
        # click on the caption and a click where a maximise box would be.
        caption_y = client["y"] - top + top // 2
        desktop.x("xdotool", "windowsize", window, "500", "400")
        desktop.x("xdotool", "mousemove", str(client["x"] - left + 40), str(caption_y), "click", "--repeat", "2", "1")
        desktop.x("xdotool", "mousemove", str(client["x"] - left + OUTER_WIDTH - 29), str(caption_y), "click", "1")
        time.sleep(0.3)
        after = window_info(desktop, window)
        state = desktop.x("xprop", "-id", window, "_NET_WM_STATE")
        check((after["width"], after["height"]) == (client["width"], client["height"]) and "MAXIMIZED" not in state,
              f"the size stays fixed: {after['width']} x {after['height']}, {state.strip()}")

        if args.audio == "none":
            devices = [os.readlink(f"/proc/{program.pid}/fd/{fd}") for fd in os.listdir(f"/proc/{program.pid}/fd")]
            check(not any(d.startswith("/dev/snd") for d in devices), "no sound device is held")

        time.sleep(max(0.0, started + 3.0 - time.monotonic()))
        se1_at = click(desktop, window, 48, 14)
        time.sleep(1.5)
        se2_at = click(desktop, window, 144, 14)
        time.sleep(1.0)
        check(program.poll() is None, "zflittest still runs after the clicks")

        # Minimised, it goes on playing (the sound checks see the tune move on).
        desktop.x("xdotool", "windowminimize", "--sync", window)
        minimised_at = time.monotonic()
        state = desktop.x("xprop", "-id", window, "_NET_WM_STATE")
        check("_NET_WM_STATE_HIDDEN" in state, "the window minimises")
        time.sleep(1.5)
        minimised_until = time.monotonic()
        desktop.x("xdotool", "windowactivate", "--sync", window)
        time.sleep(0.3)

        # The close box: the rightmost button of the caption.
        frame_x, frame_y = client["x"] - left, client["y"] - top
        desktop.x("xdotool", "mousemove", str(frame_x + OUTER_WIDTH - 14), str(frame_y + top // 2), "click", "1")
        try:
            code = program.wait(10)
        except subprocess.TimeoutExpired:
            raise CheckFailed("zflittest did not end within 10 s of a click on the close box")
        ended = time.monotonic()
        check(code == 0, f"zflittest exits with 0 after its window is closed (got {code})")

        if args.audio == "pulse":
            time.sleep(1.0)
            run(["bash", args.pulse_session, "stop-record", pulse_dir])
            check_sound(args, workdir, recording, recording_start, started, se1_at, se2_at,
                        (minimised_at, minimised_until), ended)
        with open(os.path.join(workdir, "zflittest.log")) as f:
            said = f.read().strip()
        if said:
            print("zflittest said:\n" + said)
        print("PASS")
        passed = True
        return 0
    except CheckFailed as failure:
        print("FAIL:", failure)
        print("files kept in", workdir)
        return 1
    finally:
        if program is not None and program.poll() is None:
            program.send_signal(signal.SIGKILL)
            program.wait()
        if args.audio == "pulse":
            run(["bash", args.pulse_session, "stop", pulse_dir], check_rc=False)
        if desktop is not None:
            desktop.close()
        # Only now: the session's files tell how to stop it.
        if passed:
            shutil.rmtree(workdir, ignore_errors=True)


def check_sound(args, workdir, recording, recording_start, started, se1_at, se2_at, minimised, ended):
    samples, rate = read_mono(recording)
    found = periods(samples, rate)
    since = lambda moment: moment - recording_start
    print(f"   recorded {len(samples) / rate:.2f} s; program started at {since(started):.2f} s, SE1 clicked at "
          f"{since(se1_at):.2f} s, SE2 at {since(se2_at):.2f} s, ended at {since(ended):.2f} s")

    # The demo tune, as the same driver plays it on the simulated device.
    expected = os.path.join(workdir, "expected.wav")
    run([args.sim_render, "15", expected])

    def match(start, end):
        result = subprocess.run([args.pitch_track, "match", "--expected", expected, "--recorded", recording, "--from",
                                 f"{start:.3f}", "--to", f"{end:.3f}"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        offset = re.search(r"offset (-?[\d.]+) s", result.stdout)
        return result.returncode == 0, float(offset.group(1)) if offset else None, result.stdout.strip()

    matched, offset, said = match(0.6, 2.5)
    check(matched, "the demo tune's pitches are heard, in order and on time:\n" + said)
    # While minimised the timer still polls, so the tune moves on as it
    # should (a device left alone would only repeat its last buffer). The
    # effects are over by then, and past them the tune is as without clicks.
    start, end = since(minimised[0]) + 0.4 - offset, since(minimised[1]) - offset
    matched, later_offset, said = match(start, end)
    check(matched and abs(later_offset - offset) < 0.05,
          f"the tune goes on while the window is minimised ({start:.2f} .. {end:.2f} s of the tune):\n" + said)

    # The effects' own pitches are not in the tune: none before the clicks.
    before = [f for t, f in found if t < since(se1_at)]
    check(before and not any(near(f, w) for f in before for w in (440, 110, 55, 1975)),
          "no effect pitch before the first click")
    check_se1(found, since(se1_at))
    check_se2(found, since(se2_at))

    result = subprocess.run([args.pitch_track, "silent", recording, "--from", f"{since(ended):.3f}"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(result.returncode == 0, "silence once the program has ended: " + result.stdout.strip())


if __name__ == "__main__":
    sys.exit(main())
