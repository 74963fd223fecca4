#!/usr/bin/env python3
"""Checks of bench/ratio_table.py's reading of printed ratio lines: python3 bench/ratio_table_test.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ratio_table  # noqa: E402


class PrintedRatios(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            return ratio_table.printed_ratios("prog", f.name)
        finally:
            os.unlink(f.name)

    def test_lines(self):
        cases = [
            # line, (case, ratio, ours, peer, reach), met
            ("RATIO\ta\t0.01\t0.02\t0.5\t1\n", ("a", 0.5, 0.01, 0.02, 1.0), "met"),
            ("RATIO\tb\t0.3\t0.1\t3\t2\n", ("b", 3.0, 0.3, 0.1, 2.0), "not met"),
            ("RATIO\tc\t-\t-\t1.2\t-\n", ("c", 1.2, None, None, None), "-"),
            ("RATIO\td\t0.03\tnot installed\t-\t1\n", ("d", None, 0.03, "not installed", 1.0), "not measured"),
            ("median ours/rsvg set total: 0.700\n", ("set total (ours/rsvg)", 0.7, None, None, None), "-"),
        ]
        for line, want, met in cases:
            with self.subTest(line=line):
                rows = self.read(line)
                self.assertEqual(rows, [("prog",) + want])
                self.assertEqual(ratio_table.met(rows[0][2], rows[0][5]), met)

    def test_reach_of_a_printed_median(self):
        cases = [("median ours/PIL decode time: 1.10\n", 1.2, "met"),
                 ("median ours/PIL decode time: 1.30\n", 1.2, "not met"),
                 ("median ours/PIL decode memory: 1.30\n", None, "-")]
        for line, reach, met in cases:
            with self.subTest(line=line):
                with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
                    f.write(line)
                try:
                    row = ratio_table.with_reach(ratio_table.printed_ratios("bench_decode", f.name)[0])
                finally:
                    os.unlink(f.name)
                self.assertEqual(row[5], reach)
                self.assertEqual(ratio_table.met(row[2], row[5]), met)

    def test_malformed_lines_are_left_out(self):
        self.assertEqual(self.read("RATIO\tshort\t1\n RATIO\tx\t1\t1\t1\t-\nRATIO\te\t1\t1\tfast\t-\n"), [])

    def test_missing_rows_stay_out_of_the_median(self):
        rows = self.read("RATIO\ta\t1\t2\t0.5\t-\nRATIO\tb\t1\tnot installed\t-\t-\nRATIO\tc\t3\t1\t3\t-\n")
        self.assertEqual(ratio_table.median_of_times(rows), (2, 1.75))


if __name__ == "__main__":
    unittest.main()
