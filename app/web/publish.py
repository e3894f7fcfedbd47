#!/usr/bin/env python3
"""Makes the built page an installable app, after the page itself is linked.

    publish.py --web app/web --out build-web            icons, manifest and worker
    publish.py --web app/web --out build-web --worker   the worker alone (a new version)

Into OUT it writes:
  icon-192.png, icon-512.png, favicon.ico   the one picture app/web/icon.svg, rasterised
                                            (rsvg-convert, Debian's librsvg2-bin)
  truckload.webmanifest                     the app's manifest, as kept in app/web
  sw.js                                     the offline worker (app/web/sw.js) with this
                                            build's version and file list written in

The version is a hash of every file the worker serves and of the worker's own source: any
change to the page, its script, module, data, icons or manifest is a new version, and the
browsers that have the page installed replace their copy; a build that changed nothing
keeps its version and costs them nothing.
"""
import argparse
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# What the game needs to start and play, in the order the worker fetches it.
FILES = ["truckload.html", "truckload.js", "truckload.wasm", "truckload.data",
         "truckload.webmanifest", "icon-192.png", "icon-512.png", "favicon.ico"]
ICONS = {"icon-192.png": 192, "icon-512.png": 512}
FAVICON_SIZES = (16, 32, 48)


class Refused(Exception):
    pass


def rasterise(svg, size, path):
    tool = shutil.which("rsvg-convert")
    if not tool:
        raise Refused("rsvg-convert not found (apt-get install librsvg2-bin)")
    r = subprocess.run([tool, "--width", str(size), "--height", str(size), "--format", "png", "--output", path, svg],
                       capture_output=True, text=True)
    if r.returncode != 0 or not os.path.getsize(path):
        raise Refused(f"rsvg-convert could not draw {svg} at {size} px: {r.stderr.strip()}")


def ico_of(pngs):
    """An .ico holding PNG images (every browser reads those), one per size."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(head) + 16 * len(pngs)
    entries, data = b"", b""
    for size, png in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return head + entries + data


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def make_icons(web, out):
    svg = os.path.join(web, "icon.svg")
    for name, size in ICONS.items():
        rasterise(svg, size, os.path.join(out, name))
    with tempfile.TemporaryDirectory() as tmp:
        pngs = []
        for size in FAVICON_SIZES:
            path = os.path.join(tmp, f"{size}.png")
            rasterise(svg, size, path)
            pngs.append((size, open(path, "rb").read()))
    write_atomically(os.path.join(out, "favicon.ico"), ico_of(pngs))


def copy_manifest(web, out):
    text = open(os.path.join(web, "truckload.webmanifest"), "rb").read()
    try:
        manifest = json.loads(text)
    except ValueError as e:
        raise Refused(f"{web}/truckload.webmanifest is not JSON: {e}")
    for field in ("name", "short_name", "start_url", "display", "icons"):
        if field not in manifest:
            raise Refused(f"{web}/truckload.webmanifest has no \"{field}\"")
    write_atomically(os.path.join(out, "truckload.webmanifest"), text)


def version_of(out, worker_source):
    h = hashlib.sha256(worker_source)
    for name in FILES:
        path = os.path.join(out, name)
        if not os.path.isfile(path):
            raise Refused(f"{path} is missing: the worker would have nothing to serve it from")
        h.update(name.encode() + b"\0")
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
    return h.hexdigest()[:16]


def write_worker(web, out):
    source = open(os.path.join(web, "sw.js"), "rb").read()
    version = version_of(out, source)
    text = source.decode().replace("@TRUCKLOAD_VERSION@", version).replace("@TRUCKLOAD_FILES@", json.dumps(FILES))
    write_atomically(os.path.join(out, "sw.js"), text.encode())
    return version


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--web", required=True, help="the page's sources (app/web)")
    ap.add_argument("--out", required=True, help="the built page's folder (build-web)")
    ap.add_argument("--worker", action="store_true", help="only write the worker's new version")
    args = ap.parse_args()
    try:
        if not args.worker:
            make_icons(args.web, args.out)
            copy_manifest(args.web, args.out)
        version = write_worker(args.web, args.out)
    except (Refused, OSError) as e:
        print(f"publish: {e}", file=sys.stderr)
        return 1
    print(f"publish: {args.out}/sw.js serves version {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
