#!/usr/bin/env python3
"""Compares the charts qvtool draws with LibreOffice's pictures of them, by structural similarity:

    tools/chart_ssim.py QVTOOL [FILE.xlsx|FILE.pptx ...] [--keep DIR]

Without files: the two chart presentations of the corpus ($QV_CORPUS or ../shared/corpus: pptx/
bar-chart.pptx and pptx/cht-charts.pptx) and every workbook of tests/office/chart_fixtures.

Each package's first chart is drawn at the size of its frame (the slide's graphic frame or the
sheet's anchor, EMU / 9525 px):
- ours: `qvtool chart-part FILE --out DIR --width W --height H`, the svg put alone on an HTML page
  and painted by `qvtool render PAGE --png OUT --width W --height H`;
- LibreOffice's: `soffice --headless --convert-to png` of the package. A slide's picture is cut to
  the frame's box (scaled from the slide size to the picture's). A workbook is first copied with
  its chart anchored at column A below the table and every cell font white, so that the page
  shows the chart alone and whole; its picture is cut to what is not white.
The cut is scaled to W x H and both compared in grey levels (tools/ssim.py). Prints one line per
chart: file, W x H, SSIM. Needs LibreOffice, ImageMagick's convert and numpy; no threshold.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ssim import load, ssim  # noqa: E402

EMU_PER_PX = 9525
CONVERT = "/usr/bin/convert"


def default_files():
    corpus = os.environ.get("QV_CORPUS") or os.path.join(HERE, "..", "..", "shared", "corpus")
    files = [os.path.join(corpus, "pptx", n) for n in ("bar-chart.pptx", "cht-charts.pptx")]
    fixtures = os.path.join(HERE, "..", "tests", "office", "chart_fixtures")
    files += sorted(os.path.join(fixtures, n) for n in os.listdir(fixtures) if n.endswith(".xlsx"))
    return [f for f in files if os.path.exists(f)]


def slide_frame(path):
    """The first chart frame of the first slide holding one, and the slide size, in EMU."""
    with zipfile.ZipFile(path) as z:
        pres = z.read("ppt/presentation.xml").decode("utf-8")
        m = re.search(r'<p:sldSz[^>]*\bcx="(\d+)"[^>]*\bcy="(\d+)"', pres)
        slide = (int(m.group(1)), int(m.group(2))) if m else (9144000, 6858000)
        for name in sorted(n for n in z.namelist() if re.match(r"ppt/slides/slide\d+\.xml$", n)):
            xml = z.read(name).decode("utf-8")
            for frame in re.findall(r"<p:graphicFrame>.*?</p:graphicFrame>", xml, re.S):
                if "drawingml/2006/chart" not in frame:
                    continue
                off = re.search(r'<a:off x="(-?\d+)" y="(-?\d+)"', frame)
                ext = re.search(r'<a:ext cx="(\d+)" cy="(\d+)"', frame)
                if off and ext:
                    return slide, tuple(int(v) for v in off.groups() + ext.groups())
    return slide, None


def sheet_copy(path, out):
    """A copy of the workbook whose chart stands at column A below the table and whose cells are
    written in white; the chart's extent in EMU."""
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    drawing = next((n for n in parts if re.match(r"xl/drawings/drawing\d+\.xml$", n)), None)
    if not drawing:
        return None
    xml = parts[drawing].decode("utf-8")
    ext = re.search(r'<(?:xdr:)?ext cx="(\d+)" cy="(\d+)"', xml)
    sheet = parts.get("xl/worksheets/sheet1.xml", b"").decode("utf-8")
    rows = len(re.findall(r"<(?:\w+:)?row\b", sheet))
    xml = re.sub(r"(<(?:xdr:)?from>\s*<(?:xdr:)?col>)\d+", r"\g<1>0", xml, count=1)
    xml = re.sub(r"(<(?:xdr:)?row>)\d+(</(?:xdr:)?row>)", r"\g<1>%d\2" % (rows + 1), xml, count=1)
    parts[drawing] = xml.encode("utf-8")
    styles = parts.get("xl/styles.xml")
    if styles:
        s = styles.decode("utf-8")
        s = re.sub(r"<color [^>]*/>", "", s)
        s = re.sub(r"<font>", '<font><color rgb="FFFFFFFF"/>', s)
        s = re.sub(r"<font/>", '<font><color rgb="FFFFFFFF"/></font>', s)
        parts["xl/styles.xml"] = s.encode("utf-8")
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)
    return (int(ext.group(1)), int(ext.group(2))) if ext else None


def size_of(png):
    out = subprocess.run([CONVERT, png, "-format", "%w %h", "info:"], check=True, capture_output=True, text=True)
    w, h = out.stdout.split()[:2]
    return int(w), int(h)


def ink_box(png):
    """The box of the pixels that are not (nearly) white, as x, y, w, h."""
    w, h = size_of(png)
    raw = subprocess.run([CONVERT, png, "-background", "white", "-alpha", "remove", "-alpha", "off", "-colorspace",
                          "gray", "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    a = np.frombuffer(raw, dtype=np.uint8)[: w * h].reshape(h, w)
    ys, xs = np.nonzero(a < 245)
    if len(xs) == 0:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max() - xs.min() + 1), int(ys.max() - ys.min() + 1)


def cut(png, box, w, h, out):
    x, y, bw, bh = box
    subprocess.run([CONVERT, png, "-background", "white", "-alpha", "remove", "-alpha", "off", "-crop",
                    "%dx%d+%d+%d" % (bw, bh, x, y), "+repage", "-resize", "%dx%d!" % (w, h), out], check=True)


def ours(qvtool, path, w, h, work):
    out = os.path.join(work, "ours")
    os.makedirs(out, exist_ok=True)
    res = subprocess.run([qvtool, "chart-part", path, "--out", out, "--width", str(w), "--height", str(h)],
                         capture_output=True, text=True)
    lines = [ln.split("\t") for ln in res.stdout.splitlines() if "\t" in ln]
    if res.returncode != 0 or not lines:
        return None
    svg = open(sorted(lines)[0][1], encoding="utf-8").read()
    page = os.path.join(work, "page.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE html><html><body style="margin:0;background:white">%s</body></html>' % svg)
    png = os.path.join(work, "ours.png")
    res = subprocess.run([qvtool, "render", page, "--png", png, "--width", str(w), "--height", str(h)],
                         capture_output=True)
    return png if res.returncode == 0 else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--keep", help="a folder for the pictures compared")
    args = ap.parse_args()
    soffice = shutil.which("soffice")
    if not soffice:
        sys.exit("soffice not found (scripts/bench.sh installs LibreOffice)")
    files = args.files or default_files()
    work = tempfile.mkdtemp(prefix="chart_ssim_")
    profile = "file://" + os.path.join(work, "profile")
    print("file\tsize\tssim")
    try:
        for i, path in enumerate(files):
            name = os.path.basename(path)
            item = os.path.join(work, "%d" % i)
            os.makedirs(item)
            if path.endswith(".pptx"):
                slide, frame = slide_frame(path)
                if not frame:
                    print("%s\t-\tno chart frame" % name)
                    continue
                w, h = round(frame[2] / EMU_PER_PX), round(frame[3] / EMU_PER_PX)
                source = path
            else:
                source = os.path.join(item, name)
                ext = sheet_copy(path, source)
                if not ext:
                    print("%s\t-\tno chart anchor" % name)
                    continue
                w, h = round(ext[0] / EMU_PER_PX), round(ext[1] / EMU_PER_PX)
            subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "png",
                            "--outdir", item, source], capture_output=True)
            peer = os.path.join(item, os.path.splitext(name)[0] + ".png")
            if not os.path.exists(peer):
                print("%s\t%dx%d\tLibreOffice wrote no picture" % (name, w, h))
                continue
            if path.endswith(".pptx"):
                pw, ph = size_of(peer)
                sx, sy = pw / (slide[0] / EMU_PER_PX), ph / (slide[1] / EMU_PER_PX)
                box = (round(frame[0] / EMU_PER_PX * sx), round(frame[1] / EMU_PER_PX * sy), round(w * sx),
                       round(h * sy))
            else:
                box = ink_box(peer)
                if not box:
                    print("%s\t%dx%d\tLibreOffice's page is empty" % (name, w, h))
                    continue
            theirs = os.path.join(item, "libreoffice.png")
            cut(peer, box, w, h, theirs)
            mine = ours(args.qvtool, path, w, h, item)
            if not mine:
                print("%s\t%dx%d\tqvtool drew nothing" % (name, w, h))
                continue
            a, b = load(theirs, None), load(mine, [0, 0, w, h])
            print("%s\t%dx%d\t%.4f" % (name, w, h, ssim(a, b)), flush=True)
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                stem = os.path.splitext(name)[0]
                shutil.copy(theirs, os.path.join(args.keep, stem + "-libreoffice.png"))
                shutil.copy(mine, os.path.join(args.keep, stem + "-qvtool.png"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
