#!/usr/bin/env python3
"""The calls zflittest.exe and ZFLIT.DLL make into Windows, from Wine's relay
trace, checked against the order and arguments they must have.

  WINEDEBUG=+relay,+loaddll wine zflittest.exe 2>&1 | call_trace.py filter EXE DLL >TRACE
  call_trace.py check TRACE

`filter` keeps the calls (and their returns) whose return address lies in
the program or in the DLL, tagged "exe" or "dll", and drops the poll loop's
own calls after counting them. `check` compares the trace with the start-up,
shutdown and device sequences. Exit codes: 0 as expected, 1 a difference,
2 usage or unreadable input.
"""
import re
import struct
import sys

CALL = re.compile(r"^[0-9a-f]{4}:(Call|Ret)  ?([\w]+)\.(\w+)\((.*)\) (?:retval=([0-9a-f]+) )?ret=([0-9a-f]+)$")
LOADED = re.compile(r'Loaded L"(.*)" at ([0-9A-Fa-f]+)')
# kernel32 forwards these to ntdll, under whose names the relay shows them.
FORWARDED = {"RtlAllocateHeap": "HeapAlloc", "RtlReAllocateHeap": "HeapReAlloc", "RtlFreeHeap": "HeapFree"}
LOOP = {"GetMessageA", "TranslateMessage", "DispatchMessageA", "waveOutRestart", "waveOutGetPosition"}


def image_size(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s is not a PE file" % path)
    return struct.unpack_from("<I", data, pe + 24 + 56)[0]


def filter_trace(exe, dll):
    sizes = {name.lower().rsplit("/", 1)[-1]: image_size(name) for name in (exe, dll)}
    tags = {exe.lower().rsplit("/", 1)[-1]: "exe", dll.lower().rsplit("/", 1)[-1]: "dll"}
    # Other processes load their own programs at the same addresses, so only
    # the thread that loaded the program counts: zflittest has just the one.
    ranges, loop_calls, thread = [], {}, None
    for raw in sys.stdin.buffer:
        line = raw.decode("latin-1").rstrip("\r\n")
        if "ret=" not in line:
            loaded = LOADED.search(line)
            if loaded:
                name = loaded.group(1).replace("\\\\", "\\").rsplit("\\", 1)[-1].lower()
                if name in sizes and (thread is None or line[:4] == thread):
                    thread = line[:4]
                    base = int(loaded.group(2), 16)
                    ranges.append((base, base + sizes[name], tags[name]))
            continue
        if line[:4] != thread:
            continue
        match = CALL.match(line)
        if not match:
            continue
        address = int(match.group(6), 16)
        tag = next((t for low, high, t in ranges if low <= address < high), None)
        if tag is None:
            continue
        if match.group(3) in LOOP:
            if match.group(1) == "Call":
                loop_calls[match.group(3)] = loop_calls.get(match.group(3), 0) + 1
            continue
        print("%s %s" % (tag, line.split(":", 1)[1]))
    for name, count in sorted(loop_calls.items()):
        print("loop %s %d" % (name, count))
    return 0


class Trace:
    def __init__(self, path):
        self.calls = {"exe": [], "dll": []}  # [name, arguments, retval]
        self.loop = {}
        with open(path, encoding="latin-1") as f:
            for line in f:
                tag, rest = line.rstrip("\n").split(" ", 1)
                if tag == "loop":
                    name, count = rest.split()
                    self.loop[name] = int(count)
                    continue
                match = CALL.match("0000:" + rest)
                kind, _, name, arguments, retval, _ = match.groups()
                name = FORWARDED.get(name, name)
                calls = self.calls[tag]
                if kind == "Call":
                    calls.append([name, arguments, None])
                else:
                    # The latest call of that name still waiting for its return.
                    for call in reversed(calls):
                        if call[0] == name and call[2] is None:
                            call[2] = int(retval, 16) & 0xFFFFFFFF
                            break


def numbers(arguments):
    """The leading hex number of each argument ("00404057 \\"...\\"" gives 0x404057),
    its low 32 bits: every argument that matters here is 32 bits wide, and a
    64-bit register may carry anything above them."""
    values = []
    for item in re.findall(r'([0-9a-f]+)(?: (?:"(?:[^"\\]|\\.)*"|L"(?:[^"\\]|\\.)*"))?', arguments):
        values.append(int(item, 16) & 0xFFFFFFFF)
    return values


def main_check(path):
    trace = Trace(path)
    failures = []

    def expect(condition, what):
        print("%s: %s" % ("ok" if condition else "FAILED", what))
        if not condition:
            failures.append(what)

    interesting = {"CreateFontA", "GetSysColor", "CreateSolidBrush", "RegisterClassExA", "CreateWindowExA",
                   "GetDlgItem", "SendMessageA", "lstrcpyA", "lstrcatA", "lstrlenA", "SetTimer", "DestroyWindow",
                   "KillTimer", "DeleteObject", "PostQuitMessage", "ExitProcess", "LoadIconA", "LoadCursorA"}
    exe = [c for c in trace.calls["exe"] if c[0] in interesting]
    names = [c[0] for c in exe if c[0] not in ("LoadIconA", "LoadCursorA")]
    expected_names = (["CreateFontA", "GetSysColor", "CreateSolidBrush", "RegisterClassExA", "RegisterClassExA",
                       "CreateWindowExA", "CreateWindowExA", "GetDlgItem", "SendMessageA", "CreateWindowExA",
                       "GetDlgItem", "SendMessageA", "lstrcpyA"] + ["lstrcatA"] * 8 +
                      ["lstrlenA", "SetTimer", "DestroyWindow", "KillTimer", "DeleteObject", "DeleteObject",
                       "PostQuitMessage", "ExitProcess"])
    expect(names == expected_names, "the program's calls come in the order of start-up and shutdown")
    if names != expected_names:
        print("  expected: %s\n  found:    %s" % (" ".join(expected_names), " ".join(names)))
        return 1

    def first(name, index=0):
        return [c for c in exe if c[0] == name][index]

    font = first("CreateFontA")
    face = re.search(r'"(.*)"', font[1]).group(1)
    expect(numbers(font[1])[:13] == [0xFFFFFFF4, 0, 0, 0, 400, 0, 0, 0, 128, 3, 2, 1, 0x20],
           "CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_STROKE_PRECIS, "
           "CLIP_STROKE_PRECIS, DRAFT_QUALITY, FF_SWISS | DEFAULT_PITCH, ...)")
    expect(face == r"\x82l\x82r \x82o\x83S\x83V\x83b\x83N", "the font face is \"ＭＳ Ｐゴシック\" in Shift-JIS")
    colour = first("GetSysColor")
    expect(numbers(colour[1]) == [15], "GetSysColor(COLOR_BTNFACE)")
    expect(numbers(first("CreateSolidBrush")[1]) == [colour[2]], "CreateSolidBrush with that colour")
    loads = [(c[0], numbers(c[1])) for c in exe if c[0] in ("LoadIconA", "LoadCursorA")]
    expect(sorted(loads) == sorted([("LoadIconA", [0, 32512]), ("LoadCursorA", [0, 32512]),
                                   ("LoadIconA", [0, 32517])] * 2),
           "each class: IDI_APPLICATION, IDC_ARROW and IDI_WINLOGO from the system")

    main = first("CreateWindowExA", 0)
    main_args = numbers(main[1])
    expect('"NORMAL0"' in main[1] and r'"ZFLIT.DLL\x83e\x83X\x83g"' in main[1],
           "main window: class NORMAL0, title \"ZFLIT.DLLテスト\" in Shift-JIS")
    expect(main_args[0] == 0 and main_args[3:] [:5] == [0x10CA0000, 0x80000000, 0x80000000, 320, 240] and
           main_args[8:10] == [0, 0] and main_args[11] == 0,
           "CreateWindowExA(0, ..., WS_VISIBLE|WS_CAPTION|WS_SYSMENU|WS_MINIMIZEBOX, CW_USEDEFAULT, "
           "CW_USEDEFAULT, 320, 240, no parent, no menu, ..., no data)")
    window = main[2]
    for index, (caption, ident, x) in enumerate((("SE1", 1000, 0), ("SE2", 1001, 96))):
        button = first("CreateWindowExA", index + 1)
        args = numbers(button[1])
        expect('"BUTTON"' in button[1] and '"%s"' % caption in button[1] and args[0] == 0 and
               args[3:11] == [0x50000000, x, 0, 96, 28, window, ident, main_args[10]] and args[11] == 0,
               "button %s: BUTTON, WS_CHILD|WS_VISIBLE, (%d, 0) 96x28, child %d of the main window" %
               (caption, x, ident))
        found = first("GetDlgItem", index)
        expect(numbers(found[1]) == [window, ident] and found[2] == button[2],
               "GetDlgItem finds button %s by its identifier" % caption)
        expect(numbers(first("SendMessageA", index)[1]) == [button[2], 0x30, font[2], 0],
               "WM_SETFONT with UiFont and no redraw to button %s" % caption)

    expect('"T110L64R4["' in first("lstrcpyA")[1], "lstrcpyA copies the tune's head")
    expect(first("lstrlenA")[2] == 603, "lstrlenA gives 603")
    expect(numbers(first("SetTimer")[1]) == [window, 0, 50, 0], "SetTimer(MainWindow, 0, 50 ms, no procedure)")
    expect(numbers(first("DestroyWindow")[1]) == [window], "WM_CLOSE destroys the main window")
    expect(numbers(first("KillTimer")[1]) == [window, 0], "KillTimer(MainWindow, 0)")
    expect([numbers(c[1]) for c in exe if c[0] == "DeleteObject"] == [[font[2]], [first("CreateSolidBrush")[2]]],
           "DeleteObject on the font, then on the brush")
    expect(numbers(first("PostQuitMessage")[1]) == [0], "PostQuitMessage(0)")
    expect(numbers(first("ExitProcess")[1]) == [0], "ExitProcess(0)")
    polls = trace.loop.get("GetMessageA", 0)
    expect(polls > 0, "the message loop ran (%d GetMessageA calls)" % polls)

    # The DLL: the process heap, then the device as zFlitOpen, the polls and
    # zFlitClose use it.
    dll = trace.calls["dll"]
    sequence = [c[0] for c in dll]
    print("dll: " + " ".join(sequence))
    expected_device = ["GetProcessHeap", "waveOutGetNumDevs", "HeapAlloc", "HeapAlloc", "waveOutOpen",
                       "waveOutReset", "waveOutPrepareHeader", "waveOutWrite", "waveOutUnprepareHeader", "HeapAlloc",
                       "waveOutReset", "waveOutUnprepareHeader", "waveOutClose", "HeapFree", "HeapFree", "HeapFree"]
    expect(sequence == expected_device, "ZFLIT.DLL: heap, open, prime, tune copy, close, in that order")
    if sequence != expected_device:
        return 1
    heap = dll[0][2]
    allocations = [numbers(c[1]) for c in dll if c[0] == "HeapAlloc"]
    expect(allocations[:2] == [[heap, 8, 8192], [heap, 8, 2400]],
           "zero-filled blocks from the process heap: 8192 samples, then 1200 slots")
    expect(allocations[2][:2] == [heap, 8] and allocations[2][2] >= 604, "a zero-filled copy of the 603-byte tune")
    opened = dll[4]
    open_args = numbers(opened[1])
    expect(open_args[1] == 0xFFFFFFFF and open_args[3:] == [0, 0, 0] and opened[2] == 0,
           "waveOutOpen(&deviceHandle, WAVE_MAPPER, &waveFormat, 0, 0, CALLBACK_NULL) succeeds")
    header_calls = [c for c in dll if c[0] in ("waveOutPrepareHeader", "waveOutWrite", "waveOutUnprepareHeader")]
    handles = {numbers(c[1])[0] for c in dll if c[0].startswith("waveOut") and c[0] not in
               ("waveOutGetNumDevs", "waveOutOpen")}
    expect(len(handles) == 1, "every later device call uses the one handle")
    header_sizes = {numbers(c[1])[2] for c in header_calls}
    expect(len({numbers(c[1])[1] for c in header_calls}) == 1 and header_sizes <= {32, 48},
           "prepare, write and unprepare pass the one waveHeader and its size")
    expect(dll[8][2] == 33, "the unprepare during the prime is refused as still playing (WAVERR_STILLPLAYING)")
    expect(dll[11][2] == 0, "the unprepare in zFlitClose releases the block")
    freed = {numbers(c[1])[2] for c in dll if c[0] == "HeapFree"}
    expect(len(freed) == 3, "zFlitClose frees three different blocks")
    restarts, positions = trace.loop.get("waveOutRestart", 0), trace.loop.get("waveOutGetPosition", 0)
    expect(restarts > 0 and restarts == positions,
           "every poll resumes the device and asks its position (%d polls)" % restarts)
    return 1 if failures else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "filter":
        try:
            return filter_trace(sys.argv[2], sys.argv[3])
        except (OSError, ValueError, struct.error) as error:
            print("call_trace: %s" % error, file=sys.stderr)
            return 2
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        try:
            return main_check(sys.argv[2])
        except OSError as error:
            print("call_trace: %s" % error, file=sys.stderr)
            return 2
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
