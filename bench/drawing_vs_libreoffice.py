#!/usr/bin/env python3
"""drawing_vs_libreoffice.py [--qvtool PATH] [--rounds N]: workbooks with drawings converted to HTML
by `qvtool convert` (TXLSXDocument, one thread) beside `soffice --headless --convert-to html` of the
same files, rounds alternating: xlsx/WithDrawing.xlsx of the corpus ($QV_CORPUS) and a workbook
written here with openpyxl, 5,000 rows with 2,000 anchored pictures and 50 charts (its drawing
elements given the "xdr:" prefix that spreadsheets write). Prints the
median times and their ratios. Needs soffice, python3-openpyxl and python3-pil."""
import argparse
import io
import os
import statistics
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "bench"))
import proc_timing  # noqa: E402


def write_workbook(path):
    from openpyxl import Workbook
    from openpyxl.chart import BarChart, Reference
    from openpyxl.drawing.image import Image
    from PIL import Image as PILImage

    wb = Workbook()
    ws = wb.active
    for r in range(1, 5001):
        ws.append([r, r * 2, "row %d" % r, r % 7])
    png = io.BytesIO()
    PILImage.new("RGB", (32, 24), (200, 80, 40)).save(png, "PNG")
    for i in range(2000):
        img = Image(io.BytesIO(png.getvalue()))
        ws.add_image(img, "F%d" % (2 + i * 2))
    for i in range(50):
        chart = BarChart()
        chart.add_data(Reference(ws, min_col=2, min_row=1 + i * 100, max_row=20 + i * 100))
        ws.add_chart(chart, "H%d" % (2 + i * 100))
    wb.save(path)
    # openpyxl writes the drawing elements in the default namespace; the drawings spreadsheets
    # write, and the reader reads, carry the "xdr:" prefix.
    import re
    import zipfile
    src = zipfile.ZipFile(path)
    items = [(i, src.read(i.filename)) for i in src.infolist()]
    src.close()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for info, data in items:
            if info.filename.startswith("xl/drawings/drawing") and info.filename.endswith(".xml"):
                text = data.decode("utf-8")
                text = re.sub(r"<(/?)([A-Za-z]\w*)(?=[\s/>])", r"<\1xdr:\2", text)
                text = text.replace('xmlns="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"',
                                    'xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"')
                data = text.encode("utf-8")
            dst.writestr(info, data)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--qvtool", default=os.path.join(TOP, "build", "release", "tools", "qvtool", "qvtool"))
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args(argv)
    out = tempfile.mkdtemp(prefix="drawing_bench_")
    files = []
    corpus = os.environ.get("QV_CORPUS", os.path.join(TOP, "..", "shared", "corpus"))
    if os.path.exists(os.path.join(corpus, "xlsx", "WithDrawing.xlsx")):
        files.append(os.path.join(corpus, "xlsx", "WithDrawing.xlsx"))
    big = os.path.join(out, "pictures_charts.xlsx")
    write_workbook(big)
    files.append(big)
    profile = "-env:UserInstallation=file://" + os.path.join(out, "lo_profile")
    proc_timing.run(["soffice", profile, "--headless", "--convert-to", "html", "--outdir", out, files[0]])
    total_o = total_p = 0.0
    for f in files:
        ours, peer = [], []
        for _ in range(a.rounds):
            t, ok = proc_timing.run([a.qvtool, "convert", f, "-o", os.path.join(out, "ours.html")])
            if not ok:
                sys.exit("qvtool failed on " + f)
            ours.append(t)
            t, ok = proc_timing.run(["soffice", profile, "--headless", "--convert-to", "html", "--outdir", out, f])
            if not ok:
                sys.exit("soffice failed on " + f)
            peer.append(t)
        o, p = statistics.median(ours), statistics.median(peer)
        total_o += o
        total_p += p
        print("%-28s ours %.3f s  LibreOffice %.3f s  ratio %.1fx" % (os.path.basename(f), o, p, p / o))
    print("%-28s ours %.3f s  LibreOffice %.3f s  ratio %.1fx" % ("total", total_o, total_p, total_p / total_o))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
