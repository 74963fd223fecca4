#!/usr/bin/env python3
"""msg_compare.py QVTOOL FILE.msg... : sets each Outlook message's conversion beside msgconvert's.

msgconvert (libemail-outlook-message-perl) writes the message as an .eml file. From it this tool
takes the From, To and Cc names and addresses, the Subject, the body text (the plain part, else
the HTML part's text) and the attachments' file names; from `qvtool convert` it takes the header
block, the body block's text and the attachment headings. A file passes when the sender and the
subject are equal, the recipients are the same set, the body words match by F1 of at least 0.98,
and every attachment whose format the registry converts (by its content or its extension) has
its heading. Prints one line a file and the mean F1; exits 1 when a file fails.
"""
import collections
import email
import email.header
import email.policy
import email.utils
import html
import html.parser
import os
import re
import subprocess
import sys
import tempfile

F1_GATE = 0.98


def words(text):
    return re.findall(r"\w+", text.lower())


def f1(ours, theirs):
    a, b = collections.Counter(words(ours)), collections.Counter(words(theirs))
    if not a and not b:
        return 1.0
    common = sum((a & b).values())
    if common == 0:
        return 0.0
    p, r = common / sum(a.values()), common / sum(b.values())
    return 2 * p * r / (p + r)


class Blocks(html.parser.HTMLParser):
    """The text of the first header block and body block, and every attachment heading.

    Attached messages follow their heading with blocks of their own at the same level; only the
    first of each kind is the file's own message."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []  # the class of each open div
        self.seen = collections.Counter()  # top-level blocks opened, by class
        self.texts = collections.defaultdict(str)
        self.heads = []
        self.skip = 0  # inside style or script

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script"):
            self.skip += 1
        if tag != "div":
            if tag in ("br", "p", "td", "li") and self.stack:
                self.add(" ")
            return
        cls = dict(attrs).get("class", "") or ""
        self.stack.append(cls)
        if len(self.stack) == 1:
            self.seen[cls] += 1
            if cls == "msg_attachment_head":
                self.heads.append("")

    def handle_endtag(self, tag):
        if tag in ("style", "script"):
            self.skip = max(0, self.skip - 1)
        if tag == "div" and self.stack:
            self.stack.pop()

    def add(self, text):
        if self.skip or not self.stack:
            return
        top = self.stack[0]
        if top == "msg_head" and self.seen[top] == 1:
            inner = self.stack[-1]
            if inner in ("msg_from", "msg_to", "msg_subject"):
                self.texts[inner] += text
        elif top == "doc_body part" and self.seen[top] == 1:
            self.texts["body"] += text
        elif top == "msg_attachment_head":
            self.heads[-1] += text

    def handle_data(self, data):
        self.add(data)


def ours(qvtool, path):
    out = subprocess.run([qvtool, "convert", path], capture_output=True, check=True).stdout.decode("utf-8")
    p = Blocks()
    p.feed(out)
    return p


def parse_people(text):
    """Every "name <address>" of a header or of our blocks; a name may hold commas and quotes."""
    people = set()
    for m in re.finditer(r'[\s,]*(.*?)\s*<([^<>]*)>', text):
        name = m.group(1).strip()
        if len(name) >= 2 and name[0] == name[-1] == '"':
            name = name[1:-1]
        people.add((name, m.group(2).strip()))
    return people


def raw_headers(data):
    """The unfolded header fields of the .eml bytes: msgconvert writes names and subjects as raw
    8-bit bytes of the message's own code page, which decide how they are decoded."""
    head = data.split(b"\r\n\r\n", 1)[0].split(b"\n\n", 1)[0]
    head = re.sub(rb"\r?\n[ \t]+", b" ", head)
    fields = collections.defaultdict(list)
    for line in head.splitlines():
        if b":" in line:
            k, v = line.split(b":", 1)
            fields[k.strip().lower().decode("ascii", "replace")].append(v.strip())
    return fields


def decode_header(value, charsets):
    for cs in charsets:
        try:
            return str(email.header.make_header(email.header.decode_header(value.decode(cs))))
        except (UnicodeDecodeError, LookupError):
            continue
    return value.decode("cp1252", "replace")


def theirs(path):
    with tempfile.TemporaryDirectory() as tmp:
        eml = os.path.join(tmp, "out.eml")
        subprocess.run(["msgconvert", "--outfile", eml, path], capture_output=True, check=True)
        with open(eml, "rb") as f:
            data = f.read()
    msg = email.message_from_bytes(data, policy=email.policy.default)
    plain = html_text = None
    attachments = []
    charsets = ["utf-8"]
    for part in msg.walk():
        if part.is_multipart():
            continue
        name = part.get_filename()
        ctype = part.get_content_type()
        if name or part.get_content_disposition() == "attachment":
            attachments.append((name or "", part.get_payload(decode=True) or b""))
            continue
        if ctype.startswith("text/") and part.get_content_charset():
            charsets.append(part.get_content_charset())
        if ctype == "text/plain" and plain is None:
            plain = part.get_content()
        elif ctype == "text/html" and html_text is None:
            text = re.sub(r"(?is)<(style|script)[^>]*>.*?</\1>", " ", part.get_content())
            html_text = html.unescape(re.sub(r"<[^>]+>", " ", text))
    charsets.append("cp1252")
    fields = raw_headers(data)
    def people(field):
        found = set()
        for v in fields.get(field, []):
            found |= parse_people(decode_header(v, charsets))
        return found
    subject = " ".join(decode_header(v, charsets) for v in fields.get("subject", []))
    body = plain if plain is not None else (html_text or "")
    return {
        "from": people("from"),
        "to": people("to") | people("cc"),
        "subject": subject,
        "body": body,
        "attachments": attachments,
    }


def converted_formats(qvtool):
    rows = subprocess.run([qvtool, "formats"], capture_output=True, check=True).stdout.decode().splitlines()
    return {r.split("\t")[0].upper() for r in rows if r}


def registry_reads(qvtool, formats, name, data):
    ext = os.path.splitext(name)[1][1:].upper()
    if len(data) >= 512:
        with tempfile.NamedTemporaryFile() as f:
            f.write(data)
            f.flush()
            q = subprocess.run([qvtool, "qualify", f.name], capture_output=True).stdout.decode().strip()
        if q.upper() in formats:
            return True
    return ext in formats


def same_person(a, b):
    # msgconvert leaves out an empty name; so does a header that names only an address.
    return (a[0] == b[0] or not a[0] or not b[0]) and a[1].lower() == b[1].lower()


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    qvtool, files = argv[1], argv[2:]
    formats = converted_formats(qvtool)
    failed = 0
    scores = []
    for path in files:
        name = os.path.basename(path)
        try:
            them = theirs(path)
        except subprocess.CalledProcessError:
            print(f"{name}: msgconvert cannot read it; skipped")
            continue
        try:
            us = ours(qvtool, path)
        except subprocess.CalledProcessError as e:
            print(f"{name}: FAIL qvtool: {e.stderr.decode().strip()}")
            failed += 1
            continue
        problems = []
        sender = parse_people(us.texts["msg_from"])
        if them["from"] and not any(same_person(s, t) for s in sender for t in them["from"]):
            problems.append(f"from {sorted(sender)} vs {sorted(them['from'])}")
        recipients = parse_people(us.texts["msg_to"])
        unmatched = [t for t in them["to"] if not any(same_person(r, t) for r in recipients)]
        if unmatched or len(recipients) < len(them["to"]):
            problems.append(f"recipients {sorted(recipients)} vs {sorted(them['to'])}")
        if " ".join(us.texts["msg_subject"].split()) != " ".join(them["subject"].split()):
            problems.append(f"subject {us.texts['msg_subject']!r} vs {them['subject']!r}")
        score = f1(us.texts["body"], them["body"])
        scores.append(score)
        if score < F1_GATE:
            problems.append(f"body F1 {score:.3f}")
        heads = [" ".join(h.split()) for h in us.heads]
        for att, data in them["attachments"]:
            if att and registry_reads(qvtool, formats, att, data) and att not in heads:
                problems.append(f"no heading for {att!r} (headings {heads})")
        status = "FAIL " + "; ".join(problems) if problems else "ok"
        print(f"{name}: body F1 {score:.3f} {status}")
        failed += bool(problems)
    if scores:
        print(f"files {len(scores)}, mean body F1 {sum(scores) / len(scores):.3f}, min {min(scores):.3f}, failed {failed}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
