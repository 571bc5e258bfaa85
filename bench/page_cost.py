#!/usr/bin/python3
"""What the page costs while it waits: the CPU time of all of headless Chromium's processes,
read from /proc, over a stretch at the title and at the cursor, each beside a page that
does only what cannot be avoided (a static page; one that redraws four die-sized
rectangles of a 320 x 200 canvas 30 times a second), in turn, several rounds. Also the
navigation to the first picture. Prints medians.

    bench/page_cost.py --page build/web/page [--seconds 20] [--rounds 3] [--navigations 9]
    bench/page_cost.py --page build/web/page --before OLD/page --rounds 0   # navigations, in turn
"""

import argparse
import functools
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "browser"))
import browser_test  # noqa: E402

STATIC = """<!doctype html><html><body style="margin:0;background:#000">
<canvas id="screen" width="320" height="200" style="width:800px;height:600px"></canvas>
<script>window.backgammon = {presents: 1};</script></body></html>"""

# Four die-sized rectangles redrawn every second display frame, as the title's dice are.
DICE = """<!doctype html><html><body style="margin:0;background:#000">
<canvas id="screen" width="320" height="200" style="width:800px;height:600px;
 image-rendering:pixelated"></canvas>
<script>
var c = document.getElementById('screen').getContext('2d', {alpha: false});
var dice = [0, 1, 2, 3].map(function () { return c.createImageData(24, 24); });
var frame = 0;
function draw() {
  if (++frame % 2 === 0)
    dice.forEach(function (d, k) {
      var p = new Uint32Array(d.data.buffer), v = (frame * 7 + k * 13) & 255;
      for (var i = 0; i < p.length; ++i) p[i] = 0xFF000000 | (i % 24 === v % 24 ? 0xAAAAAA : 0);
      c.putImageData(d, 40 + 64 * k, 150);
    });
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
window.backgammon = {presents: 1};
</script></body></html>"""


def chromium_ticks(root):
    """utime + stime of the process and all its descendants, in clock ticks."""
    children, ticks = {}, {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(pid))
        ticks[int(pid)] = int(fields[11]) + int(fields[12])
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += ticks.get(pid, 0)
        todo += children.get(pid, [])
    return total


def cost(browser, seconds):
    """Share of one core used by Chromium over the stretch, in per cent."""
    hz = os.sysconf("SC_CLK_TCK")
    t0, w0 = chromium_ticks(browser.process.pid), time.monotonic()
    time.sleep(seconds)
    t1, w1 = chromium_ticks(browser.process.pid), time.monotonic()
    return 100.0 * (t1 - t0) / hz / (w1 - w0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder with index.html")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--navigations", type=int, default=9)
    parser.add_argument("--before", help="another build's page folder: its navigations in turn")
    args = parser.parse_args()

    scratch = browser_test.tempfile.mkdtemp(prefix="page-cost-")
    for name, text in (("static.html", STATIC), ("dice.html", DICE)):
        with open(os.path.join(scratch, name), "w") as f:
            f.write(text)
    for name in os.listdir(args.page):
        os.symlink(os.path.abspath(os.path.join(args.page, name)), os.path.join(scratch, name))
    if args.before:
        os.symlink(os.path.abspath(args.before), os.path.join(scratch, "before"))
    server = browser_test.QuietServer(
        ("127.0.0.1", 0), functools.partial(browser_test.QuietHandler, directory=scratch))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    site = "http://127.0.0.1:%d/" % server.server_address[1]
    chromium = browser_test.shutil.which("chromium") or browser_test.shutil.which(
        "chromium-browser")
    browser = browser_test.Browser(chromium, scratch)
    figures = {k: [] for k in ("static", "cursor", "dice", "title", "first picture",
                               "before: first picture")}
    try:
        browser.viewport(1024, 768)
        query = "index.html?time=10:20:07&date=12-20-2026&journal=0"
        page = site + query
        for _ in range(args.navigations):
            for key, url in (("first picture", page), ("before: first picture",
                                                        site + "before/" + query)):
                if key.startswith("before") and not args.before:
                    continue
                browser.open(url)
                browser.wait("backgammon.presents > 0", "the first frame")
                figures[key].append(browser.js("backgammon.firstFrame"))
        for _ in range(args.rounds):
            browser.open(site + "static.html")
            time.sleep(2)
            figures["static"].append(cost(browser, args.seconds))
            browser.open(page)
            browser.wait("backgammon.presents > 0", "the first frame")
            time.sleep(2)
            figures["title"].append(cost(browser, args.seconds))
            browser.press("SPACE")  # sound starts; the first board and its roll
            time.sleep(3)
            figures["cursor"].append(cost(browser, args.seconds))
            browser.open(site + "dice.html")
            time.sleep(2)
            figures["dice"].append(cost(browser, args.seconds))
            print("round: " + ", ".join("%s %.2f" % (k, v[-1]) for k, v in figures.items()
                                        if "first picture" not in k), flush=True)
    finally:
        browser.close()
        server.shutdown()
        browser_test.shutil.rmtree(scratch, ignore_errors=True)
    med = {k: statistics.median(v) for k, v in figures.items() if v}
    for key in ("first picture", "before: first picture"):
        nav = sorted(figures[key])
        if nav:
            print("%s after navigation: %.0f / %.0f / %.0f ms (min / median / max)" %
                  (key, nav[0], med[key], nav[-1]))
    if not args.rounds:
        return 0
    print("at the cursor %.2f %% of a core, the static page %.2f %%: %+.2f %%" %
          (med["cursor"], med["static"], med["cursor"] - med["static"]))
    print("at the title %.2f %%, the four redrawn dice %.2f %%: %+.2f %%" %
          (med["title"], med["dice"], med["title"] - med["dice"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
