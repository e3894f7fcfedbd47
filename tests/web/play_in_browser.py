#!/usr/bin/env python3
"""Plays the browser build in headless Chromium, as a phone would: by touch.

Serves build-web/ from a local server, opens the page in a phone-sized viewport
(390 x 844, touch), and through Chromium's DevTools protocol:
  1. waits for the first frame and the level, and writes a screenshot of level 1;
  2. taps a car with a touch event and checks, through the page's hook (window.truckload),
     that it left the lot and that the touch was taken once, as a touch, not also as a
     click;
  3. plays level 1 to its win by touch, waits for the save to reach the browser's storage,
     reloads the page and checks that the saved game came back (the next level);
  4. reloads with the browser's storage blocked: the page shows a notice and plays on,
     and a reload with the storage back still finds the saved game.
  5. as an installed app: the manifest parses and Chromium's installability check finds
     nothing missing; the offline worker holds the page; with the server stopped and the
     network away, a fresh navigation draws the game, a car can be tapped (and vibrates,
     unless the vibration switch is off), level 1 is won, the save still reaches the
     storage and the ad layer is offline (no requests, the no-ad notice) until the network
     comes back; the screen's safe areas move the top bar; a new build's worker replaces
     the old one's cache.
  6. opens the page in a second tab: the first tab keeps the save, the second says so and
     writes nothing over it.
Checks the download's compressed size, and writes the figures (first frame, sizes) to
ARTIFACTS/web-figures.json.

Only the standard library: the WebSocket client below is the small part of RFC 6455 that
DevTools needs.
"""
import argparse
import base64
import contextlib
import functools
import gzip
import http.server
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

VIEWPORT = (390, 844)
DOWNLOAD_LIMIT = 8 * 1024 * 1024  # compressed bytes of html + js + wasm + data, worker, manifest, icons


class Failure(Exception):
    pass


# --- a WebSocket client, enough for DevTools ---------------------------------------------

class WebSocket:
    def __init__(self, url, timeout=30):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, _, port = hostport.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        req = (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(req.encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("DevTools closed the connection during the handshake")
            head += chunk
        head, _, self.buf = head.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise Failure("DevTools refused the WebSocket: " + head.decode(errors="replace"))

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise Failure("DevTools closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, text):
        data = text.encode()
        head = bytearray([0x81])
        n = len(data)
        if n < 126:
            head.append(0x80 | n)
        elif n < 1 << 16:
            head.append(0x80 | 126)
            head += struct.pack(">H", n)
        else:
            head.append(0x80 | 127)
            head += struct.pack(">Q", n)
        mask = os.urandom(4)
        head += mask
        self.sock.sendall(bytes(head) + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            if b1 & 0x80:
                mask = self._read(4)
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self._read(n)))
            else:
                payload = self._read(n)
            op = b0 & 0x0F
            if op == 0x8:
                raise Failure("DevTools closed the WebSocket")
            if op == 0x9:  # ping: answer, read on
                continue
            if op in (0x0, 0x1, 0x2):
                message += payload
                if b0 & 0x80:
                    return message.decode()

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.close()


class DevTools:
    def __init__(self, ws_url):
        self.ws = WebSocket(ws_url)
        self.next_id = 0
        self.console = []
        self.errors = []

    def _note(self, msg):
        method = msg.get("method")
        params = msg.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append(f"[{params.get('type')}] {text}")
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.errors.append(d.get("exception", {}).get("description") or d.get("text", "exception"))

    def call(self, method, timeout=30, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        self.ws.sock.settimeout(timeout)
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my_id:
                if "error" in msg:
                    raise Failure(f"{method}: {msg['error'].get('message')}")
                return msg.get("result", {})
            self._note(msg)

    def eval(self, expression, timeout=30):
        r = self.call("Runtime.evaluate", timeout=timeout, expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise Failure(f"page script failed: {expression[:80]}: {r['exceptionDetails'].get('text')}")
        return r.get("result", {}).get("value")


# --- serving and the browser ---------------------------------------------------------------

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json", ".ico": "image/x-icon"}

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()
        server.server_close()


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("no chromium found (apt-get install chromium)")


def group_cpu_seconds(pgid):
    """CPU time of the processes of a process group so far (theirs and their reaped
    children's), from /proc; 0 where /proc cannot tell."""
    total = 0
    tick = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid:  # fields after the name: state ppid pgrp ...
            total += sum(int(x) for x in fields[11:15])  # utime stime cutime cstime
    return total / tick


@contextlib.contextmanager
def browser():
    profile = tempfile.mkdtemp(prefix="truckload-chromium-")
    args = [find_chromium(), "--headless", "--enable-unsafe-swiftshader", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-dev-shm-usage", "--mute-audio", "--no-default-browser-check",
            f"--user-data-dir={profile}", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
            f"--window-size={VIEWPORT[0]},{VIEWPORT[1]}", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    log = open(os.path.join(profile, "chromium.log"), "w+b")
    proc = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if proc.poll() is not None or time.monotonic() > deadline:
                log.seek(0)
                raise Failure("chromium did not start:\n" + log.read().decode(errors="replace")[-3000:])
            time.sleep(0.05)
        port = int(open(port_file).read().split()[0])
        targets = []
        while not any(t.get("type") == "page" for t in targets):
            if time.monotonic() > deadline:
                raise Failure("chromium opened no page")
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as r:
                targets = json.load(r)
            time.sleep(0.05)
        page = next(t for t in targets if t.get("type") == "page")
        dt = DevTools(page["webSocketDebuggerUrl"])
        dt.port = port  # for more tabs (check_two_tabs)
        try:
            yield dt
        finally:
            dt.ws.close()
    finally:
        REPORT["chromiumCpuSeconds"] = round(group_cpu_seconds(proc.pid), 1)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)


# --- the game through its hook ---------------------------------------------------------------

GAME_LOG = []  # the game's own log lines, for a failure's report
SOUNDS = []    # every sound number the game played, in order (each snapshot hands out the new ones)
REPORT = {}    # what the page showed along the way


def state(dt):
    """The page's hook, flattened to what the checks read."""
    try:
        raw = dt.eval("window.truckload ? window.truckload.state() : null")
    except Failure as e:
        if "navigated" in str(e) or "context" in str(e).lower():
            return None  # asked while the page was being replaced
        raise
    if raw is None:
        return None
    snap = raw.get("snapshot") or {}
    GAME_LOG.extend(f"[{l.get('level')}] {l.get('text')}" for l in snap.get("log", []))
    SOUNDS.extend(snap.get("sounds", []))
    truck = snap.get("mainTruck") or {}
    panels = snap.get("panels") or []
    return {
        "frames": raw.get("frames", 0), "touches": raw.get("touches", 0), "clicks": raw.get("clicks", 0),
        "drawable": raw.get("drawable"), "firstFrameMs": raw.get("firstFrameMs", -1),
        "levelIndex": snap.get("LevelPlayed", -1), "levelBuilt": snap.get("level") is not None,
        "levelComplete": "LevelComplete" in panels, "levelFailed": "LevelFailed" in panels,
        "truckColor": truck.get("color"), "cars": raw.get("carsInLot", []), "prefs": snap.get("prefs", {}),
        "scene": snap.get("scene"), "panels": panels, "buttons": raw.get("buttons", []),
        "online": raw.get("online"), "haptics": raw.get("haptics", 0), "safeArea": raw.get("safeArea"),
        "canvasBox": raw.get("canvasBox"),
        "ads": snap.get("ads") or {},
    }


def wait_for(dt, what, predicate, timeout):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = state(dt)
        if last is not None and predicate(last):
            return last
        time.sleep(0.1)
    raise Failure(f"timed out after {timeout} s waiting for {what}; last state: {json.dumps(last)[:1500]}")


def open_page(dt, url):
    dt.call("Page.enable")
    dt.call("Runtime.enable")
    dt.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1], deviceScaleFactor=1,
            mobile=True)
    dt.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    dt.call("Page.navigate", url=url)
    return reach_level(dt)


def reach_level(dt, timeout=60):
    """From the first scene to a built level, by touch: a first start asks for consent."""
    deadline = time.monotonic() + timeout
    answered = False
    while True:
        s = wait_for(dt, "the first frame", lambda s: s.get("frames", 0) > 0 and s.get("firstFrameMs", -1) >= 0,
                     max(1, deadline - time.monotonic()))
        if s["levelBuilt"] and s["scene"] == 1:
            return s
        accept = next((b for b in s["buttons"] if b["name"] == "AcceptBtn"), None)
        if accept and not answered and "GDPR_Popup" in s["panels"]:
            REPORT["audioBeforeFirstTouch"] = audio_state(dt)
            touch(dt, accept["x"], accept["y"])
            answered = True
        if time.monotonic() > deadline:
            raise Failure("the level was not reached; state: " + json.dumps(s)[:1500])
        time.sleep(0.1)


def reload_page(dt):
    # The old page's hook answers until the new document replaces it: mark the old one.
    dt.eval("window.truckloadOldPage = true")
    dt.call("Page.reload", ignoreCache=False)
    deadline = time.monotonic() + 60
    while True:
        try:
            if not dt.eval("window.truckloadOldPage === true"):
                break
        except Failure:
            pass  # asked while the page was being replaced
        if time.monotonic() > deadline:
            raise Failure("the page did not reload")
        time.sleep(0.05)
    return reach_level(dt)


def audio_state(dt):
    return dt.eval("(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'")


def check_screen_follows(dt):
    """Rotation and a denser screen: the game's canvas follows, and a swipe scrolls and
    zooms nothing."""
    try:
        # (Chromium's emulation sends no event for a change of density alone: each step
        # changes the size too, as a rotation does.)
        for (w, h, dpr, orientation) in ((844, 390, 1, "landscapePrimary"), (390, 844, 3, "portraitPrimary"),
                                         (844, 390, 3, "landscapePrimary")):
            dt.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=dpr, mobile=True,
                    screenOrientation={"type": orientation, "angle": 90 if w > h else 0})
            want = [w * dpr, h * dpr]
            wait_for(dt, f"the canvas at {want[0]}x{want[1]}", lambda s: s["drawable"] == want, 10)
        dt.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": 200, "y": 700, "id": 1}])
        for i in range(1, 10):
            dt.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": 200, "y": 700 - i * 50, "id": 1}])
        dt.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        # A double tap and a long press on the bar beside the canvas: no zoom, nothing selected.
        for hold in (0, 0, 0.8):
            dt.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": 3, "y": 200, "id": 1}])
            time.sleep(hold)
            dt.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        view = dt.eval("[window.scrollX, window.scrollY, window.visualViewport ? visualViewport.scale : 1,"
                       " String(window.getSelection())]")
        if view != [0, 0, 1, ""]:
            raise Failure(f"a swipe or tap moved, zoomed or selected: scroll {view[:2]}, scale {view[2]}, "
                          f"selection {view[3]!r}")
    finally:
        dt.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1], deviceScaleFactor=1,
                mobile=True, screenOrientation={"type": "portraitPrimary", "angle": 0})
    wait_for(dt, "the canvas back at the phone's size", lambda s: s["drawable"] == list(VIEWPORT), 10)


def touch(dt, x, y):
    """One finger down and up at canvas drawable pixel (x, y)."""
    css = dt.eval(f"""(() => {{
        const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();
        return [r.left + {x} * r.width / c.width, r.top + {y} * r.height / c.height]; }})()""")
    point = {"x": css[0], "y": css[1], "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
    dt.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
    dt.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def car_names(s):
    return {c["name"] for c in s.get("cars", [])}


def tap_until_one_leaves(dt, s, wait=2.0, required=True):
    """Taps cars of the loading truck's colour first, front rows first, until one leaves the
    lot. Returns (the car's name, the state before, the state after); None when no car left
    and none was required to (a truck change ignores taps for a moment)."""
    cars = sorted(s["cars"], key=lambda c: (c["color"] != s["truckColor"], c["y"], c["x"]))
    for car in cars:
        if car["moved"]:
            continue
        before = state(dt)
        touch(dt, car["x"], car["y"])
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            now = state(dt)
            if car["name"] not in car_names(now):
                return car["name"], before, now
            time.sleep(0.05)
    if not required:
        return None
    raise Failure("no car left the lot after a tap on each; state: " + json.dumps(state(dt))[:1500])


def screenshot(dt, path):
    data = dt.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)["data"]
    with open(path, "wb") as f:
        f.write(base64.b64decode(data))


def wait_saved(dt, timeout=15, allow_failures=False):
    deadline = time.monotonic() + timeout
    syncs = dt.eval("window.truckload.storage.syncs")
    while time.monotonic() < deadline:
        st = dt.eval("[window.truckload.saved(), window.truckload.storage.syncs, window.truckload.storage.failures]")
        if st[0] and st[1] > 0 and (not allow_failures or st[1] > syncs):
            if st[2] and not allow_failures:
                raise Failure(f"the browser refused {st[2]} copies of the save")
            return
        time.sleep(0.05)
    raise Failure("the save never reached the browser's storage")


def download_size(directory):
    sizes = {}
    # The page, and what makes it an installed app (the worker fetches those too).
    for name in ("truckload.html", "truckload.js", "truckload.wasm", "truckload.data", "sw.js",
                 "truckload.webmanifest", "icon-192.png", "icon-512.png", "favicon.ico"):
        raw = open(os.path.join(directory, name), "rb").read()
        sizes[name] = {"bytes": len(raw), "gzip": len(gzip.compress(raw, 9))}
    return sizes


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dir", required=True, help="the built page's folder (build-web)")
    ap.add_argument("--artifacts", required=True, help="where the screenshots and figures go")
    ap.add_argument("--measure", type=int, default=0, metavar="N",
                    help="only load the page N times, uncached, and report the first frame's times")
    args = ap.parse_args()
    if args.measure:
        return measure(args)
    os.makedirs(args.artifacts, exist_ok=True)
    figures = {"viewport": list(VIEWPORT)}
    t0 = time.monotonic()

    sizes = download_size(args.dir)
    figures["download"] = sizes
    total = sum(v["gzip"] for v in sizes.values())
    figures["downloadGzipTotal"] = total
    parts = ", ".join("%s %.2f" % (k, v["gzip"] / 1e6) for k, v in sizes.items())
    print(f"web test: download {total / 1e6:.2f} MB compressed ({parts})")
    if total >= DOWNLOAD_LIMIT:
        raise Failure(f"the download is {total} bytes compressed, over the limit of {DOWNLOAD_LIMIT}")

    # The page is served from a copy, so a new build can be published over it (step 5).
    site = tempfile.mkdtemp(prefix="truckload-site-")
    server = Server(site)
    with contextlib.ExitStack() as stack:
        stack.callback(shutil.rmtree, site, ignore_errors=True)
        stack.callback(server.stop)
        copy_site(args.dir, site)
        base = server.start()
        dt = stack.enter_context(browser())
        url = base + "/truckload.html"
        try:
            s = open_page(dt, url)
            figures["firstFrameMs"] = s["firstFrameMs"]
            print(f"web test: first frame {s['firstFrameMs']:.0f} ms after navigation; drawable {s['drawable']}")
            check_installable(dt)
            print("web test: the manifest parses, Chromium finds the page installable, the worker holds the page")
            if s["levelIndex"] != 0:
                raise Failure(f"a fresh browser should start at level index 0, got {s['levelIndex']}")
            s = wait_for(dt, "a truck at the loading stop", lambda s: s["truckColor"] is not None, 30)
            shot = os.path.join(args.artifacts, f"level1-{VIEWPORT[0]}x{VIEWPORT[1]}.png")
            screenshot(dt, shot)
            print(f"web test: screenshot {shot}")

            # One tap: the car leaves the lot, taken once, as a touch.
            name, before, after = tap_until_one_leaves(dt, s)
            print(f"web test: tapped {name}; it left the lot")
            if after["clicks"] != 0:
                raise Failure(f"touches also arrived as {after['clicks']} mouse click(s)")
            if after["touches"] < 1:
                raise Failure("the tap did not arrive as a touch")
            # Sound plays once the first touch (the consent answer was one) has come. Headless
            # Chromium lets audio start without a gesture, so what came before it is only noted.
            if audio_state(dt) != "running":
                raise Failure(f"no sound after the first touches: the audio is {audio_state(dt)}")
            print(f"web test: sound plays after the first touch (before it: {REPORT.get('audioBeforeFirstTouch')})")
            check_screen_follows(dt)
            print("web test: the canvas follows rotation and a denser screen; a swipe or tap scrolls, zooms and "
                  "selects nothing")

            # The installed app with the server gone and the network away: a fresh start.
            s = start_offline(dt, server, url)
            figures["firstFrameOfflineMs"] = s["firstFrameMs"]
            print(f"web test: offline, with the server stopped, the game starts: first frame {s['firstFrameMs']:.0f} ms")
            screenshot(dt, os.path.join(args.artifacts, f"installed-offline-{VIEWPORT[0]}x{VIEWPORT[1]}.png"))
            check_safe_area(dt, os.path.join(args.artifacts, f"safe-area-{VIEWPORT[0]}x{VIEWPORT[1]}.png"))
            print("web test: the screen's safe areas move the top bar and the ability buttons inside")
            s = check_haptics(dt)
            print("web test: offline, a car is tapped and vibrates; the vibration switch stops it; the switch is saved")
            ad_requests = s["ads"].get("requests")

            # Play the level out by touch, offline; the win stores the next level.
            s = play_level_out(dt, s)
            wait_for(dt, "the next level's index stored", lambda s: s["prefs"].get("TotalLevelPlayer") == 1, 10)
            wait_saved(dt)
            saved_prefs = state(dt)["prefs"]
            print("web test: level 1 won offline; the save reached the browser's storage")
            check_ads_offline(dt, ad_requests)
            print("web test: offline the ad layer sent no request; a rewarded offer shows the no-ad notice")
            come_back_online(dt, server, ad_requests)
            print("web test: back online, the game's reachability follows and the ad layer asks again")

            s = reload_page(dt)
            check_controlled(dt)
            print("web test: the second load came from the offline worker")
            if s["levelIndex"] != 1:
                raise Failure(f"after a reload the game should play level index 1, got {s['levelIndex']}")
            # (A key still unset at the save, such as the one the win panel writes a moment
            # later, has nothing to lose.)
            lost = {k: v for k, v in saved_prefs.items()
                    if v is not None and s["prefs"].get(k) != v and k != "TotalLevelPlayerText"}
            if lost:
                raise Failure(f"the reload lost saved values: {lost} (now {s['prefs']})")
            print("web test: after a reload the saved game came back (level 2)")
            figures["firstFrameAfterReloadMs"] = s["firstFrameMs"]

            # Storage full while playing: a notice, the game plays on, the next write heals it.
            check_storage_full(dt)
            print("web test: a save refused by a full storage is a notice; the next write that fits clears it")

            # Storage blocked: a notice, and the game plays on.
            s = reload_with_blocked_storage(dt)
            notice = notice_text(dt)
            if "cannot be opened" not in notice:
                raise Failure(f"no notice while the storage is blocked (notice: {notice!r})")
            s = wait_for(dt, "a truck at the loading stop", lambda s: s["truckColor"] is not None, 30)
            tap_until_one_leaves(dt, s)
            print("web test: with the storage blocked the page shows a notice and plays on")
            s = reload_page(dt)
            if s["levelIndex"] != 1:
                raise Failure(f"the save did not survive a page with blocked storage: level index {s['levelIndex']}")
            print("web test: the save survived the page with blocked storage")

            check_two_tabs(dt, url)
            print("web test: a second tab says the first keeps the save, and writes nothing over it")
            check_new_build(dt, site)
            print("web test: a new build's worker replaced the old cache, and the next load is the new build")
            if dt.errors:
                raise Failure("the page threw: " + "; ".join(dt.errors))
        except Failure:
            with contextlib.suppress(Exception):
                screenshot(dt, os.path.join(args.artifacts, "failure.png"))
            print("page console:\n  " + "\n  ".join(dt.console[-40:] + dt.errors + GAME_LOG[-40:]), file=sys.stderr)
            raise

    figures["testSeconds"] = round(time.monotonic() - t0, 1)
    figures.update(REPORT)
    print(f"web test: Chromium used {REPORT.get('chromiumCpuSeconds')} s of CPU")
    with open(os.path.join(args.artifacts, "web-figures.json"), "w") as f:
        json.dump(figures, f, indent=2)
    print(f"web test: passed in {figures['testSeconds']} s; figures in {args.artifacts}/web-figures.json")
    print("web: 1 passed, 0 failed")


def press(dt, name, timeout=10):
    """Touches the button NAME once it can be pressed."""
    s = wait_for(dt, f"the button {name}", lambda s: any(b["name"] == name for b in s["buttons"]), timeout)
    button = next(b for b in s["buttons"] if b["name"] == name)
    touch(dt, button["x"], button["y"])


def notice_text(dt):
    return dt.eval("(() => { const n = document.getElementById('notice');"
                   " return n && !n.hidden ? n.textContent.trim() : ''; })()")


def check_storage_full(dt):
    # A full storage aborts the copy's transaction, as a quota error does.
    dt.eval("""(() => { const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          const request = put.apply(this, args);
          if (window.truckloadStorageFull) this.transaction.abort();
          return request; }; })()""")
    failures = dt.eval("window.truckload.storage.failures")
    sound = state(dt)["prefs"].get("sound_on")
    press(dt, "SettingsBtn")
    dt.eval("window.truckloadStorageFull = true")
    press(dt, "SoundBtn")
    wait_for(dt, "the sound switch stored", lambda s: s["prefs"].get("sound_on") != sound, 10)
    deadline = time.monotonic() + 15
    while dt.eval("window.truckload.storage.failures") == failures:
        if time.monotonic() > deadline:
            raise Failure("a copy into a full storage was not reported as failed")
        time.sleep(0.05)
    if "could not be saved" not in notice_text(dt):
        raise Failure(f"no notice for a save the storage refused (notice: {notice_text(dt)!r})")
    dt.eval("window.truckloadStorageFull = false")
    press(dt, "SoundBtn")
    wait_for(dt, "the sound switch back", lambda s: s["prefs"].get("sound_on") == sound, 10)
    wait_saved(dt, allow_failures=True)
    if notice_text(dt):
        raise Failure(f"the notice stayed after a save that went through: {notice_text(dt)!r}")
    press(dt, "SettingCloseBtn")


# --- two tabs on one page ------------------------------------------------------------------

def check_two_tabs(dt, url):
    """A second tab of the page, opened while the first plays: the first keeps the save. The
    second says so, copies nothing to the browser's storage when its sound switch is pressed,
    and once it is closed the first tab's save is found as it was."""
    first = state(dt)
    # In a window of its own, phone-sized: a tab behind another gets few frames, and a
    # touch outside its window is lost.
    target_id = dt.call("Target.createTarget", url="about:blank", width=VIEWPORT[0], height=VIEWPORT[1],
                        newWindow=True)["targetId"]
    with urllib.request.urlopen(f"http://127.0.0.1:{dt.port}/json/list", timeout=10) as r:
        target = next(t for t in json.load(r) if t["id"] == target_id)
    second = DevTools(target["webSocketDebuggerUrl"])
    try:
        s = open_page(second, url)
        if s["levelIndex"] != first["levelIndex"]:
            raise Failure(f"the second tab should open the saved level index {first['levelIndex']}, got {s['levelIndex']}")
        if not second.eval("window.truckload.storage.follower"):
            raise Failure("the second tab took the save while the first tab was open")
        if "another tab" not in notice_text(second):
            raise Failure(f"the second tab does not say the first keeps the save (notice: {notice_text(second)!r})")
        if notice_text(dt):
            raise Failure(f"the first tab shows a notice: {notice_text(dt)!r}")
        sound = s["prefs"].get("sound_on")
        # The first touch in a new window only brings it into focus: touch until it opens.
        for _ in range(3):
            press(second, "SettingsBtn")
            with contextlib.suppress(Failure):
                wait_for(second, "the settings", lambda s: "SettingPanel" in s["panels"], 2)
                break
        press(second, "SoundBtn")
        wait_for(second, "the second tab's sound switch", lambda s: s["prefs"].get("sound_on") != sound, 10)
        time.sleep(0.5)  # a copy would have started by now
        if second.eval("window.truckload.storage.syncs") != 0:
            raise Failure("the second tab copied its save over the first tab's")
    finally:
        second.ws.close()
        with contextlib.suppress(Exception):
            dt.call("Target.closeTarget", targetId=target_id)
    dt.call("Page.bringToFront")
    s = reload_page(dt)
    if s["levelIndex"] != first["levelIndex"] or s["prefs"].get("sound_on") != first["prefs"].get("sound_on"):
        raise Failure(f"the first tab's save changed behind it: level index {s['levelIndex']}, "
                      f"sound {s['prefs'].get('sound_on')} (was {first['levelIndex']}, {first['prefs'].get('sound_on')})")
    if dt.eval("window.truckload.storage.follower"):
        raise Failure("the first tab, reloaded alone, did not keep the save")


def measure(args):
    """The time from navigation to the first frame, N loads without the browser's cache."""
    times = []
    with serve(args.dir) as base, browser() as dt:
        dt.call("Network.enable")
        dt.call("Network.setCacheDisabled", cacheDisabled=True)
        # Nor the offline worker's copy: every load comes over the network.
        dt.call("Network.setBypassServiceWorker", bypass=True)
        for _ in range(args.measure):
            dt.call("Page.navigate", url="about:blank")
            time.sleep(0.2)
            dt.call("Page.enable")
            dt.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1], deviceScaleFactor=1,
                    mobile=True)
            dt.call("Page.navigate", url=base + "/truckload.html")
            s = wait_for(dt, "the first frame", lambda s: s.get("frames", 0) > 0 and s.get("firstFrameMs", -1) >= 0, 60)
            times.append(s["firstFrameMs"])
    times.sort()
    median = times[len(times) // 2] if len(times) % 2 else (times[len(times) // 2 - 1] + times[len(times) // 2]) / 2
    print(f"web figures: first frame after navigation, {len(times)} uncached loads: median {median:.0f} ms, "
          f"min {times[0]:.0f} ms, max {times[-1]:.0f} ms")
    os.makedirs(args.artifacts, exist_ok=True)
    with open(os.path.join(args.artifacts, "first-frame.json"), "w") as f:
        json.dump({"firstFrameMs": times, "medianMs": median}, f, indent=2)


def reload_with_blocked_storage(dt):
    r = dt.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "Object.defineProperty(window, 'indexedDB', {configurable: true, get() {"
        " throw new DOMException('The user denied permission to access the database.', 'SecurityError'); }});"))
    try:
        return reload_page(dt)
    finally:
        dt.call("Page.removeScriptToEvaluateOnNewDocument", identifier=r["identifier"])


# --- the installed app: manifest, offline worker, the network away ------------------------

WEB_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "web")
NETWORK = {"latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
# Every vibration the page hands the browser, written down (headless Chromium has no motor).
VIBRATION_RECORDER = """(() => { const calls = [];
    Object.defineProperty(window, 'truckloadVibrations', {value: calls});
    Navigator.prototype.vibrate = function (pattern) { calls.push(pattern); return true; }; })();"""
VIBRATIONS = "(window.truckloadVibrations || []).length"


class Server:
    """The page's server on one port, stopped and started again: the origin, and with it the
    offline copy and the saved game, stays the same."""

    def __init__(self, directory):
        self.directory = directory
        self.port = 0
        self.httpd = None

    def start(self):
        handler = functools.partial(QuietHandler, directory=self.directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.port}"

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


def copy_site(src, dst):
    """The built page's files (the folder's top level: the build tree below is not served)."""
    for name in os.listdir(src):
        if os.path.isfile(os.path.join(src, name)):
            shutil.copy2(os.path.join(src, name), os.path.join(dst, name))


def caches_of(dt):
    return dt.eval("""(async () => { const out = {};
        for (const name of await caches.keys()) {
          const c = await caches.open(name);
          out[name] = (await c.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort(); }
        return out; })()""")


def worker_version(site):
    m = re.search(r"const VERSION = '([0-9a-f]+)'", open(os.path.join(site, "sw.js")).read())
    if not m:
        raise Failure("sw.js carries no version")
    return m.group(1)


def check_installable(dt):
    """The manifest as Chromium reads it, its own installability check, the favicon, and
    the offline worker holding every file of this build."""
    dt.eval("""Promise.race([navigator.serviceWorker.ready.then((r) => !!r.active),
        new Promise((_, no) => setTimeout(() => no(new Error('no offline worker became active')), 20000))])""",
            timeout=30)
    m = dt.call("Page.getAppManifest")
    if m.get("errors") or not m.get("url", "").endswith("/truckload.webmanifest"):
        raise Failure(f"the manifest {m.get('url')!r} does not parse: {m.get('errors')}")
    manifest = json.loads(m.get("data") or "{}")
    sizes = {i.get("sizes") for i in manifest.get("icons", []) if i.get("type") == "image/png"}
    want = {"name": manifest.get("name") == "Truckload", "short_name": bool(manifest.get("short_name")),
            "display": manifest.get("display") in ("standalone", "fullscreen"),
            "orientation": str(manifest.get("orientation", "")).startswith("portrait"),
            "colours": bool(manifest.get("theme_color")) and bool(manifest.get("background_color")),
            "icons": {"192x192", "512x512"} <= sizes}
    if not all(want.values()):
        raise Failure(f"the manifest lacks {[k for k, v in want.items() if not v]}: {manifest}")
    errors = dt.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
    if errors:
        raise Failure(f"Chromium finds the page not installable: {errors}")
    icon = dt.eval("""fetch('favicon.ico').then(async (r) => [r.status,
        Array.from(new Uint8Array(await r.arrayBuffer()).slice(0, 4))])""")
    if icon != [200, [0, 0, 1, 0]]:
        raise Failure(f"favicon.ico is not an icon: {icon}")
    held = caches_of(dt)
    files = ["favicon.ico", "icon-192.png", "icon-512.png", "truckload.data", "truckload.html", "truckload.js",
             "truckload.wasm", "truckload.webmanifest"]
    if list(held.values()) != [files]:
        raise Failure(f"the offline worker's cache holds {held}, not every file of the build")
    REPORT["offlineCache"] = list(held)[0]


def start_offline(dt, server, url):
    """Stops the server, takes the network away and opens the page anew."""
    server.stop()
    with contextlib.suppress(OSError):
        urllib.request.urlopen(url, timeout=2)
        raise Failure("the server still answers")
    dt.call("Network.enable")
    dt.call("Network.emulateNetworkConditions", offline=True, **NETWORK)
    dt.call("Page.addScriptToEvaluateOnNewDocument", source=VIBRATION_RECORDER)
    dt.call("Page.navigate", url="about:blank")
    deadline = time.monotonic() + 10
    while dt.eval("location.href") != "about:blank":
        if time.monotonic() > deadline:
            raise Failure("the page did not leave")
        time.sleep(0.05)
    dt.call("Page.navigate", url=url)
    s = reach_level(dt)
    if s["online"] is not False:
        raise Failure(f"the browser is offline but the game's reachability says online ({s['online']})")
    return s


def check_safe_area(dt, shot=None):
    """A notch of 47 CSS pixels and a home bar of 34: the game's canvas, top bar and ability
    buttons with it, moves inside what is left, and a tap still finds its car."""
    before = wait_for(dt, "the settings button", lambda s: any(b["name"] == "SettingsBtn" for b in s["buttons"]), 10)
    y0 = next(b["y"] for b in before["buttons"] if b["name"] == "SettingsBtn")
    dt.call("Emulation.setSafeAreaInsetsOverride", insets={"top": 47, "bottom": 34, "left": 0, "right": 0})
    try:
        s = wait_for(dt, "the safe areas in the game's layout", lambda s: s["safeArea"] == [0, 47, 0, 34], 10)
        s = wait_for(dt, "the canvas inside them", lambda s: s["canvasBox"][1] > 46, 10)
        top, bottom = s["canvasBox"][1], s["canvasBox"][3]
        if abs(top - 47) > 1 or abs(bottom - (VIEWPORT[1] - 34)) > 1:
            raise Failure(f"the canvas spans y {top} to {bottom}, not the safe area 47 to {VIEWPORT[1] - 34}")
        y1 = next((b["y"] for b in s["buttons"] if b["name"] == "SettingsBtn"), None)
        # The button is 150 canvas pixels tall: its top edge must be below the notch.
        scale = (bottom - top) / 2400
        if y1 is None or y1 - 75 * scale < 47 or y1 <= y0:
            raise Failure(f"the settings button moved from y {y0} to {y1}: under the notch")
        if shot:
            screenshot(dt, shot)
        tap_one(dt)
    finally:
        dt.call("Emulation.setSafeAreaInsetsOverride", insets={})
    wait_for(dt, "the safe areas gone", lambda s: s["safeArea"] == [0, 0, 0, 0], 10)


def tap_one(dt, timeout=30):
    """Taps until a car leaves the lot. Level 1's tutorial lets only the car it points at be
    tapped, and that car may have no way out while the one before it is still driving off:
    the taps go on until the way is free."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        s = wait_for(dt, "a truck at the loading stop", lambda s: s["truckColor"] is not None, 30)
        if tap_until_one_leaves(dt, s, wait=1.0, required=False):
            return
        time.sleep(0.2)
    raise Failure("no car left the lot; state: " + json.dumps(state(dt))[:1500])


def check_haptics(dt):
    """A car's drive ends with a medium vibration; with the switch off, none. The switch is
    saved while offline."""
    s = wait_for(dt, "a truck at the loading stop", lambda s: s["truckColor"] is not None, 30)
    felt, sent = s["haptics"], dt.eval(VIBRATIONS)
    tap_one(dt)
    wait_for(dt, "a vibration", lambda s: s["haptics"] > felt, 10)
    deadline = time.monotonic() + 5
    while dt.eval(VIBRATIONS) <= sent:
        if time.monotonic() > deadline:
            raise Failure("the game asked for a vibration but the page did not vibrate")
        time.sleep(0.05)
    # (A truck reaching its stop vibrates 40 ms; a car ending its drive, 15.)
    deadline = time.monotonic() + 5
    while 15 not in dt.eval(f"window.truckloadVibrations.slice({sent})"):
        if time.monotonic() > deadline:
            raise Failure(f"a car's drive should vibrate 15 ms: {dt.eval('window.truckloadVibrations')}")
        time.sleep(0.05)
    press(dt, "SettingsBtn")
    press(dt, "VibrateBtn")
    wait_for(dt, "the vibration switch off", lambda s: s["prefs"].get("vibration_on") == "off", 10)
    wait_saved(dt)
    press(dt, "SettingCloseBtn")
    s = wait_for(dt, "the game running", lambda s: "SettingPanel" not in s["panels"] and s["truckColor"], 10)
    felt, sent, arrived = s["haptics"], dt.eval(VIBRATIONS), SOUNDS.count(1)
    tap_one(dt)
    s = wait_for(dt, "the car at its place", lambda s: SOUNDS.count(1) > arrived, 10)
    if s["haptics"] != felt or dt.eval(VIBRATIONS) != sent:
        raise Failure("the page vibrated with the vibration switch off")
    return s


def play_level_out(dt, s):
    """Taps until the level is won."""
    deadline = time.monotonic() + 120
    while not s.get("levelComplete"):
        if s.get("levelFailed"):
            raise Failure("level 1 was lost by the test's taps")
        if time.monotonic() > deadline:
            raise Failure("level 1 was not won in time; state: " + json.dumps(s)[:1500])
        if s["truckColor"] is not None and s["cars"]:
            tap_until_one_leaves(dt, s, wait=1.0, required=False)
        time.sleep(0.2)
        s = state(dt)
    return s


def check_ads_offline(dt, requests):
    s = state(dt)
    # A game opened offline sends nothing at all, not even its start-up loads.
    if requests or s["ads"].get("requests") or s["ads"].get("rewardedLoaded"):
        raise Failure(f"offline the ad layer went on: {s['ads']} (it had made {requests} requests by the first tap)")
    press(dt, "RewardedNextBtn")
    wait_for(dt, "the no-ad notice", lambda s: "NoRewardedAdPopUp" in s["panels"], 5)


def come_back_online(dt, server, requests):
    server.start()
    dt.call("Network.emulateNetworkConditions", offline=False, **NETWORK)
    wait_for(dt, "the game's reachability online", lambda s: s["online"] is True, 10)
    wait_for(dt, "the ad layer asking again", lambda s: (s["ads"].get("requests") or 0) > requests, 15)


def check_controlled(dt):
    got = dt.eval("""(() => { const e = performance.getEntriesByName(new URL('truckload.wasm', location.href).href)[0];
        return [!!navigator.serviceWorker.controller, e ? e.workerStart : -1]; })()""")
    if not got[0]:
        raise Failure("the second load is not controlled by the offline worker")
    if got[1] <= 0:
        raise Failure("the module did not come through the offline worker")


def check_new_build(dt, site):
    """Publishes a changed script as a new build: its worker fills a new cache, deletes the
    old one, and the next load runs the new script."""
    old = list(caches_of(dt))
    marker = "// the next build"
    with open(os.path.join(site, "truckload.js"), "a") as f:
        f.write("\n" + marker + "\n")
    r = subprocess.run([sys.executable, os.path.join(WEB_SOURCES, "publish.py"), "--web", WEB_SOURCES, "--out", site,
                        "--worker"], capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure("publishing the new build failed: " + r.stderr)
    want = ["truckload-" + worker_version(site)]
    if want == old:
        raise Failure(f"the new build kept the old version {old}")
    dt.eval("navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)")
    deadline = time.monotonic() + 20
    while list(caches_of(dt)) != want:
        if time.monotonic() > deadline:
            raise Failure(f"the caches are {list(caches_of(dt))}, not only the new build's {want} (old: {old})")
        time.sleep(0.1)
    reload_page(dt)
    if not dt.eval(f"fetch('truckload.js').then((r) => r.text()).then((t) => t.includes({json.dumps(marker)}))"):
        raise Failure("the load after the new build still runs the old script")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"web test: FAILED: {e}", file=sys.stderr)
        print("web: 0 passed, 1 failed")
        sys.exit(1)
