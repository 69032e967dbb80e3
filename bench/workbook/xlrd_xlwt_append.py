#!/usr/bin/python3
"""The scripting route a user would otherwise take to append trips: read every
cell of every sheet with xlrd, write them all again with xlwt together with the
new rows below the first sheet's last row, save over the book. Formats are lost.

usage: xlrd_xlwt_append.py BOOK TRIPS
"""
import sys

import xlrd
import xlwt


def main(path, trips):
    source = xlrd.open_workbook(path)
    target = xlwt.Workbook(encoding="utf-8")
    for index in range(source.nsheets):
        sheet = source.sheet_by_index(index)
        out = target.add_sheet(sheet.name)
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    out.write(row, col, cell.value)
        if index == 0:
            for i in range(trips):
                n = 1000000 + i
                row = sheet.nrows + i
                place = "Údolní %d, Brno-střed, Brno, Jihomoravský kraj, 602 00, Česko" % (n % 400)
                values = ["1-1-2026", "07:10:00", place, "1-1-2026", "08:10:30",
                          "Žitná %d, Nové Město, Praha, 120 00, Česko" % (n % 300),
                          40.0, 35.0, 10000.0 + n * 12.5, 10011.25 + n * 12.5, 11.25, 11.1, 90.0,
                          "/home/ridic/zaznamy/2026/jizda-%d.clb" % n, "/home/ridic/zaznamy/2026"]
                for col, value in enumerate(values):
                    out.write(row, col, value)
    target.save(path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
