#!/usr/bin/python3
"""Checks that a change to the codec leaves what the append writes as it was:
two builds of bench_workbook_append each append the same trips to copies of
the same books, and the files they leave (or their failures) must be the same
byte for byte. The books: ours of 1, 2, 40, 3,000 and 10,000 rows (made by the
first build; the second build's own new books are compared too), xlwt books
(the report benchmark's kind of 50,000 rows, two sheets with long Czech texts
split across CONTINUE records, rich texts with formatting runs), shared string
tables laid out as no writer of ours lays them (every text two bytes a
character, records cut at other places, phonetic data), the compound-file
fixtures of the workbook tests, a sheet whose rows come in reverse order, the
fuzz corpus and the robustness findings.

usage: same_appends.py BEFORE AFTER [--keep FOLDER] [--trips N]
"""
import argparse
import filecmp
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "workbook"))
sys.path.insert(0, os.path.join(ROOT, "bench", "report"))

import cfb_fixtures  # noqa: E402
import xlwt  # noqa: E402

SST, CONTINUE, EXTSST = 0x00FC, 0x003C, 0x00FF


def czech_text(rng, length):
    words = ["Údolní", "Žitná", "přes", "Třebíč", "Ústí nad Labem", "Český Krumlov", "křižovatka", "ďábel",
             "ňadra", "ťukání", "a", "dálnice D1", "čerpací stanice", "Øresund", "€"]
    text = ""
    while len(text) < length:
        text += rng.choice(words) + " "
    return text[:length]


def xlwt_two_sheets():
    rng = random.Random(7)
    book = xlwt.Workbook(encoding="utf-8")
    first, second = book.add_sheet("Jizdomat"), book.add_sheet("Poznámky")
    for row in range(3000):
        first.write(row, 0, "%d-%d-2025" % (1 + row % 28, 1 + row % 12))
        first.write(row, 1, "07:%02d:00" % (row % 60))
        first.write(row, 2, czech_text(rng, rng.randrange(1, 300)))
        first.write(row, 6, rng.uniform(10, 50))
        first.write(row, 13, "/zaznamy/jizda-%d.clb" % row)
        if row % 3 == 0:
            second.write(row // 3, 0, czech_text(rng, rng.randrange(200, 300)))
            second.write(row // 3, 1, "latin only text %d" % row)
    return book.get_biff_data()


def xlwt_rich_texts():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Kniha")
    bold = xlwt.easyfont("bold true")
    for row in range(200):
        sheet.write(row, 0, "%d-1-2025" % (1 + row % 28))
        sheet.write_rich_text(row, 2, ("Tučně ", ("%d a dál" % row, bold), " konec"))
        sheet.write(row, 13, "/zaznamy/%d.clb" % row)
    return book.get_biff_data()


def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, pos)
        yield pos, kind, stream[pos + 4:pos + 4 + length]
        pos += 4 + length


def read_sst(stream):
    """The strings of the stream's SST as (text, runs, phonetic), and where SST to EXTSST lie."""
    segments, start, end = [], None, None
    for pos, kind, data in records(stream):
        if kind == SST or (kind == CONTINUE and segments and end == pos):
            start = pos if start is None else start
            segments.append(data)
            end = pos + 4 + len(data)
        elif kind == EXTSST and end == pos:
            end = pos + 4 + len(data)
    seg, at = 0, 8
    unique = struct.unpack_from("<I", segments[0], 4)[0]

    def take(n):
        nonlocal seg, at
        out = b""
        while len(out) < n:
            if at >= len(segments[seg]):
                seg, at = seg + 1, 0
            piece = segments[seg][at:at + n - len(out)]
            out += piece
            at += len(piece)
        return out

    strings = []
    for _ in range(unique):
        count, flags = struct.unpack("<HB", take(3))
        runs = struct.unpack("<H", take(2))[0] if flags & 8 else 0
        phonetic = struct.unpack("<I", take(4))[0] if flags & 4 else 0
        text, wide = "", flags & 1
        while len(text) < count:
            if at >= len(segments[seg]):
                seg, at = seg + 1, 0
                wide = take(1)[0] & 1
            width = 2 if wide else 1
            n = min(count - len(text), (len(segments[seg]) - at) // width)
            raw = take(n * width)
            text += raw.decode("utf-16-le" if wide else "latin-1")
        strings.append((text, take(runs * 4), take(phonetic)))
    return strings, start, end


def odd_sst(stream, cut, phonetic_every):
    """The stream with its SST written as no writer of ours writes it: every text two
    bytes a character, records cut after `cut` bytes, phonetic data on some texts.
    The sheets after it move; their BOUNDSHEET offsets are moved with them."""
    strings, start, end = read_sst(stream)
    references = struct.unpack_from("<I", stream, start + 4)[0]
    body = struct.pack("<II", references, len(strings))
    pieces = []  # (bytes, kind): a header and a formatting run stay whole, a text is cut between characters, the rest anywhere
    for i, (text, runs, phonetic) in enumerate(strings):
        if phonetic_every and i % phonetic_every == 0:
            phonetic = b"\x01\x00\x08\x00" + bytes(range(8))
        flags = 1 | (8 if runs else 0) | (4 if phonetic else 0)
        header = struct.pack("<HB", len(text), flags)
        header += struct.pack("<H", len(runs) // 4) if runs else b""
        header += struct.pack("<I", len(phonetic)) if phonetic else b""
        pieces.append((header, "header"))
        pieces.append((text.encode("utf-16-le"), "text"))
        pieces += [(runs[k:k + 4], "header") for k in range(0, len(runs), 4)]
        pieces.append((phonetic, "rest"))
    out = bytearray()
    record = bytearray(body)
    kind = SST
    for data, what in pieces:
        pos = 0
        while pos < len(data):
            room = cut - len(record)
            if room < {"header": len(data), "text": 2, "rest": 1}[what]:
                out += struct.pack("<HH", kind, len(record)) + record
                kind, record = CONTINUE, bytearray(b"\x01" if what == "text" else b"")
                continue
            n = min(len(data) - pos, room)
            if what == "text":
                n -= n % 2
            record += data[pos:pos + n]
            pos += n
    out += struct.pack("<HH", kind, len(record)) + record
    new = stream[:start] + bytes(out) + stream[end:]
    shift = len(out) - (end - start)
    patched = bytearray(new)
    for pos, kind, data in records(new):
        if kind == 0x0085:
            offset = struct.unpack_from("<I", data, 0)[0]
            struct.pack_into("<I", patched, pos + 4, offset + shift)
        if pos >= start:
            break
    return bytes(patched)


CELLS = (0x00FD, 0x0203, 0x027E, 0x0201, 0x00BD, 0x00BE)


def rows_reversed():
    """An xlwt book whose first sheet has no ROW or DBCELL records and its cell
    records in the reverse order of their rows: every row is met out of order."""
    stream = bytearray(cfb_fixtures.xlwt_stream(rows=40))
    sheet, _ = cfb_fixtures.first_sheet(stream)
    start, end = sheet[0][0], sheet[-1][0] + 4 + sheet[-1][2]
    cells = [r for r in sheet if r[1] in CELLS]
    others = [r for r in sheet if r[1] not in CELLS + (0x0208, 0x00D7)]
    pieces = [r for r in others if r[0] < cells[0][0]] + cells[::-1] + [r for r in others if r[0] > cells[0][0]]
    body = b"".join(bytes(stream[p:p + 4 + length]) for p, _, length in pieces)
    patched = bytearray(bytes(stream[:start]) + body + bytes(stream[end:]))
    for pos, kind, _ in [r for r in cfb_fixtures.records(patched) if r[1] == 0x0085][1:]:
        offset = struct.unpack_from("<I", patched, pos + 4)[0]
        struct.pack_into("<I", patched, pos + 4, offset + len(body) - (end - start))
    return bytes(patched)


def make_books(folder, before):
    books = {}

    def ours(name, rows):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            os.remove(path)  # make appends to a book that is there
        subprocess.run([before, "make", path, str(rows)], check=True)
        books[name] = path

    for rows in (1, 2, 40, 3000, 10000):
        ours("ours-%d.xls" % rows, rows)

    def packed(name, stream):
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(cfb_fixtures.pack([cfb_fixtures.Entry("Workbook", stream)]))
        books[name] = path

    import bench_report
    report = os.path.join(folder, "xlwt-50000.xls")
    bench_report.make_book(report)
    books["xlwt-50000.xls"] = report
    two = xlwt_two_sheets()
    packed("xlwt-two-sheets-czech.xls", two)
    packed("xlwt-rich-texts.xls", xlwt_rich_texts())
    packed("odd-sst-wide-cut-1000.xls", odd_sst(two, 1000, 0))
    packed("odd-sst-wide-cut-8224-phonetic.xls", odd_sst(two, 8224, 5))
    packed("odd-sst-rich-cut-333.xls", odd_sst(xlwt_rich_texts(), 333, 3))
    packed("rows-reversed.xls", rows_reversed())
    with open(os.path.join(folder, "ours-40.xls"), "rb") as ours40:
        import olefile
        stream = olefile.OleFileIO(ours40).openstream("Workbook").read()
    packed("odd-sst-ours-wide.xls", odd_sst(stream, 8224, 0))

    script = os.path.join(ROOT, "tests", "workbook", "cfb_fixtures.py")
    fixtures = [("embedded-object",), ("stream-named", "Book"), ("stream-named", "BOOK"), ("stream-named", "WorkBook"),
                ("dual-format",), ("damaged-minifat",), ("biff5-only",), ("merged-below",), ("merged-to-last-row",),
                ("untouched-rows",), ("first-sheet", "chart"), ("first-sheet", "macro"), ("first-sheet", "dialog")]
    for fixture in fixtures:
        name = "cfb-" + "-".join(fixture) + ".xls"
        path = os.path.join(folder, name)
        subprocess.run(["/usr/bin/python3", script, fixture[0], path] + list(fixture[1:]), check=True)
        books[name] = path
    for sub in ("tests/fuzz/corpus/workbook", "tests/robustness/findings/workbook"):
        for name in sorted(os.listdir(os.path.join(ROOT, sub))):
            books[sub.split("/")[1] + "-" + name] = os.path.join(ROOT, sub, name)
    return books


def run(binary, args):
    done = subprocess.run([binary] + args, capture_output=True, text=True)
    return done.returncode, done.stderr.replace(args[1], "BOOK")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--trips", type=int, default=100)
    parser.add_argument("--keep", help="folder to keep the books and the appended files in")
    args = parser.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="jm-same-appends-")
    os.makedirs(folder, exist_ok=True)
    books = make_books(folder, args.before)
    different = 0
    for name, path in books.items():
        outputs = []
        for label, binary in (("before", args.before), ("after", args.after)):
            out = os.path.join(folder, "%s.%s" % (name, label))
            shutil.copyfile(path, out)
            outputs.append((out, run(binary, ["append", out, str(args.trips)])))
        (a, ra), (b, rb) = outputs
        same = ra == rb and filecmp.cmp(a, b, shallow=False)
        different += 0 if same else 1
        print("%-40s %s %s" % (name, "same" if same else "DIFFERENT", "" if ra[0] == 0 else "(failed: %s)" %
                                                                      ra[1].strip()[:60]))
    for rows in (1, 2, 40, 3000):
        made = [os.path.join(folder, "made-%d.%s" % (rows, label)) for label in ("before", "after")]
        for path, binary in zip(made, (args.before, args.after)):
            if os.path.exists(path):
                os.remove(path)
            subprocess.run([binary, "make", path, str(rows)], check=True)
        same = filecmp.cmp(made[0], made[1], shallow=False)
        different += 0 if same else 1
        print("%-40s %s" % ("new book of %d rows" % rows, "same" if same else "DIFFERENT"))
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    print("all the same" if different == 0 else "%d DIFFERENT" % different)
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
