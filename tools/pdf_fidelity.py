#!/usr/bin/env python3
"""pdf_fidelity.py QVTOOL [FIXTURE_DIR] [--peer pdftoppm|mutool]: page 1 of every PDF in FIXTURE_DIR
(the fixtures of tools/make_pdf_fixtures.py by default) drawn by "qvtool render FILE --png OUT --scale
0.75" and by the peer (pdftoppm by default, or mutool draw; page 1, its visible box as the page block
shows it), compared by SSIM (tools/ssim.py) after cutting our picture to the page block. Prints one
line per file and the lowest figure; a file qvtool cannot draw is named "not drawn". The encrypted
PDFs of the corpus are opened with the user passwords of PASSWORDS (both tools are given them).

The page block stands 10 CSS pixels (the screen margin of .pdfpage) from the corner: 7.5 device
pixels at this scale. So that the two pictures are compared pixel for pixel, pdftoppm draws at
144 dpi, one white row and column go before its picture, and it is halved by averaging 2 x 2
pixels: a 72 dpi picture that starts half a pixel in, as ours does when cut at 7."""
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ssim  # noqa: E402

# The user passwords of the corpus's encrypted PDFs, by file name without ".pdf" (those their
# source projects' tests use).
PASSWORDS = {
    "issue3371": "ELXRTQWS",
    "r2-empty-password": "",
    "r4-aes-user-password": "asdfzxcv",
    "r6-user-password": "asdfzxcv",
}


def size(path):
    out = subprocess.run(["/usr/bin/convert", path, "-format", "%w %h", "info:"], check=True,
                         capture_output=True, text=True).stdout
    return tuple(int(v) for v in out.split()[:2])


def main():
    args = sys.argv[1:]
    peer_tool = "pdftoppm"
    if "--peer" in args:
        i = args.index("--peer")
        peer_tool = args[i + 1]
        del args[i:i + 2]
    if peer_tool not in ("pdftoppm", "mutool"):
        sys.exit("pdf_fidelity.py: the peer is pdftoppm or mutool")
    qvtool = args[0]
    folder = args[1] if len(args) > 1 else os.path.join(HERE, "..", "tests", "formats", "fixtures", "pdf")
    lowest = 1.0
    with tempfile.TemporaryDirectory() as tmp:
        for pdf in sorted(glob.glob(os.path.join(folder, "*.pdf"))):
            name = os.path.splitext(os.path.basename(pdf))[0]
            ours = os.path.join(tmp, name + ".png")
            password = PASSWORDS.get(name)
            ours_cmd = [qvtool, "render", pdf, "--png", ours, "--scale", "0.75"]
            mutool_password, pdftoppm_password = [], []
            if password is not None:
                ours_cmd += ["--password", password]
                mutool_password, pdftoppm_password = ["-p", password], ["-upw", password]
            if subprocess.run(ours_cmd, capture_output=True).returncode != 0:
                print("%-14s not drawn" % name)
                continue
            if peer_tool == "mutool":
                big = os.path.join(tmp, name + "-1.png")
                subprocess.run(["mutool", "draw", "-q"] + mutool_password + ["-r", "144", "-o", big, pdf, "1"], check=True,
                               capture_output=True)
            else:
                subprocess.run(["pdftoppm"] + pdftoppm_password + ["-r", "144", "-f", "1", "-l", "1", "-cropbox", "-png", pdf,
                                os.path.join(tmp, name)], check=True, capture_output=True)
                big = glob.glob(os.path.join(tmp, name + "-*.png"))[0]
            peer = os.path.join(tmp, name + "-peer.png")
            subprocess.run(["/usr/bin/convert", big, "-background", "white", "-splice", "1x1", "-filter", "box",
                            "-resize", "50%", peer], check=True)
            w, h = size(big)
            w, h = w // 2, h // 2
            # A page block a pixel narrower than pdftoppm's box (rounding) is compared where both draw.
            ow, oh = size(ours)
            w, h = min(w, ow - 7), min(h, oh - 7)
            a, b = ssim.load(ours, (7, 7, w, h)), ssim.load(peer, (0, 0, w, h))
            if min(w, h) < 7:
                # A page smaller than one 7 x 7 window has no SSIM: its grey levels are compared.
                print("%-14s %dx%d px, below the SSIM window: mean grey difference %.1f" %
                      (name, w, h, float(abs(a - b).mean())))
                continue
            figure = ssim.ssim(a, b)
            lowest = min(lowest, figure)
            print("%-14s %.4f" % (name, figure))
    print("lowest         %.4f" % lowest)


if __name__ == "__main__":
    main()
