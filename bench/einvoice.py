#!/usr/bin/env python3
"""Times `qvtool einvoice FILE` on every corpus e-invoice beside `xmllint --xpath` of the same
five values (one process per file, one concat() expression), and checks those values:

    bench/einvoice.py QVTOOL [--corpus DIR] [--rounds N] [--fidelity-only]

Timing: rounds (5) alternate between the tools; the medians count. Prints each file's times and
the ratio xmllint / qvtool (above 1: qvtool is faster), then the smallest and median ratio, and
the same for generated invoices of 25,000, 50,000 and 100,000 lines (linear growth: the time per
line stays flat).

Fidelity: for every invoice of xrechnung-ubl and zugferd-cii the five values qvtool prints equal
xmllint's XPath results (the date as dd.mm.yyyy, "-" where absent), and each attachment's size
equals `base64 -d` of its object's text. qvtool runs one thread; xmllint is single-threaded too.
"""

import argparse
import base64
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, run  # noqa: E402


def ln(name):
    return "*[local-name()='%s']" % name


def path(*names, anywhere=False):
    return ("//" if anywhere else "/*/") + "/".join(ln(n) for n in names)


SEP = "|~|"
XPATHS = {
    "UBL": [path("ID"), path("IssueDate"), path("LegalMonetaryTotal", "PayableAmount"),
            path("AccountingSupplierParty", "Party", "PartyName", "Name"),
            path("AccountingCustomerParty", "Party", "PartyName", "Name")],
    "CII": [path("ExchangedDocument", "ID"), path("ExchangedDocument", "IssueDateTime", "DateTimeString"),
            path("ApplicableHeaderTradeSettlement", "SpecifiedTradeSettlementHeaderMonetarySummation",
                 "DuePayableAmount", anywhere=True),
            path("ApplicableHeaderTradeAgreement", "SellerTradeParty", "Name", anywhere=True),
            path("ApplicableHeaderTradeAgreement", "BuyerTradeParty", "Name", anywhere=True)],
}


def expression(fmt):
    parts = []
    for i, p in enumerate(XPATHS[fmt]):
        if i:
            parts.append("'%s'" % SEP)
        parts.append("string(%s)" % p)
    return "concat(%s)" % ", ".join(parts)


def qvtool_values(qvtool, f):
    out = subprocess.run([qvtool, "einvoice", f], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.splitlines() if "=" in line and not line.startswith(("row ", "attachment ")))
    atts = [int(m) for m in re.findall(r"^attachment .* bytes=(\d+)$", out, re.M)]
    return fields, atts


def xmllint_values(fmt, f):
    out = subprocess.run(["xmllint", "--xpath", expression(fmt), f], capture_output=True, text=True).stdout
    vals = out.rstrip("\n").split(SEP)
    vals += [""] * (5 - len(vals))
    d = vals[1].strip()
    m = re.fullmatch(r"(\d{4})-?(\d{2})-?(\d{2})", d)
    vals[1] = "%s.%s.%s" % (m.group(3), m.group(2), m.group(1)) if m else ""
    return [v if v != "" else "-" for v in vals]


def object_sizes(f):
    text = re.sub(r"<!--.*?-->", "", open(f, encoding="utf-8", errors="replace").read(), flags=re.S)
    sizes = []
    for body in re.findall(r"<[\w:]*(?:EmbeddedDocumentBinaryObject|AttachmentBinaryObject)\b[^>]*>([^<]*)<", text):
        sizes.append(len(base64.b64decode(re.sub(r"\s", "", body))))
    return sizes


def invoices(corpus):
    files = []
    for folder in ("xrechnung-ubl", "zugferd-cii"):
        d = os.path.join(corpus, folder)
        if os.path.isdir(d):
            files += sorted(os.path.join(d, n) for n in os.listdir(d) if n.endswith(".xml"))
    return files


def fidelity(qvtool, files):
    bad = 0
    checked = 0
    for f in files:
        fields, atts = qvtool_values(qvtool, f)
        fmt = fields.get("format")
        if fmt not in XPATHS:
            print("%-45s format=%s (not compared)" % (os.path.basename(f), fmt))
            continue
        checked += 1
        ours = [fields.get(k, "?") for k in ("number", "date", "amount", "seller", "buyer")]
        want = xmllint_values(fmt, f)
        sizes = object_sizes(f)
        ok = ours == want and atts == sizes
        bad += not ok
        print("%-45s %s %s" % (os.path.basename(f), fmt, "ok" if ok else "DIFF ours=%r xmllint=%r atts=%r/%r" % (ours, want, atts, sizes)))
    print("fidelity: %d of %d invoices agree" % (checked - bad, checked))
    return bad


def generated(lines, dirname):
    head = ('<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
            'xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" '
            'xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2">\n'
            '<cbc:ID>G-1</cbc:ID>\n<cbc:IssueDate>2024-01-31</cbc:IssueDate>\n')
    body = []
    n = 0
    while n < lines:
        body.append("<cac:InvoiceLine>\n<cbc:ID>%d</cbc:ID>\n<cbc:InvoicedQuantity>1</cbc:InvoicedQuantity>\n"
                    "<cbc:LineExtensionAmount>9.99</cbc:LineExtensionAmount>\n</cac:InvoiceLine>\n" % n)
        n += 5
    tail = ("<cac:LegalMonetaryTotal>\n<cbc:PayableAmount>1.00</cbc:PayableAmount>\n</cac:LegalMonetaryTotal>\n"
            "</Invoice>\n")
    p = os.path.join(dirname, "generated-%d.xml" % lines)
    with open(p, "w") as out:
        out.write(head + "".join(body) + tail)
    return p


def timing(qvtool, files, rounds):
    ratios = []
    for f in files:
        fields, _ = qvtool_values(qvtool, f)
        fmt = fields.get("format") if fields.get("format") in XPATHS else "CII"
        ours, peer = [], []
        for _ in range(rounds):
            ours.append(run([qvtool, "einvoice", f])[0])
            peer.append(run(["xmllint", "--xpath", expression(fmt), f])[0])
        q, x = median(ours), median(peer)
        ratios.append(x / q)
        print("%-45s qvtool %7.1f ms  xmllint %7.1f ms  ratio %.2f" % (os.path.basename(f), q * 1e3, x * 1e3, x / q))
    return ratios


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("--corpus", default=os.environ.get("QV_CORPUS", ""))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--fidelity-only", action="store_true")
    a = ap.parse_args()
    # The one-thread figure: the markup reader would read large texts on several threads.
    os.environ.setdefault("QV_THREADS", "1")
    files = invoices(a.corpus)
    if not files:
        print("no corpus e-invoices (set QV_CORPUS)")
        return 0
    bad = fidelity(a.qvtool, files)
    if a.fidelity_only:
        return 1 if bad else 0
    ratios = timing(a.qvtool, files, a.rounds)
    print("corpus: smallest ratio %.2f, median %.2f over %d files" % (min(ratios), median(ratios), len(ratios)))
    with tempfile.TemporaryDirectory() as d:
        gen = [generated(n, d) for n in (25000, 50000, 100000)]
        for g, n in zip(gen, (25000, 50000, 100000)):
            r = timing(a.qvtool, [g], a.rounds)
            q = median([run([a.qvtool, "einvoice", g])[0] for _ in range(a.rounds)])
            print("generated %6d lines: ratio %.2f, qvtool %.2f us per line" % (n, r[0], q * 1e6 / n))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
