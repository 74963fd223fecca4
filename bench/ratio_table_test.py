#!/usr/bin/env python3
"""Checks of bench/ratio_table.py's reading of printed ratio lines and of the results' counters and
pairs: python3 bench/ratio_table_test.py"""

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


def run(name, **counters):
    return dict({"name": name, "real_time": 1.0, "time_unit": "ms"}, **counters)


class CounterRatios(unittest.TestCase):
    def test_common_counters_of_any_program(self):
        cases = [
            # counters of one benchmark, the rows' (case, ratio, ours s, peer s)
            ({"ours/mutool": 0.5, "ours_ms": 10.0, "mutool_ms": 20.0},
             [("B ours/mutool", 0.5, 0.01, 0.02)]),
            ({"tracemonkey:ours/pdftoppm": 0.25, "ours/pdftoppm": 0.4, "ours_ms": 4.0, "pdftoppm_ms": 10.0},
             [("B tracemonkey:ours/pdftoppm", 0.25, None, None), ("B ours/pdftoppm", 0.4, 0.004, 0.01)]),
            # a peer time without its ratio: ours_ms over it
            ({"ours/pdfinfo": 0.5, "ours_ms": 1.0, "pdfinfo_ms": 2.0, "mutool_ms": 4.0},
             [("B ours/pdfinfo", 0.5, 0.001, 0.002), ("B ours/mutool", 0.25, 0.001, 0.004)]),
            ({"ours_ms": 3.0, "qpdf_check_ms": 6.0, "ratio": 2.0}, [("B ours/qpdf_check", 0.5, 0.003, 0.006)]),
            # a ratio named shorter than the peer's time stands for it; per-page figures are no times
            ({"ours/qpdf": 0.5, "ours_ms": 3.0, "qpdf_check_ms": 6.0, "mutool_ms_per_page": 1.0},
             [("B ours/qpdf", 0.5, 0.003, None)]),
            # a ratio of 0 (the peer missing) and counters of other names give no row
            ({"ours/mutool": 0.0, "first_move_ms": 5.0, "rest_ms": 2.0}, []),
        ]
        for counters, want in cases:
            with self.subTest(counters=counters):
                rows = ratio_table.json_ratios("bench_any", [run("B", **counters)])
                self.assertEqual(sorted((r[1], round(r[2], 9), r[3], r[4]) for r in rows),
                                 sorted(want))

    def test_a_listed_counter_is_read_once(self):
        rows = ratio_table.json_ratios("bench_gif_quantize", [
            run("BM_RatioToGiflib/0/1", **{"nearest/giflib": 0.9, "dithered/giflib": 1.2})])
        self.assertEqual(sorted(r[2] for r in rows), [0.9, 1.2])
        rows = ratio_table.json_ratios("bench_pdf_bilevel", [run("BM_PdfFax", **{"ours/pdfimages": 0.3})])
        self.assertEqual([r[2] for r in rows], [0.3])


class Pairs(unittest.TestCase):
    def test_hit_test_pairs_the_peer_points_of_a_full_and_a_quick_run(self):
        for points in ("100", "10"):
            with self.subTest(points=points):
                runs = [run("BM_Quorvel_HitTest/10000", real_time=50.0), run("BM_Quorvel_HitTest/" + points),
                        run("BM_Litehtml_ElementByPoint/" + points, real_time=4.0)]
                rows = ratio_table.json_ratios("bench_hittest", runs)
                self.assertEqual([(r[1], r[2]) for r in rows],
                                 [("BM_Quorvel_HitTest/%s / BM_Litehtml_ElementByPoint/%s" % (points, points), 0.25)])


if __name__ == "__main__":
    unittest.main()
