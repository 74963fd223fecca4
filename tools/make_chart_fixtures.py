#!/usr/bin/env python3
"""Writes the chart fixtures of the office tests: one small workbook per chart kind, each with
one chart over a table of four categories and two series, and axis titles and a legend position
that the tests read back. The chart parts get the caches of their references written in, as
spreadsheet programs keep them. Run once with python3-openpyxl; the workbooks are kept under
tests/office/chart_fixtures/.

    tools/make_chart_fixtures.py [OUTDIR]
"""
import io
import os
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

from openpyxl import Workbook
from openpyxl.chart import AreaChart, BarChart, BarChart3D, BubbleChart, LineChart, PieChart, PieChart3D, Reference, Series

CATEGORIES = ["North", "South & East", "West", "{{x}}"]
SERIES = [("Apples", [3, 5, 2, 4]), ("Pears", [1, 2, 6, 3])]


def sheet():
    wb = Workbook()
    ws = wb.active
    ws.append(["Region"] + [name for name, _ in SERIES])
    for i, c in enumerate(CATEGORIES):
        ws.append([c] + [values[i] for _, values in SERIES])
    return wb, ws


def fill(chart, ws, series=2):
    data = Reference(ws, min_col=2, max_col=1 + series, min_row=1, max_row=1 + len(CATEGORIES))
    cats = Reference(ws, min_col=1, min_row=2, max_row=1 + len(CATEGORIES))
    chart.add_data(data, titles_from_data=True)
    chart.set_categories(cats)


def titled(chart, legend="r"):
    chart.x_axis.title = "Regions"
    chart.y_axis.title = "Tons"
    chart.legend.position = legend
    return chart


def bar(direction, grouping="clustered", cls=BarChart):
    c = cls()
    c.type = direction
    c.grouping = grouping
    if grouping == "stacked":
        c.overlap = 100
    return c


C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
ET.register_namespace("c", C)
ET.register_namespace("a", A)
ET.register_namespace("r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships")


def fixture_table():
    return [["Region"] + [n for n, _ in SERIES]] + [[c] + [v[i] for _, v in SERIES] for i, c in enumerate(CATEGORIES)]


def cell_values(ref, table):
    """The values of a range of the table ("'Sheet'!$B$2:$B$5"), row 1 being the table's first."""
    cells = re.findall(r"\$?([A-Z])\$?([0-9]+)", ref.split("!")[-1])
    (c0, r0), (c1, r1) = cells[0], cells[-1]
    out = []
    for row in range(int(r0), int(r1) + 1):
        for col in range(ord(c0) - 65, ord(c1) - 64):
            out.append(table[row - 1][col])
    return out


def with_caches(xml, table):
    """The chart part as spreadsheet programs write it: caches beside every reference."""
    root = ET.fromstring(xml)
    for parent in root.iter():
        for ref in list(parent):
            tag = ref.tag.split("}")[-1]
            if tag not in ("strRef", "numRef"):
                continue
            f = ref.find("{%s}f" % C)
            values = cell_values(f.text, table)
            strings = any(isinstance(v, str) for v in values)
            if tag == "numRef" and strings:
                ref.tag = "{%s}strRef" % C
            cache = ET.SubElement(ref, "{%s}%s" % (C, "strCache" if strings else "numCache"))
            ET.SubElement(cache, "{%s}ptCount" % C, val=str(len(values)))
            for i, v in enumerate(values):
                pt = ET.SubElement(cache, "{%s}pt" % C, idx=str(i))
                ET.SubElement(pt, "{%s}v" % C).text = str(v)
    return ET.tostring(root, xml_declaration=True, encoding="UTF-8")


def save(wb, path, table=None):
    """Saves the workbook with the caches of its chart parts taken from the table."""
    table = table or fixture_table()
    buf = io.BytesIO()
    wb.save(buf)
    with zipfile.ZipFile(io.BytesIO(buf.getvalue())) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if re.search(r"charts/chart[0-9]+\.xml$", item.filename):
                data = with_caches(data, table)
            dst.writestr(item, data)


def build(out):
    kinds = {
        "column": lambda ws: titled(bar("col")),
        "horizontal-bar": lambda ws: titled(bar("bar"), "b"),
        "stacked-bar": lambda ws: titled(bar("col", "stacked"), "t"),
        "bar-3d": lambda ws: titled(bar("col", cls=BarChart3D), "l"),
        "line": lambda ws: titled(LineChart()),
        "area": lambda ws: titled(AreaChart()),
    }
    for name, make in kinds.items():
        wb, ws = sheet()
        chart = make(ws)
        fill(chart, ws)
        ws.add_chart(chart, "E2")
        save(wb, os.path.join(out, name + ".xlsx"))
    for name, cls in (("pie", PieChart), ("pie-3d", PieChart3D)):
        wb, ws = sheet()
        chart = cls()
        fill(chart, ws, series=1)
        chart.legend.position = "r"
        ws.add_chart(chart, "E2")
        save(wb, os.path.join(out, name + ".xlsx"))
    # Bubbles: x, y and size columns.
    wb, ws = sheet()
    chart = BubbleChart()
    xs = Reference(ws, min_col=2, min_row=2, max_row=1 + len(CATEGORIES))
    ys = Reference(ws, min_col=3, min_row=2, max_row=1 + len(CATEGORIES))
    chart.series.append(Series(values=ys, xvalues=xs, zvalues=ys, title="Fruit"))
    titled(chart)
    ws.add_chart(chart, "E2")
    save(wb, os.path.join(out, "bubble.xlsx"))
    # A bar group and a line group on one plot area.
    wb, ws = sheet()
    b = bar("col")
    data = Reference(ws, min_col=2, min_row=1, max_row=1 + len(CATEGORIES))
    cats = Reference(ws, min_col=1, min_row=2, max_row=1 + len(CATEGORIES))
    b.add_data(data, titles_from_data=True)
    b.set_categories(cats)
    line = LineChart()
    line.add_data(Reference(ws, min_col=3, min_row=1, max_row=1 + len(CATEGORIES)), titles_from_data=True)
    line.set_categories(cats)
    b += line
    titled(b)
    ws.add_chart(b, "E2")
    save(wb, os.path.join(out, "bar-and-line.xlsx"))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "office", "chart_fixtures")
    os.makedirs(out, exist_ok=True)
    build(out)
