#!/usr/bin/env python3
"""Writes the workbooks of cellIs conditional formats that tools/cf_cells.py compares with
LibreOffice: one rule kind per file, over numbers, texts and blanks.

    tests/sheets/make_cf_sheets.py [FOLDER]      (default: the folder of this script)
"""
import os
import sys

from openpyxl import Workbook
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font, PatternFill

RED = PatternFill(bgColor="FF0000", fill_type="solid")
BLUE = PatternFill(bgColor="0000FF", fill_type="solid")

# name: [(range, operator, formulas, fill)]
CASES = {
    "cf_greater": [("A1:A12", "greaterThan", ["50"], RED)],
    "cf_less_equal": [("A1:A12", "lessThanOrEqual", ["30"], RED), ("B1:B12", "greaterThanOrEqual", ["70.5"], RED)],
    "cf_between": [("A1:A12", "between", ["20", "60"], RED), ("B1:B12", "between", ["90", "40"], RED)],
    "cf_not_between": [("A1:A12", "notBetween", ["20", "60"], RED)],
    "cf_equal_text": [("C1:C12", "equal", ['"ABC"'], RED), ("C1:C12", "notEqual", ['"x"'], BLUE)],
    "cf_later_rule": [("A1:A12", "greaterThan", ["10"], RED), ("A1:A12", "greaterThan", ["80"], BLUE)],
    "cf_whole_column": [("A1:A1048576", "lessThan", ["45"], RED), ("B1:XFD1048576", "equal", ["50.5"], BLUE)],
}


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, rules in CASES.items():
        wb = Workbook()
        ws = wb.active
        for r in range(1, 13):
            ws.cell(r, 1, r * 10)
            ws.cell(r, 2, r * 10 + 0.5)
            ws.cell(r, 3, ["abc", "ABC", "x", "y"][r % 4])
        for rng, op, formulas, fill in rules:
            ws.conditional_formatting.add(rng, CellIsRule(operator=op, formula=formulas, fill=fill))
        wb.save(os.path.join(folder, name + ".xlsx"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
