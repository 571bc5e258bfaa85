#!/usr/bin/env python3
"""The browser page, checked against the native headless run.

Plays the page that the native build made with emscripten (in its web folder):
  - under node: the game on the headless host plays the five scripted games exactly as the
    native headless run does (text rows and the whole tone log, byte for byte);
  - in headless Chromium, driven through its DevTools protocol: the title, the first board,
    the cursor, a move, the tones, the end of a game and the end of the program, each read
    back from the page's canvas and compared with the native run's picture for the same
    clock and keys.

Exit status 0 when every check passes, 1 when one fails, 77 when emscripten, node,
Chromium or python3-websocket is missing (the suite reports the test as skipped; with
BACKGAMMON_BROWSER_REQUIRED set, as CI does, that fails too).
"""

import argparse
import base64
import functools
import gzip
import http.server
import json
import os
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

SKIP = 77
W, H = 320, 200
TIME, DATE = "10:20:07", "12-20-2026"  # the human starts with a 4 and a 6
COMPUTER_TIME = "10:20:11"  # the computer starts with a 4 and a 2
GAMES_TIME, GAMES_DATE = "12:34:24", "01-01-2026"  # the clock of tests/data/browser_games.keys
FIVE_GAMES_CLOCK = ["--time", "12:34:04", "--date", "01-01-2026"]
JOURNAL_KEY = "backgammon-journal"  # where the page keeps the session
# A tone asked while the audio rests starts no later than this after it was asked: the page
# wakes the audio at the key that leads to it.
LATE_AFTER_REST_MS = 25
PROMPT_POLL_MS = 200  # how often the game polls at a prompt whose picture stands still


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


# ---- the native side ----

PALETTE = [(0, 0, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0xAA), (0xAA, 0xAA, 0xAA)]


def read_png(data):
    """The colour indices of a picture as a PNG: the game's own screenshots (a 2-bit
    palette) or the page's saved picture (8-bit RGB or RGBA); 'x' for a colour that is not
    the palette's."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG")
    pos, idat, width, height, depth, colour = 8, b"", 0, 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if interlace or (colour, depth) not in ((3, 2), (2, 8), (6, 8)):
                raise Failure("a PNG of a kind the checks do not read")
        elif kind == b"IDAT":
            idat += body
    channels = {3: 1, 2: 3, 6: 4}[colour]
    step = max(1, channels * depth // 8)  # bytes per pixel, as the filters count them
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = prev[i], prev[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    out = []
    for line in rows:
        for x in range(width):
            if colour == 3:
                out.append(str((line[x // 4] >> (6 - 2 * (x % 4))) & 3))
            else:
                rgb = tuple(line[x * channels:x * channels + 3])
                out.append(str(PALETTE.index(rgb)) if rgb in PALETTE else "x")
    return width, height, "".join(out)


class Native:
    def __init__(self, program, scratch):
        self.program, self.scratch = program, scratch

    @functools.lru_cache(maxsize=None)
    def run(self, keys, time_=TIME, date=DATE):
        """The picture and the tone log of a headless run that ends at the first poll after
        the keys."""
        shot = os.path.join(self.scratch, "native.png")
        tones = os.path.join(self.scratch, "native_tones.txt")
        subprocess.run([self.program, "--headless", "--time", time_, "--date", date,
                        "--keys-text", keys, "--screenshot", shot, "--tones", tones],
                       check=True, capture_output=True)
        with open(shot, "rb") as f:
            _, _, picture = read_png(f.read())
        with open(tones) as f:
            log_ = [line.split() for line in f if line.strip()]
        return picture, [(float(s), int(fr), int(u)) for s, fr, u in log_]


# ---- Chromium through its DevTools protocol ----

class Browser:
    def __init__(self, chromium, scratch):
        import websocket  # Debian's python3-websocket
        self.scratch = scratch
        self.profile = tempfile.mkdtemp(prefix="chromium-", dir=scratch)
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 "--mute-audio", "--remote-debugging-port=0", "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise Failure("Chromium did not start")
            time.sleep(0.05)
        with open(port_file) as f:
            port = int(f.readline())
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        self.next_id = 0
        self.call("Page.enable")
        self.call("Performance.enable")

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Failure("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def viewport(self, width, height):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def open(self, url, ready="window.backgammon !== undefined", journal=None):
        """Opens the page on a fresh session, or on the stored session journal given."""
        # Stored before the page's own script runs, so that nothing of the site writes over it.
        value = "localStorage.removeItem(%s)" % json.dumps(JOURNAL_KEY) if journal is None else \
            "localStorage.setItem(%s, %s)" % (json.dumps(JOURNAL_KEY), json.dumps(journal))
        script = self.call("Page.addScriptToEvaluateOnNewDocument",
                           source="window.openedNow = true; try { %s } catch (e) { }" % value)["identifier"]
        try:
            self.call("Page.navigate", url=url)
            self.wait("window.openedNow && document.readyState === 'complete' && " + ready,
                      "the page to load")
        finally:
            self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)

    def reload(self):
        self.js("window.beforeReload = true")
        self.call("Page.reload")
        self.wait("window.beforeReload === undefined && document.readyState === 'complete' && "
                  "window.backgammon !== undefined && backgammon.presents > 0",
                  "the page to load again")

    def wait(self, expression, what, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.js(expression):
                return
            time.sleep(0.03)
        raise Failure("timed out waiting for " + what)

    # The keys as a keyboard gives them; KeyboardEvent.key is what the page reads.
    KEYS = {
        "SPACE": (" ", "Space", 32, " "), "ENTER": ("Enter", "Enter", 13, "\r"),
        "UP": ("ArrowUp", "ArrowUp", 38, ""), "DOWN": ("ArrowDown", "ArrowDown", 40, ""),
        "LEFT": ("ArrowLeft", "ArrowLeft", 37, ""), "RIGHT": ("ArrowRight", "ArrowRight", 39, ""),
    }

    def press(self, name):
        if name in self.KEYS:
            key, code, vk, text = self.KEYS[name]
        else:
            key, code, vk, text = name, "Key" + name.upper(), ord(name.upper()), name
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code,
                    windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)

    def type_ahead(self, names):
        """Keys typed faster than the game reads them: all of them are waiting before the game
        polls again, as a native key script without WAIT gives them."""
        events = []
        for name in names:
            key, code, _, _ = self.KEYS.get(name, (name, "Key" + name.upper(), 0, name))
            events.append({"key": key, "code": code})
        self.js("""(() => { for (const e of %s)
            window.dispatchEvent(new KeyboardEvent('keydown', Object.assign(e,
                { bubbles: true, cancelable: true }))); })()""" % json.dumps(events))

    def click(self, element):
        """A person's click on the element: the page sees a real gesture."""
        x, y = self.js("(() => { const r = document.getElementById('%s').getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % element)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def canvas(self):
        """The canvas read back, one character per pixel: its palette index, or 'x'."""
        return self.js("""(() => {
            const d = document.getElementById('screen').getContext('2d')
                .getImageData(0, 0, 320, 200).data;
            const pal = ['0,0,0', '0,170,170', '170,0,170', '170,170,170'];
            let s = '';
            for (let i = 0; i < d.length; i += 4) {
                const k = pal.indexOf(d[i] + ',' + d[i + 1] + ',' + d[i + 2]);
                s += k < 0 ? 'x' : k;
            }
            return s; })()""")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def busy_ms(self):
        metrics = self.call("Performance.getMetrics")["metrics"]
        return 1000 * next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def differing(a, b, top=0, bottom=H):
    return sum(1 for i in range(top * W, bottom * W) if a[i] != b[i])


def until_picture(browser, want, what, top=0, bottom=H, timeout=20):
    """Waits until the canvas shows the native picture (rows top to bottom)."""
    deadline = time.monotonic() + timeout
    while True:
        got = browser.canvas()
        off = differing(got, want, top, bottom)
        if off == 0:
            return got
        if time.monotonic() > deadline:
            raise Failure("%s: %d pixels differ from the native picture" % (what, off))
        time.sleep(0.05)


# ---- the checks ----

def check_node(build, native_program, source, scratch):
    keys = os.path.join(source, "tests", "data", "five_games.keys")
    node_tones = os.path.join(scratch, "node_tones.txt")
    native_tones = os.path.join(scratch, "native_five_tones.txt")
    node = subprocess.run(["node", "--no-experimental-fetch",
                           os.path.join(build, "backgammon-node.js")] + FIVE_GAMES_CLOCK +
                          ["--keys", keys, "--tones", node_tones, "--text"],
                          capture_output=True, check=True)
    native = subprocess.run([native_program, "--headless"] + FIVE_GAMES_CLOCK +
                            ["--keys", keys, "--tones", native_tones, "--text"],
                            capture_output=True, check=True)
    if node.stdout != native.stdout:
        raise Failure("node: the text rows differ from the native run")
    with open(node_tones, "rb") as a, open(native_tones, "rb") as b:
        got, want = a.read(), b.read()
    if got != want or not want:
        raise Failure("node: the tone log differs from the native run")
    log("ok   node: five games, text rows and %d tones as native" % want.count(b"\n"))


def check_tones(page_tones, native_tones):
    """The tones up to the first prompt that polls: as native, started on the program's clock,
    back to back with one offset to the audio clock."""
    if not native_tones:
        raise Failure("tones: the native run played none")
    got = [(t["frequency"], t["units"]) for t in page_tones]
    want = [(f, u) for _, f, u in native_tones]
    if got != want:
        raise Failure("tones: the page scheduled %s, native %s" % (got, want))
    # A tone starts at once when nothing sounds: never after it is asked for (the page's
    # clock ticks in tenths of a millisecond). The game reads its clock a moment before the
    # page hears of the tone, a moment a busy machine can stretch, so only a generous bound
    # on that side. A tone asked while the one before still sounds follows it exactly, as
    # natively; one that a busy machine asks for only after that has ended starts a run of
    # its own.
    runs = []
    for i, (t, (start, _, _)) in enumerate(zip(page_tones, native_tones)):
        if i == 0 or t["asked"] >= page_tones[i - 1]["end"]:
            if t["start"] > t["asked"] + 1 or t["start"] < t["asked"] - 1000:
                raise Failure("tones: one starts at %.3f ms, asked at %.3f ms with nothing "
                              "sounding" % (t["start"], t["asked"]))
            runs.append([])
            page_first, native_first = t["start"], start
        page_offset = t["start"] - page_first
        native_offset = start - native_first
        if abs(page_offset - native_offset) > 0.01:
            raise Failure("tones: one starts %.3f ms after its run's first, natively %.3f ms" %
                          (page_offset, native_offset))
        if t["audioStart"] is not None:
            runs[-1].append(t["audioStart"] - t["start"] / 1000)
    audio = [a for run in runs for a in run]
    if any(run and max(run) - min(run) > 1e-6 for run in runs):
        raise Failure("tones: the audio clock's offset moves within one run")
    log("ok   tones: %d tones as native, back to back on the program's clock%s" %
        (len(got), ", on the audio clock" if audio else ""))


def check_page(browser, native, url, shots):
    # The title: its texts as natively (the dice below them keep rolling).
    browser.viewport(1024, 768)
    t0 = time.monotonic()
    browser.open("%s?time=%s&date=%s" % (url, TIME, DATE))
    browser.wait("backgammon.presents > 0", "the first frame")
    first_frame = browser.js("backgammon.firstFrame")
    title, _ = native.run("")
    until_picture(browser, title, "title", bottom=160)
    log("ok   title: rows 1 to 20 as native; first frame %.0f ms after navigation" % first_frame)
    browser.screenshot(os.path.join(shots, "title.png"))
    # Nothing on the board says which checkers are the player's: the key line does, and the
    # line still fits across.
    side = browser.js("document.getElementById('side').textContent")
    if side != "You play magenta, from 24 down to 1":
        raise Failure("the key line says %r, not which checkers are the player's" % side)
    if browser.js("(() => { const b = document.getElementById('bar');"
                  " return b.scrollWidth <= b.clientWidth; })()") is not True:
        raise Failure("the key line does not fit across 1024 pixels")

    # Crisp whole-number scaling, relaid on a resize.
    size = browser.js("(() => { const r = document.getElementById('screen')"
                      ".getBoundingClientRect(); return [r.width, r.height]; })()")
    if size != [800, 600]:
        raise Failure("scaling: the picture is %s at 1024 x 768, not 800 x 600" % size)
    browser.viewport(700, 500)
    browser.wait("document.getElementById('screen').getBoundingClientRect().height === 400",
                 "the picture to be relaid at 700 x 500")
    browser.viewport(1024, 768)
    browser.wait("document.getElementById('screen').getBoundingClientRect().height === 600",
                 "the picture to be relaid at 1024 x 768")
    log("ok   scaling: 3 and 2 device rows per picture row, 4:3, relaid on resize")

    # Fullscreen shows the picture alone, as large as whole rows allow, and back again.
    canvas_height = "document.getElementById('screen').getBoundingClientRect().height"
    browser.viewport(1066, 620)
    browser.wait(canvas_height + " === 400", "2 rows per picture row at 1066 x 620")
    browser.click("fullscreen")
    browser.wait("document.fullscreenElement && document.fullscreenElement.id === 'stage' && " +
                 canvas_height + " === 600", "3 rows per picture row in fullscreen")
    browser.js("document.exitFullscreen()")
    browser.wait("!document.fullscreenElement && " + canvas_height + " === 400",
                 "2 rows per picture row again")
    browser.viewport(1024, 768)
    log("ok   fullscreen: the picture alone, relaid to 3 rows per picture row, and back")

    # The first board and the opening roll, then the tones up to that first prompt.
    browser.press("SPACE")
    board, board_tones = native.run("SPACE")
    until_picture(browser, board, "first board")
    log("ok   first board and opening roll as native, pixel for pixel")
    browser.screenshot(os.path.join(shots, "board.png"))
    check_tones(browser.js("backgammon.tones"), board_tones)

    # Waiting at the cursor costs the page next to nothing.
    time.sleep(0.5)
    busy0, wall0 = browser.busy_ms(), time.monotonic()
    time.sleep(4)
    busy = (browser.busy_ms() - busy0) / (1000 * (time.monotonic() - wall0))
    log("info waiting at the cursor: main thread busy %.2f %% of the time" % (100 * busy))

    # The arrows move the cursor box, and a move lands as natively.
    keys = ["SPACE"]
    for step in (["LEFT"], ["RIGHT", "RIGHT"], ["SPACE", "LEFT", "LEFT", "LEFT", "LEFT", "SPACE"]):
        for k in step:
            browser.press(k)
        keys += step
        picture, _ = native.run(" ".join(keys))
        until_picture(browser, picture, "after " + " ".join(keys))
    log("ok   arrows move the cursor box; the move 4 from the point at x 200 lands as native")

    # Q at the cursor ends the game: its result lines and the prompt, as natively.
    browser.press("Q")
    keys.append("Q")
    over, _ = native.run(" ".join(keys))
    until_picture(browser, over, "game over")
    log("ok   game over: result, score and prompt as native")
    browser.screenshot(os.path.join(shots, "game_over.png"))

    # Save picture downloads the picture itself: 320 x 200, the palette's colours.
    downloads = tempfile.mkdtemp(prefix="downloads-", dir=browser.scratch)
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    shown = browser.canvas()
    browser.js("document.getElementById('save').click()")
    deadline = time.monotonic() + 20
    while not [n for n in os.listdir(downloads) if n.endswith(".png")]:
        if time.monotonic() > deadline:
            raise Failure("Save picture downloaded nothing")
        time.sleep(0.05)
    name = [n for n in os.listdir(downloads) if n.endswith(".png")][0]
    with open(os.path.join(downloads, name), "rb") as f:
        width, height, saved = read_png(f.read())
    if (width, height) != (W, H) or saved != shown:
        raise Failure("the saved picture %s is %d x %d and %s the canvas" %
                      (name, width, height, "matches" if saved == shown else "differs from"))
    log("ok   Save picture downloads %s, the 320 x 200 picture" % name)

    # Q at the prompt ends the program: the ended page, then another game from it.
    browser.press("Q")
    browser.wait("backgammon.ended && !document.getElementById('ended').hidden",
                 "the ended page")
    text = browser.js("document.getElementById('ended').innerText")
    if "The game has ended." not in text or "Play again" not in text:
        raise Failure("ended page says %r" % text)
    browser.screenshot(os.path.join(shots, "ended.png"))
    browser.js("document.getElementById('again').click()")
    browser.wait("!backgammon.ended && backgammon.runs === 2", "another game")
    until_picture(browser, title, "title of another game", bottom=160)
    log("ok   Q ends the program with the ended page; Play again shows the title again")

    # The computer's turn: it starts, thinks, moves, and the human declines to double; the
    # keys wait ahead of the game, so no empty poll changes the dice of the next roll.
    browser.open("%s?time=%s&date=%s" % (url, COMPUTER_TIME, DATE))
    browser.wait("backgammon.presents > 0", "the first frame")
    browser.type_ahead(["SPACE", "SPACE", "n"])
    picture, _ = native.run("SPACE SPACE n", time_=COMPUTER_TIME)
    until_picture(browser, picture, "after the computer's turn", timeout=60)
    log("ok   the computer's turn: its search, its moves and the next roll as native")

    # The sound switch is remembered from one visit to the next.
    browser.js("document.getElementById('sound').click()")
    browser.open(url)
    switched = browser.js("document.getElementById('sound').textContent")
    browser.js("document.getElementById('sound').click()")
    browser.open(url)
    back = browser.js("document.getElementById('sound').textContent")
    if (switched, back) != ("Sound: off", "Sound: on"):
        raise Failure("the sound switch reads %r, then %r after switching back" % (switched, back))
    log("ok   the sound switch is remembered between visits")

    # A bad clock in the address: one line, no game.
    browser.open(url + "?time=25:00:00")
    browser.wait("!document.getElementById('problem').hidden", "the problem line")
    line = browser.js("document.getElementById('problem').innerText")
    if "time= wants HH:MM:SS" not in line or browser.js("backgammon.presents") != 0:
        raise Failure("a bad time gives %r" % line)
    log("ok   a bad time= is refused with one line")
    return first_frame, busy


def check_audio_rest(browser, native, url):
    """The audio rests once the last tone has ended, and the next tone wakes it: it sounds
    whole, starting when the game asked for it, as natively."""
    browser.open("%s?time=%s&date=%s" % (url, TIME, DATE))
    browser.wait("backgammon.presents > 0", "the first frame")
    browser.press("SPACE")  # sound starts; the opening roll's tones
    keys = ["SPACE", "RIGHT", "RIGHT"]
    browser.press("RIGHT")
    browser.press("RIGHT")
    until_picture(browser, native.run(" ".join(keys))[0], "the cursor on an empty point")
    browser.wait("backgammon.audio.state === 'suspended'", "the audio to rest", timeout=10)
    before = browser.js("backgammon.tones.length")
    browser.press("SPACE")  # a point of no checker of the human's: the low tone
    keys.append("SPACE")
    picture, tones = native.run(" ".join(keys))
    until_picture(browser, picture, "the refused selection")
    browser.wait("backgammon.tones.length > %d && backgammon.tones[%d].late !== null" %
                 (before, before), "the low tone to sound")
    got = browser.js("backgammon.tones.slice(%d)" % before)
    if [(t["frequency"], t["units"]) for t in got] != [(f, u) for _, f, u in tones[before:]]:
        raise Failure("after the audio rested the page played %s, natively %s" %
                      (got, tones[before:]))
    first = got[0]
    if not first["whole"] or not 0 <= first["late"] <= LATE_AFTER_REST_MS:
        raise Failure("after the audio rested the first tone started %.1f ms after it was "
                      "asked for%s" % (first["late"], "" if first["whole"] else ", cut short"))
    if browser.js("backgammon.audio.state") != "running":
        raise Failure("the audio did not wake for the tone")
    log("ok   the audio rests after the last tone; the next starts %.1f ms after it is asked, "
        "whole" % first["late"])


def check_reload(browser, native, url):
    """A reload mid-game continues the session: the same picture without a sound, then play
    goes on; a session that quit begins anew, and a damaged one gives a new game and a line."""
    page = "%s?time=%s&date=%s" % (url, TIME, DATE)
    stored = "localStorage.getItem('%s')" % JOURNAL_KEY
    browser.open(page)
    browser.wait("backgammon.presents > 0", "the first frame")
    keys = ["SPACE", "LEFT"]
    for k in keys:
        browser.press(k)
    before = until_picture(browser, native.run(" ".join(keys))[0], "before the reload")
    browser.reload()
    until_picture(browser, before, "after the reload", timeout=10)
    if browser.js("backgammon.tones.length") != 0 or browser.js("backgammon.notice") is not None:
        raise Failure("the reload sounded the replay or gave the line %r" %
                      browser.js("backgammon.notice"))
    for k in ["RIGHT", "RIGHT", "SPACE", "LEFT", "LEFT", "LEFT", "LEFT", "SPACE"]:
        browser.press(k)
        keys.append(k)
    until_picture(browser, native.run(" ".join(keys))[0], "the move after the reload")
    log("ok   a reload mid-game shows the same picture in silence, and the move lands as native")

    # One journal for the whole session, reload or not.
    journal = browser.js(stored)
    if journal.count("JOURNAL=") != 1 or journal.count(" SPACE\n") != 3:
        raise Failure("the stored session reads %r" % journal)
    browser.press("Q")
    browser.press("Q")
    browser.wait("backgammon.ended", "the ended page")
    if not browser.js(stored).endswith("# quit\n"):
        raise Failure("the stored session does not end with the quit")
    browser.reload()
    title, _ = native.run("")
    until_picture(browser, title, "the title after a session that quit", bottom=160)
    log("ok   after the quit a reload begins a new session at the title")

    cut = journal[:-1]
    for what, damaged in (("garbage", "JOURNAL=1\nthis is no journal\n"),
                          ("cut short", cut), ("another version", "JOURNAL=99\nSPACE\n"),
                          ("not fitting the game", "JOURNAL=1\nSPACE\n"),
                          ("whose key times go back", "JOURNAL=1\n@900 SPACE\n@400 SPACE\n"),
                          ("asking for more empty polls than its time allows",
                           "JOURNAL=1\n" + "WAIT*20000\n" * 50)):
        browser.open(page, journal=damaged)
        browser.wait("backgammon.presents > 0", "the first frame")
        until_picture(browser, title, "the title after a journal " + what, bottom=160)
        line = browser.js("document.getElementById('notice').hidden ? '' : "
                          "document.getElementById('notice').innerText")
        if not line.startswith("The saved game could not be continued") or "\n" in line:
            raise Failure("a stored journal %s gives the line %r" % (what, line))
        if not browser.js(stored).startswith("# backgammon journal"):
            raise Failure("a stored journal %s is kept instead of a new one" % what)
    log("ok   a damaged stored journal gives a new game and one line, e.g. %r" % line)

    # ?journal=0 keeps no session: a reload begins anew, and what was stored stays as it was.
    browser.open(page + "&journal=0", journal=cut)
    browser.wait("backgammon.presents > 0", "the first frame")
    browser.press("SPACE")
    until_picture(browser, native.run("SPACE")[0], "the first board without a journal")
    browser.reload()
    until_picture(browser, title, "the title after a reload without a journal", bottom=160)
    if browser.js(stored) != cut or browser.js("backgammon.notice") is not None:
        raise Failure("?journal=0 still touched the stored session")
    log("ok   ?journal=0 keeps no session and leaves the stored one alone")

    # A key the game takes is the page's alone: the browser neither scrolls nor acts on it as
    # well. Its own shortcuts, reload and moving the focus stay its own.
    presses = [(" ", 0, True), ("ArrowDown", 0, True), ("End", 0, True), ("F1", 0, True),
               ("r", 2, False), ("F5", 0, False), ("Tab", 0, False)]
    prevented = browser.js("""(() => %s.map(([key, held]) => {
        const e = new KeyboardEvent('keydown', { key: key, ctrlKey: held === 2, bubbles: true,
                                                 cancelable: true });
        document.body.dispatchEvent(e);
        return e.defaultPrevented; }))()""" % json.dumps([[k, held] for k, held, _ in presses]))
    if not isinstance(prevented, list) or len(prevented) != len(presses):
        raise Failure("the key presses gave %r" % prevented)
    for (key, held, want), got in zip(presses, prevented):
        if got != want:
            raise Failure("the page %s the browser's own action for the key %r%s %r" %
                          ("left" if want else "took", key, " with Ctrl" if held else "", prevented))
    log("ok   the game's keys keep the browser's default actions away, its shortcuts do not")


FEEDER = r"""(() => {
  // Plays a key script into the page exactly as the headless host hands it out: each key
  // waits in the type-ahead before the poll that takes it, and each WAIT is a poll that
  // finds none. The keys go through the page's own key handler. At a prompt whose picture
  // stands still the page waits for the key itself and then makes the polls that the wait
  // covered: a run of WAITs there moves the page's clock on by that many polls, then the
  // key after them comes.
  const steps = %(steps)s, names = %(names)s, poll = %(poll)s;
  const feeder = window.feeder = { diverged: null, done: false, pos: 0 };
  let sent = 0, seenTaken = backgammon.keysTaken, seenEmpty = backgammon.emptyPolls;
  let owed = 0, skipped = 0;  // polls the game owes for the clock moved on, and by how much
  const realNow = performance.now.bind(performance);
  performance.now = () => realNow() + skipped;
  function send(name) {
    const k = names[name] || [name, 'Key' + name.toUpperCase()];
    window.dispatchEvent(new KeyboardEvent('keydown',
      { key: k[0], code: k[1], bubbles: true, cancelable: true }));
  }
  function emptyPolls(count) {
    for (; count > 0 && feeder.pos < steps.length; --count, ++feeder.pos)
      if (steps[feeder.pos] !== null) {
        feeder.diverged = 'no key at ' + steps[feeder.pos] + ', step ' + feeder.pos;
        return;
      }
  }
  function feed(ms) {
    if (feeder.diverged) return;
    // Since the last turn the game made the polls it owed, took keys, then at most one poll
    // found none.
    let taken = backgammon.keysTaken - seenTaken, empty = backgammon.emptyPolls - seenEmpty;
    seenTaken += taken;
    seenEmpty += empty;
    const paid = Math.min(owed, empty);
    owed -= paid;
    emptyPolls(paid);
    for (; taken > 0; --taken, ++feeder.pos)
      if (steps[feeder.pos] === null) { feeder.diverged = 'a key taken at WAIT ' + feeder.pos; return; }
    emptyPolls(empty - paid);
    if (feeder.diverged) return;
    sent = Math.max(sent, feeder.pos);
    if (ms < 0 && owed === 0 && steps[feeder.pos] === null) {
      let run = 0;
      while (steps[feeder.pos + run] === null) ++run;
      owed = run;
      skipped += run * poll + poll / 2;
      sent = feeder.pos + run;
    }
    while (sent < steps.length && steps[sent] !== null && sent - feeder.pos - owed < 16)
      send(steps[sent++]);
    feeder.done = feeder.pos >= steps.length;
  }
  const sleep = Module.page.sleep;
  Module.page.sleep = function (ms, wakeUp) {
    sleep(ms, wakeUp);
    Promise.resolve().then(() => feed(ms));
  };
  feed(0);
})()"""


def check_whole_games(browser, native, url, keys_file, shots):
    """Two whole games played in the page from a key script, to the game-over prompt, as
    natively: every picture and roll depends on the polls that find no key, so this holds only
    if the page hands out keys and empty polls exactly as the headless host does."""
    with open(keys_file) as f:
        tokens = [t for line in f for t in line.split("#")[0].split()]
    steps = []
    for t in tokens:
        if t.startswith("WAIT"):
            steps += [None] * (int(t.split("*")[1]) if "*" in t else 1)
        else:
            steps.append(t)
    names = {n: [k[0], k[1]] for n, k in Browser.KEYS.items()}
    browser.open("%s?time=%s&date=%s" % (url, GAMES_TIME, GAMES_DATE))
    browser.wait("backgammon.presents > 0", "the first frame")
    browser.js(FEEDER % {"steps": json.dumps(steps), "names": json.dumps(names),
                         "poll": PROMPT_POLL_MS})
    want, _ = native.run(" ".join(tokens), time_=GAMES_TIME, date=GAMES_DATE)
    deadline = time.monotonic() + 240
    while True:
        state = browser.js("[feeder.diverged, feeder.done, feeder.pos]")
        if state[0]:
            raise Failure("whole games: the page's polls left the script: " + state[0])
        if state[1] and differing(browser.canvas(), want) == 0:
            break
        if time.monotonic() > deadline:
            raise Failure("whole games: at step %d of %d after four minutes" % (state[2], len(steps)))
        time.sleep(0.25)
    browser.screenshot(os.path.join(shots, "whole_games.png"))
    log("ok   two whole games from %d keys and empty polls, to the game-over prompt, as native"
        % len(steps))


def check_offline(browser, native, offline_html):
    """The one-file page, opened from the disk."""
    browser.open("file://%s?time=%s&date=%s" % (offline_html, TIME, DATE))
    browser.wait("backgammon.presents > 0", "the first frame of the one-file page")
    browser.press("SPACE")
    board, _ = native.run("SPACE")
    until_picture(browser, board, "first board of the one-file page")
    log("ok   the one-file page plays from the disk")


def time_search(browser, url):
    """The slowest search's time in the page, for the README's figures."""
    browser.open(url, ready="true")
    browser.wait("window.searchTiming !== undefined", "the search timing", timeout=120)
    log("info in Chromium, " + browser.js("searchTiming.join(' ')"))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class QuietServer(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # Chromium drops connections it no longer needs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True,
                        help="the emscripten build folder, built (the native build makes it)")
    parser.add_argument("--native", required=True, help="the native backgammon program")
    parser.add_argument("--shots", help="where to keep the screenshots")
    args = parser.parse_args()

    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    missing = [name for name, found in (("emcmake", shutil.which("emcmake")),
                                        ("node", shutil.which("node")), ("chromium", chromium))
               if not found]
    try:
        import websocket  # noqa: F401
    except ImportError:
        missing.append("python3-websocket")
    if missing:
        log("skipped: the browser checks need " + ", ".join(missing))
        return 1 if os.environ.get("BACKGAMMON_BROWSER_REQUIRED") else SKIP

    built = [os.path.join(args.build, name) for name in
             ("page/index.html", "page/index.wasm", "backgammon.html", "backgammon-node.js",
              "timing/search.html")]
    if not all(os.path.exists(name) for name in built):
        log("FAIL the page is not built in %s (the native build makes it, with "
            "emscripten and node installed)" % args.build)
        return 1
    shots = args.shots or os.path.join(args.build, "screenshots")
    os.makedirs(shots, exist_ok=True)
    wasm = os.path.join(args.build, "page", "index.wasm")
    with open(wasm, "rb") as f:
        raw = f.read()
    packed = subprocess.run(["gzip", "-9", "-c", wasm], capture_output=True).stdout or \
        gzip.compress(raw, 9)
    log("info index.wasm: %d bytes, %d gzipped" % (len(raw), len(packed)))

    scratch = tempfile.mkdtemp(prefix="backgammon-browser-")
    server = QuietServer(
        ("127.0.0.1", 0),
        functools.partial(QuietHandler, directory=os.path.abspath(args.build)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = None
    try:
        native = Native(os.path.abspath(args.native), scratch)
        check_node(args.build, native.program, args.source, scratch)
        browser = Browser(chromium, scratch)
        site = "http://127.0.0.1:%d/" % server.server_address[1]
        check_page(browser, native, site + "page/index.html", shots)
        check_audio_rest(browser, native, site + "page/index.html")
        check_reload(browser, native, site + "page/index.html")
        check_whole_games(browser, native, site + "page/index.html",
                          os.path.join(args.source, "tests", "data", "browser_games.keys"), shots)
        check_offline(browser, native, os.path.abspath(os.path.join(args.build, "backgammon.html")))
        time_search(browser, site + "timing/search.html")
        log("screenshots in " + shots)
        return 0
    except (Failure, subprocess.CalledProcessError) as e:
        log("FAIL " + str(e))
        return 1
    finally:
        if browser:
            browser.close()
        server.shutdown()
        server.server_close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
