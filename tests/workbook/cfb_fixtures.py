"""Fixture workbooks from other programs' containers, for ForeignBookTest.

Packs compound files (version 3, 512-byte sectors, mini stream under 4096
bytes) by hand, apart from the program's own writer, so that a fixture can
carry what Excel, LibreOffice or a report generator put there: storages with
class ids, state bits and timestamps, entries in an order of their own, a
workbook stream named "Book" or "BOOK", a stale stream beside it. The
workbook stream itself comes from xlwt, patched where a fixture needs it.

  cfb_fixtures.py FIXTURE PATH [ARG]   writes the fixture to PATH
  cfb_fixtures.py facts PATH           prints olefile's reading of the directory,
                                       one entry a line, in directory order
"""
import struct
import sys

import olefile
import xlwt

END, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
WORD_DOCUMENT = bytes.fromhex("0609020000000000c000000000000046")
EXCEL_SHEET = bytes.fromhex("2008020000000000c000000000000046")
CREATED = 0x01D5_3A2B_1C0D_0E0F
MODIFIED = 0x01D9_8A7B_6C5D_4E3F


class Entry:
    """A storage (data None) or a stream; parent is the directory index of its storage (0: the root)."""

    def __init__(self, name, data=None, parent=0, clsid=b"\0" * 16, state=0, created=0, modified=0):
        self.name, self.data, self.parent = name, data, parent
        self.clsid, self.state, self.created, self.modified = clsid, state, created, modified


def pack(entries, root_clsid=b"\0" * 16, root_modified=0):
    """The bytes of a compound file whose directory holds the root and then `entries` in that order."""
    sectors, fat = [], []

    def chain(data):
        if not data:
            return END
        start, count = len(sectors), (len(data) + 511) // 512
        for i in range(count):
            sectors.append(data[i * 512:(i + 1) * 512].ljust(512, b"\0"))
            fat.append(start + i + 1 if i < count - 1 else END)
        return start

    mini, minifat, starts = b"", [], {}
    for index, entry in enumerate(entries, 1):
        if entry.data is None:
            starts[index] = 0
        elif len(entry.data) >= 4096:
            starts[index] = chain(entry.data)
        elif entry.data:
            start, count = len(minifat), (len(entry.data) + 63) // 64
            minifat += [start + k + 1 if k < count - 1 else END for k in range(count)]
            mini += entry.data.ljust(count * 64, b"\0")
            starts[index] = start
        else:
            starts[index] = END
    root_start = chain(mini)
    minifat_bytes = b"".join(struct.pack("<I", sid) for sid in minifat)
    minifat_bytes = minifat_bytes.ljust((len(minifat_bytes) + 511) // 512 * 512, b"\xff")
    minifat_start = chain(minifat_bytes)

    # Siblings hang on right links in the directory's name order: a tree readers accept.
    children, right, child = {}, {}, {}
    for index, entry in enumerate(entries, 1):
        children.setdefault(entry.parent, []).append(index)
    for parent, kids in children.items():
        kids.sort(key=lambda i: (len(entries[i - 1].name), entries[i - 1].name.upper()))
        child[parent] = kids[0]
        for a, b in zip(kids, kids[1:]):
            right[a] = b

    def dirent(name, kind, index, clsid, state, created, modified, start, size):
        encoded = name.encode("utf-16-le")
        return struct.pack("<64sHBBIII16sIQQIII", encoded.ljust(64, b"\0"), len(encoded) + 2 if name else 0, kind,
                           1 if kind else 0, NOSTREAM, right.get(index, NOSTREAM), child.get(index, NOSTREAM),
                           clsid, state, created, modified, start, size, 0)

    directory = dirent("Root Entry", 5, 0, root_clsid, 0, 0, root_modified, root_start, len(mini))
    for index, entry in enumerate(entries, 1):
        directory += dirent(entry.name, 1 if entry.data is None else 2, index, entry.clsid, entry.state,
                            entry.created, entry.modified, starts[index], len(entry.data or b""))
    while len(directory) % 512:
        directory += dirent("", 0, -1, b"\0" * 16, 0, 0, 0, 0, 0)
    directory_start = chain(directory)

    fat_count = 1
    while fat_count * 128 < len(sectors) + fat_count:
        fat_count += 1
    assert fat_count <= 109
    fat_ids = list(range(len(sectors), len(sectors) + fat_count))
    fat += [FATSECT] * fat_count
    fat += [FREE] * (fat_count * 128 - len(fat))
    table = b"".join(struct.pack("<I", sid) for sid in fat)
    header = struct.pack("<8s16sHHHHH6sIIIIIIIII", bytes.fromhex("d0cf11e0a1b11ae1"), b"\0" * 16, 0x3E, 3, 0xFFFE,
                         9, 6, b"\0" * 6, 0, fat_count, directory_start, 0, 4096,
                         minifat_start if minifat else END, len(minifat_bytes) // 512, END, 0)
    header += b"".join(struct.pack("<I", fat_ids[i] if i < fat_count else FREE) for i in range(109))
    return header + b"".join(sectors) + table


def xlwt_stream(rows=10, second_sheet=True):
    """The BIFF8 workbook stream of an xlwt book: rows 0..rows-1 with cells in A, B and J."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Kniha")
    for row in range(rows):
        sheet.write(row, 0, "Řádek %d" % row)
        sheet.write(row, 1, row * 1.5)
        sheet.write(row, 9, 1000 + row)
    if second_sheet:
        book.add_sheet("Druhý").write(0, 0, "zůstane")
    return book.get_biff_data()


def merged_stream(rows, first_row, last_row, first_col, last_col):
    """A one-sheet book with a merged range and no cells under it but its top-left one,
    as Gnumeric writes it (xlwt would fill the range with blank cells)."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Kniha")
    for row in range(rows):
        sheet.write(row, 0, "Řádek %d" % row)
        sheet.write(row, 9, 1000 + row)
    sheet.write(first_row, first_col, "Sloučeno")
    stream = book.get_biff_data()
    assert stream[-4:] == b"\x0a\x00\x00\x00"
    merged = struct.pack("<HHHHHHH", 0x00E5, 10, 1, first_row, last_row, first_col, last_col)
    return stream[:-4] + merged + stream[-4:]


def records(stream):
    """(offset, type, length) of every record."""
    pos, out = 0, []
    while pos + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, pos)
        out.append((pos, kind, length))
        pos += 4 + length
    return out


def first_sheet(stream):
    """The records of the first sheet's substream, and the BOUNDSHEET record's offset."""
    bound = next(r for r in records(stream) if r[1] == 0x0085)
    start = struct.unpack_from("<I", stream, bound[0] + 4)[0]
    sheet = []
    for pos, kind, length in records(stream[start:]):
        sheet.append((start + pos, kind, length))
        if kind == 0x000A:
            break
    return sheet, bound[0]


def untouched_rows_stream():
    """ROW records whose column extents are wider than their cells (as Excel leaves them
    after formatting), and a row whose cell records another row's record interrupts."""
    stream = bytearray(xlwt_stream(rows=10))
    sheet, _ = first_sheet(stream)
    for pos, kind, length in sheet:
        if kind == 0x0208:
            struct.pack_into("<HH", stream, pos + 6, 0, 40)
    cells = [(pos, kind, length) for pos, kind, length in sheet if kind in (0x00FD, 0x0203, 0x027E)]
    # Swap row 3's last cell record with row 4's first, both of one length.
    row3 = [c for c in cells if struct.unpack_from("<H", stream, c[0] + 4)[0] == 3]
    row4 = [c for c in cells if struct.unpack_from("<H", stream, c[0] + 4)[0] == 4]
    a = row3[-1]
    b = next(c for c in row4 if c[2] == a[2])
    first, second = bytes(stream[a[0]:a[0] + 4 + a[2]]), bytes(stream[b[0]:b[0] + 4 + b[2]])
    stream[a[0]:a[0] + 4 + a[2]], stream[b[0]:b[0] + 4 + b[2]] = second, first
    return bytes(stream)


def non_worksheet_stream(kind):
    """The first sheet made a chart, macro or dialog sheet, in its BOF and BOUNDSHEET."""
    stream = bytearray(xlwt_stream(rows=3))
    sheet, bound = first_sheet(stream)
    bof_type, bound_type = {"chart": (0x0020, 2), "macro": (0x0040, 1), "dialog": (0x0010, 0)}[kind]
    struct.pack_into("<H", stream, sheet[0][0] + 6, bof_type)
    stream[bound + 4 + 5] = bound_type
    if kind == "dialog":
        wsbool = next(r for r in sheet if r[1] == 0x0081)
        stream[wsbool[0] + 4] |= 0x10
    return bytes(stream)


def embedded_object_book():
    """An embedded Word document and a form storage beside the workbook stream, in an
    order of their own, with class ids, state bits and timestamps."""
    return pack([
        Entry("MBD0002A3F1", None, 0, WORD_DOCUMENT, 0x0000_0005, CREATED, MODIFIED),
        Entry("\x01Ole", b"\x01\x00\x00\x02" + b"\0" * 16, 1),
        Entry("\x01CompObj", bytes(range(106)), 1),
        Entry("WordDocument", bytes(i % 251 for i in range(5000)), 1),
        Entry("Workbook", xlwt_stream()),
        Entry("_VBA_PROJECT_CUR", None, 0, b"\0" * 16, 0, CREATED + 1, MODIFIED + 1),
        Entry("UserForm1", None, 6, bytes.fromhex("d95dc0c6ecc8ce11b2e500aa003ea0b0"), 0x10, CREATED + 2, MODIFIED + 2),
        Entry("\x03VBFrame", b"VERSION 5.00\r\n" * 20, 7),
        Entry("\x05SummaryInformation", b"\xfe\xff" + b"\0" * 200),
    ], root_clsid=EXCEL_SHEET, root_modified=MODIFIED + 3)


def named_stream_book(name):
    return pack([Entry(name, xlwt_stream()), Entry("\x05SummaryInformation", b"\xfe\xff" + b"\0" * 100)])


def dual_format_book():
    """A BIFF8 "Workbook" and beside it the BIFF5 "Book" an older program wrote."""
    biff5 = struct.pack("<HHHH", 0x0809, 8, 0x0500, 0x0005) + b"\0" * 4 + b"\x0a\x00\x00\x00" + b"\x55" * 5000
    return pack([Entry("Book", biff5), Entry("Workbook", xlwt_stream())])


def biff5_only_book():
    biff5 = struct.pack("<HHHH", 0x0809, 8, 0x0500, 0x0005) + b"\0" * 4 + b"\x0a\x00\x00\x00"
    return pack([Entry("Book", biff5)])


def facts(path):
    ole = olefile.OleFileIO(path)
    for entry in ole.direntries:
        if entry is None:
            continue
        print("\t".join(str(part) for part in (entry.name.encode("unicode_escape").decode(), entry.entry_type,
                                                entry.clsid, entry.dwUserFlags, entry.createTime, entry.modifyTime)))


def main():
    fixture, path = sys.argv[1], sys.argv[2]
    if fixture == "facts":
        facts(path)
        return
    if fixture == "embedded-object":
        data = embedded_object_book()
    elif fixture == "stream-named":
        data = named_stream_book(sys.argv[3])
    elif fixture == "dual-format":
        data = dual_format_book()
    elif fixture == "damaged-minifat":
        # The mini stream's allocation table said to start past the end: the
        # small stream cannot be read, and the book is refused.
        data = bytearray(named_stream_book("Workbook"))
        struct.pack_into("<I", data, 0x3C, 4000)
    elif fixture == "biff5-only":
        data = biff5_only_book()
    elif fixture == "merged-below":
        data = pack([Entry("Workbook", merged_stream(18, 10, 25, 11, 16))])
    elif fixture == "merged-to-last-row":
        data = pack([Entry("Workbook", merged_stream(5, 65530, 65535, 0, 3))])
    elif fixture == "untouched-rows":
        data = pack([Entry("Workbook", untouched_rows_stream())])
    elif fixture == "first-sheet":
        data = pack([Entry("Workbook", non_worksheet_stream(sys.argv[3]))])
    else:
        raise SystemExit("unknown fixture " + fixture)
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
