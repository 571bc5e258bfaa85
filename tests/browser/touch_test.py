#!/usr/bin/env python3
"""The page played without a keyboard, in headless Chromium with touch emulation.

At a phone's size upright (390 x 844) and on its side (844 x 390) and a tablet's
(768 x 1024): a whole game played only by taps on the picture and the on-screen keys reaches
the game-over prompt, and its stored journal, replayed natively, ends on the same picture;
every control lies inside the screen, also in fullscreen, from 320 x 480 to 4K. Besides: the
on-screen keys type exactly the keyboard's keys (the on-screen Q only when asked twice), a
gamepad (a stubbed navigator.getGamepads) types the window's mapping and is looked at only
while connected, and the served page is installable and plays offline once opened.

Exit status 0 when every check passes, 1 when one fails, 77 when emscripten, node, Chromium
or python3-websocket is missing (skipped, or failed with BACKGAMMON_BROWSER_REQUIRED set).
"""

import argparse
import functools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (DATE, JOURNAL_KEY, SKIP, TIME, Browser, Failure,  # noqa: E402
                          Native, QuietHandler, QuietServer, log,
                          read_png, until_picture)

# The three screens a whole game is played on, as (width, height, device pixel ratio).
DEVICES = {"phone upright": (390, 844, 3), "phone on its side": (844, 390, 3),
           "tablet": (768, 1024, 2)}
# Screens whose controls must all lie inside it: the smallest phone, and a 4K monitor.
OTHER_SCREENS = {"small phone": (320, 480, 2, True), "small phone on its side": (480, 320, 2, True),
                 "4K monitor": (3840, 2160, 1, False)}

KEY_NAMES = {"ArrowUp": "UP", "ArrowDown": "DOWN", "ArrowLeft": "LEFT", "ArrowRight": "RIGHT",
             " ": "SPACE"}


class TouchBrowser(Browser):
    def device(self, width, height, ratio, touch):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=touch)
        self.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)

    def settle(self):
        """Waits two display frames: the page has laid itself out again."""
        self.call("Runtime.evaluate", awaitPromise=True, expression=
                  "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def js_await(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def touch(self, x, y):
        """A finger's tap at the page's point (x, y)."""
        self.call("Input.dispatchTouchEvent", type="touchStart",
                  touchPoints=[{"x": x, "y": y, "radiusX": 4, "radiusY": 4}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def box(self, selector):
        return self.js("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                       " return [r.left, r.top, r.right, r.bottom]; })()" % json.dumps(selector))

    def touch_element(self, selector):
        left, top, right, bottom = self.box(selector)
        self.touch((left + right) / 2, (top + bottom) / 2)

    def touch_key(self, key):
        """A tap on the on-screen key that types key (as KeyboardEvent.key names it)."""
        self.touch_element('.pad button[data-key=%s]' % json.dumps(key))

    def journal_keys(self):
        """The keys of the session's stored journal, by their script names."""
        text = self.js("localStorage.getItem(%s)" % json.dumps(JOURNAL_KEY)) or ""
        return journal_keys(text)

    def journal(self):
        return self.js("localStorage.getItem(%s)" % json.dumps(JOURNAL_KEY)) or ""


def journal_keys(text):
    keys = []
    for line in text.splitlines():
        for token in line.split("#")[0].split():
            if token.startswith(("JOURNAL=", "TIME=", "@", "WAIT")):
                continue
            keys.append(token)
    return keys


# ---- every control inside the screen ----

CONTROLS = """(() => {
  // Every control that shows, and the picture: their boxes, and whether the picture stands
  // whole on whole device pixel rows.
  const full = document.fullscreenElement;
  const shown = [...document.querySelectorAll('button, #screen')].filter(e => {
    if (full && !full.contains(e)) return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  });
  const boxes = shown.map(e => {
    const r = e.getBoundingClientRect();
    return [e.id || e.getAttribute('data-key') || e.textContent, r.left, r.top, r.right, r.bottom];
  });
  const c = document.getElementById('screen').getBoundingClientRect();
  return { boxes: boxes, width: innerWidth, height: innerHeight, fullscreen: !!full,
           rows: c.height * devicePixelRatio / 200, keys: !!document.querySelector('#stage.keys') };
})()"""


def check_controls(browser, where, want_keys):
    """Every control and the picture inside the viewport, none over another; the picture on
    whole device rows when it is at least 200 of them tall."""
    browser.settle()
    seen = browser.js(CONTROLS)
    width, height, boxes = seen["width"], seen["height"], seen["boxes"]
    if seen["keys"] != want_keys:
        raise Failure("%s: the on-screen keys %s" % (where, "hide" if want_keys else "show"))
    names = [b[0] for b in boxes]
    bar = () if seen["fullscreen"] else ("keys", "sound", "fullscreen", "save")
    for needed in ("screen",) + bar + \
            (("ArrowUp", "ArrowLeft", "ArrowRight", "ArrowDown", "Q", "Y", "N", " ") if want_keys else ()):
        if needed not in names:
            raise Failure("%s: %r does not show" % (where, needed))
    for name, left, top, right, bottom in boxes:
        if left < -0.01 or top < -0.01 or right > width + 0.01 or bottom > height + 0.01:
            raise Failure("%s: %r at %s lies outside the %d x %d screen" %
                          (where, name, [round(v, 1) for v in (left, top, right, bottom)],
                           width, height))
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if a[1] < b[3] - 0.01 and b[1] < a[3] - 0.01 and a[2] < b[4] - 0.01 and b[2] < a[4] - 0.01:
                raise Failure("%s: %r and %r overlap" % (where, a[0], b[0]))
    rows = seen["rows"]
    if rows >= 1 and abs(rows - round(rows)) > 0.01:
        raise Failure("%s: a picture row is %.3f device rows" % (where, rows))
    return round(rows, 2)


def check_layouts(browser, url, shots):
    for name, (width, height, ratio) in DEVICES.items():
        browser.device(width, height, ratio, True)
        browser.open(url)
        browser.wait("backgammon.presents > 0", "the first frame")
        rows = check_controls(browser, name, True)
        browser.screenshot(os.path.join(shots, "touch_%s.png" % name.replace(" ", "_")))
        browser.click("fullscreen")
        browser.wait("document.fullscreenElement !== null", "fullscreen at " + name)
        full_rows = check_controls(browser, name + " in fullscreen", True)
        browser.js("document.exitFullscreen()")
        browser.wait("document.fullscreenElement === null", "fullscreen to end")
        log("ok   %s, %d x %d: every control inside, a picture row %g device rows "
            "(%g in fullscreen)" % (name, width, height, rows, full_rows))
    for name, (width, height, ratio, touch) in OTHER_SCREENS.items():
        browser.device(width, height, ratio, touch)
        browser.open(url)
        browser.wait("backgammon.presents > 0", "the first frame")
        if not touch:
            check_controls(browser, name, False)
            browser.click("keys")  # asked for where there is no touch screen
        rows = check_controls(browser, name + " with the keys", True)
        if not touch:
            browser.click("keys")
            browser.js("localStorage.removeItem('backgammon-keys')")
        log("ok   %s, %d x %d: every control inside, a picture row %g device rows" %
            (name, width, height, rows))
    browser.screenshot(os.path.join(shots, "touch_4k.png"))


# ---- a whole game by touch ----

GAME_TIME, GAME_DATE = "10:20:07", "12-20-2026"  # a game of 292 keys for the scripted player

TAPPER = r"""(() => {
  // Plays the plan into the page as a person with only a touch screen would, but never
  // late: each tap or on-screen key waits for the game before the poll that takes it, so
  // the game is the one the plan was made from. The taps go through the page's own pointer
  // handler on the canvas, the keys through the on-screen keys' own click handler.
  const plan = %(plan)s;
  const feeder = window.feeder = { sent: -1, done: false };
  const canvas = document.getElementById('screen');
  let keysBefore = 0, tapsBefore = 0;
  function taken() {
    if (feeder.sent < 0) return true;
    return plan[feeder.sent][0] === 'TAP' ? backgammon.tapsTyped > tapsBefore
                                          : backgammon.keysTaken > keysBefore;
  }
  function feed() {
    if (feeder.done || !taken()) return;
    if (feeder.sent + 1 >= plan.length) {
      feeder.done = true;
      return;
    }
    const step = plan[++feeder.sent];
    keysBefore = backgammon.keysTaken;
    tapsBefore = backgammon.tapsTyped;
    if (step[0] === 'TAP') {
      const r = canvas.getBoundingClientRect();
      const at = { clientX: r.left + (step[1] + 0.5) * r.width / 320,
                   clientY: r.top + (step[2] + 0.5) * r.height / 200,
                   isPrimary: true, button: 0, pointerType: 'touch', bubbles: true,
                   cancelable: true };
      canvas.dispatchEvent(new PointerEvent('pointerdown', at));
      canvas.dispatchEvent(new PointerEvent('pointerup', at));
    } else {
      document.querySelector('.pad button[data-key="' + step[1] + '"]').click();
    }
  }
  const sleep = Module.page.sleep;
  Module.page.sleep = function (ms, wakeUp) {
    sleep(ms, wakeUp);
    Promise.resolve().then(feed);
  };
  feed();
})()"""


def read_plan(program):
    done = subprocess.run([program, GAME_TIME, GAME_DATE], check=True, capture_output=True,
                          text=True)
    plan, keys = [], 0
    for line in done.stdout.splitlines():
        words = line.split()
        if words[0] == "TAP":
            # The cursor's row at y 65 or 92; a finger lands a little off the mark.
            plan.append(["TAP", int(words[1]) + 7, int(words[2]) + (-5 if int(words[2]) < 79 else 5)])
        elif words[0] == "KEY":
            plan.append(["KEY", words[1]])
        elif words[0] == "KEYS":
            keys = int(words[1])
    return plan, keys


def replay(native, journal):
    """The journal replayed by the native program: its picture and its text rows."""
    keys = os.path.join(native.scratch, "touch.journal")
    shot = os.path.join(native.scratch, "touch.png")
    with open(keys, "w") as f:
        f.write(journal)
    done = subprocess.run([native.program, "--headless", "--keys", keys, "--screenshot", shot,
                           "--text"], check=True, capture_output=True, text=True)
    with open(shot, "rb") as f:
        _, _, picture = read_png(f.read())
    return picture, done.stdout.splitlines()


def check_whole_game(browser, native, url, plan, keys, device, shots):
    """A whole game by taps and on-screen keys only, to the game-over prompt; its journal,
    replayed natively, ends on the same picture."""
    browser.device(*DEVICES[device], True)
    browser.open(url.replace("time=%s&date=%s" % (TIME, DATE),
                             "time=%s&date=%s" % (GAME_TIME, GAME_DATE)))
    browser.wait("backgammon.presents > 0", "the first frame")
    started = time.monotonic()
    browser.js(TAPPER % {"plan": json.dumps(plan)})
    deadline = started + 300
    while not browser.js("feeder.done"):
        if time.monotonic() > deadline:
            raise Failure("%s: the whole game stopped at step %d of %d (%s)" %
                          (device, browser.js("feeder.sent"), len(plan),
                           " ".join(journal_keys(browser.journal())[-12:])))
        time.sleep(0.25)
    journal = browser.journal()
    typed = journal_keys(journal)
    want, rows = replay(native, journal)
    if not rows[23].startswith(" <Q> TO QUIT"):
        raise Failure("%s: the game by taps ends at %r, not at the game-over prompt" % (device, rows[23]))
    until_picture(browser, want, device + ": the game by taps against its journal replayed")
    counts = browser.js("[backgammon.taps, backgammon.screenKeys]")
    if counts != [sum(1 for s in plan if s[0] == "TAP"), sum(1 for s in plan if s[0] == "KEY")]:
        raise Failure("%s: the page counted %s taps and on-screen keys" % (device, counts))
    browser.screenshot(os.path.join(shots, "touch_game_%s.png" % device.replace(" ", "_")))
    log("ok   %s: a whole game by %d taps and %d on-screen keys (%d keys typed; the scripted "
        "player typed %d) to the game-over prompt, as its journal replays natively (%.0f s)"
        % ((device,) + tuple(counts) + (len(typed), keys, time.monotonic() - started)))


def picture_point(browser, x, y):
    """The page's point over the picture's pixel (x, y)."""
    left, top, right, bottom = browser.box("#screen")
    return left + (x + 0.5) * (right - left) / 320, top + (y + 0.5) * (bottom - top) / 200


def check_real_taps(browser, native, url):
    """A finger on the picture and a mouse's click on it, as the browser gives them; and
    none of the browser's own gestures on the picture."""
    browser.device(*DEVICES["phone on its side"], True)
    browser.open(url)
    browser.wait("backgammon.presents > 0", "the first frame")
    gestures = browser.js("""(() => {
      const c = getComputedStyle(document.getElementById('screen'));
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.getElementById('screen').dispatchEvent(menu);
      return [c.touchAction, c.userSelect || c.webkitUserSelect, menu.defaultPrevented]; })()""")
    if gestures != ["none", "none", True]:
        raise Failure("the picture leaves the browser its gestures: touch-action, "
                      "user-select, long-press menu prevented: %s" % gestures)
    browser.touch(*picture_point(browser, 300, 20))  # the title: a tap anywhere
    wait_keys(browser, ["SPACE"], "a tap on the title")
    browser.touch(*picture_point(browser, 205, 120))  # the lower row nearest x 200
    wait_keys(browser, ["SPACE", "RIGHT", "SPACE"], "a tap on the point at x 200")
    until_picture(browser, native.run("SPACE RIGHT SPACE")[0], "after the taps")

    browser.device(1024, 768, 1, False)
    browser.open(url)
    browser.wait("backgammon.presents > 0", "the first frame")
    # Anywhere, then the upper row nearest x 50. The second click waits for the game to take
    # the first: a click the game has not yet taken is replaced by the next one, as it should.
    want = []
    for (x, y), keys in (((10, 10), ["SPACE"]),
                         ((46, 70), ["UP", "LEFT", "LEFT", "LEFT", "LEFT", "LEFT", "SPACE"])):
        px, py = picture_point(browser, x, y)
        for kind in ("mousePressed", "mouseReleased"):
            browser.call("Input.dispatchMouseEvent", type=kind, x=px, y=py, button="left",
                         clickCount=1)
        want += keys
        wait_keys(browser, want, "clicks on the picture")
    until_picture(browser, native.run(" ".join(want))[0], "after the clicks")
    log("ok   a finger and a mouse on the picture type the keys to the place nearest; the "
        "picture takes no zoom, scrolling, selection or long-press menu")


# ---- the on-screen keys ----

def wait_keys(browser, want, what):
    deadline = time.monotonic() + 20
    while browser.journal_keys() != want:
        if time.monotonic() > deadline:
            raise Failure("%s: the journal holds %s, not %s (%s)" % (what, browser.journal_keys(), want, browser.js("[backgammon.screenKeys, backgammon.keysTaken, backgammon.taps, localStorage.getItem('backgammon-journal')]")))
        time.sleep(0.05)


def check_screen_keys(browser, native, url):
    """Each on-screen key types the key the keyboard types, into the journal as into the game;
    the on-screen Q only when tapped twice running."""
    browser.device(*DEVICES["phone upright"], True)
    taps = [" ", "ArrowLeft", "ArrowRight", "ArrowRight", "ArrowUp", "ArrowDown", "Y", "N"]
    typed = {}
    for how in ("on-screen keys", "keyboard"):
        browser.open(url)
        browser.wait("backgammon.presents > 0", "the first frame")
        for key in taps:
            if how == "keyboard":
                browser.press(KEY_NAMES.get(key, key))
            else:
                browser.touch_key(key)
            browser.wait("backgammon.keysTaken + backgammon.emptyPolls > 0", "a poll")
        want = [KEY_NAMES.get(k, k) for k in taps]
        wait_keys(browser, want, how)
        typed[how] = browser.journal_keys()
        until_picture(browser, native.run(" ".join(want))[0], "after the " + how)
    if browser.js("backgammon.screenKeys") != 0:
        raise Failure("the keyboard counted as on-screen keys")
    if typed["on-screen keys"] != typed["keyboard"]:
        raise Failure("on-screen keys type %s, the keyboard %s" % tuple(typed.values()))

    # Q: asked once, then a second tap types it; another key in between takes the question back.
    browser.open(url)
    browser.wait("backgammon.presents > 0", "the first frame")
    browser.touch_key(" ")
    wait_keys(browser, ["SPACE"], "the first board")
    browser.touch_key("Q")
    browser.wait("document.querySelector('[data-key=Q]').textContent === 'Quit?'", "Q to ask")
    browser.touch_key("ArrowLeft")
    wait_keys(browser, ["SPACE", "LEFT"], "a key after the question")
    if browser.js("document.querySelector('[data-key=Q]').textContent") != "Q":
        raise Failure("another key left the on-screen Q asking")
    browser.touch_key("Q")
    browser.settle()
    if browser.journal_keys() != ["SPACE", "LEFT"]:
        raise Failure("one tap on the on-screen Q typed it")
    browser.touch_key("Q")
    wait_keys(browser, ["SPACE", "LEFT", "Q"], "Q tapped twice")
    until_picture(browser, native.run("SPACE LEFT Q")[0], "the game abandoned by the on-screen Q")
    log("ok   on-screen keys type exactly the keyboard's keys, %s; Q only when tapped twice"
        % " ".join(typed["keyboard"]))


# ---- a gamepad ----

STUB_PAD = """(() => {
  // A pad in the standard layout, whose buttons the test presses.
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  window.stubPad = { id: 'stub', index: 0, connected: true, mapping: 'standard',
                     buttons: buttons, axes: [0, 0, 0, 0], timestamp: 0 };
  window.stubPads = [window.stubPad];
  window.padLooks = 0;
  Object.defineProperty(navigator, 'getGamepads', { configurable: true,
    value: () => { ++window.padLooks; return window.stubPads; } });
})()"""


def check_gamepad(browser, native, url):
    """The window's mapping: d-pad arrows, A the space bar, Y yes, B no, Back Q; the pads are
    looked at only while one is connected."""
    browser.device(1024, 768, 1, False)
    browser.open(url)
    browser.wait("backgammon.presents > 0", "the first frame")
    browser.js(STUB_PAD)
    browser.settle()
    if browser.js("padLooks") != 0 or browser.js("backgammon.padPolls") != 0:
        raise Failure("the page looks for gamepads before one is connected")
    browser.js("window.dispatchEvent(new Event('gamepadconnected'))")
    presses = [(0, "SPACE"), (14, "LEFT"), (15, "RIGHT"), (15, "RIGHT"), (12, "UP"), (13, "DOWN"),
               (3, "Y"), (1, "N"), (2, None), (8, "Q")]  # X types nothing
    want = []
    for button, key in presses:
        for down in (True, False):
            # Set and counted at once: the next look is the first to see it.
            looks = browser.js("stubPad.buttons[%d].pressed = %s; stubPad.buttons[%d].value = %d;"
                               " padLooks" % (button, "true" if down else "false", button,
                                              1 if down else 0))
            browser.wait("padLooks > %d" % looks, "the page to look at the pad")
        if key:
            want.append(key)
            wait_keys(browser, want, "the gamepad's button %d" % button)
    until_picture(browser, native.run(" ".join(want))[0], "the game played by the gamepad")
    if browser.js("backgammon.padKeys") != len(want):
        raise Failure("the gamepad typed %d keys, not %d" % (browser.js("backgammon.padKeys"), len(want)))

    browser.js("stubPads = [null]; window.dispatchEvent(new Event('gamepaddisconnected'))")
    browser.settle()
    browser.settle()
    looks = browser.js("padLooks")
    for _ in range(10):
        browser.settle()
    if browser.js("padLooks") != looks:
        raise Failure("the page still looks at the gamepads with none connected")
    log("ok   gamepad: %s as the window maps them; looked at only while connected" % " ".join(want))


# ---- installing, and playing offline ----

def check_app(browser, native, url, server, shots):
    """The served page is installable, and once opened it plays with its server gone."""
    browser.device(*DEVICES["phone upright"], True)
    browser.open(url)
    browser.wait("backgammon.presents > 0", "the first frame")
    manifest = browser.call("Page.getAppManifest")
    if manifest.get("errors") or not manifest.get("data"):
        raise Failure("the manifest: %s" % (manifest.get("errors") or "none found"))
    data = json.loads(manifest["data"])
    icons = {i["sizes"]: i["src"] for i in data["icons"]}
    base = url.rsplit("/", 1)[0]
    for size, src in icons.items():
        width, height, _ = read_png_size(base + "/" + src)
        if "%dx%d" % (width, height) != size:
            raise Failure("the icon %s is %d x %d, not %s" % (src, width, height, size))
    errors = browser.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
    if errors:
        raise Failure("the page cannot be installed: %s" % errors)
    browser.wait("navigator.serviceWorker.controller !== null", "the service worker", timeout=30)
    deadline = time.monotonic() + 20
    while not browser.js_await("caches.open('backgammon-page').then(c => c.keys())"
                               ".then(k => k.length >= %d)" % (len(icons) + 4)):
        if time.monotonic() > deadline:
            raise Failure("the service worker kept too few files")
        time.sleep(0.1)

    server.shutdown()
    server.server_close()
    browser.open(url)
    browser.wait("backgammon.presents > 0", "the first frame with the server gone")
    until_picture(browser, native.run("")[0], "the title offline", bottom=160)
    browser.touch_key(" ")
    until_picture(browser, native.run("SPACE")[0], "the first board offline")
    browser.screenshot(os.path.join(shots, "touch_offline.png"))
    log("ok   installable (manifest, icons %s, theme %s); plays offline once opened" %
        (" ".join(sorted(icons, key=lambda s: int(s.split("x")[0]))), data["theme_color"]))


def read_png_size(address):
    import urllib.request
    with urllib.request.urlopen(address) as reply:
        width, height, _ = read_png(reply.read())
    return width, height, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True,
                        help="the emscripten build folder, built (the native build makes it)")
    parser.add_argument("--native", required=True, help="the native backgammon program")
    parser.add_argument("--shots", help="where to keep the screenshots")
    parser.add_argument("--plan", required=True, help="the touch-plan program")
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
        log("skipped: the touch checks need " + ", ".join(missing))
        return 1 if os.environ.get("BACKGAMMON_BROWSER_REQUIRED") else SKIP

    built = [os.path.join(args.build, "page", name) for name in
             ("index.html", "index.wasm", "manifest.webmanifest", "service_worker.js",
              "backgammon-192.png", "backgammon-512.png")]
    if not all(os.path.exists(name) for name in built):
        log("FAIL the page is not built in %s (the native build makes it, with "
            "emscripten and node installed)" % args.build)
        return 1
    shots = args.shots or os.path.join(args.build, "screenshots")
    os.makedirs(shots, exist_ok=True)

    scratch = tempfile.mkdtemp(prefix="backgammon-touch-")
    server = QuietServer(("127.0.0.1", 0),
                         functools.partial(QuietHandler, directory=os.path.abspath(args.build)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = None
    try:
        native = Native(os.path.abspath(args.native), scratch)
        browser = TouchBrowser(chromium, scratch)
        url = "http://127.0.0.1:%d/page/index.html?time=%s&date=%s" % (
            server.server_address[1], TIME, DATE)
        plan, keys = read_plan(args.plan)
        for device in DEVICES:
            check_whole_game(browser, native, url, plan, keys, device, shots)
        check_real_taps(browser, native, url)
        check_layouts(browser, url, shots)
        check_screen_keys(browser, native, url)
        check_gamepad(browser, native, url)
        check_app(browser, native, url, server, shots)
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
