"""Prints what xlrd reads from a workbook, one fact a line, tab-separated:

  sheet  <index> <name>
  cell   <sheet> <row> <col> <kind> <value> <xf> <font> <number format> <fill pattern> <pattern colour> <background colour>
  colwidth <sheet> <col> <width> <xf> <hidden>
  merged <sheet> <first row> <rows end> <first col> <cols end>
  name   <name> <formula text>

Run with the Debian python3, which has xlrd 1.2 (formatting_info needs it).
"""
import sys

import xlrd


def text(value):
    if isinstance(value, float):
        return repr(value)
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    out = []
    for name in book.name_obj_list:
        out.append(("name", name.name, name.formula_text if hasattr(name, "formula_text") else ""))
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        out.append(("sheet", index, sheet.name))
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                numfmt = book.format_map[xf.format_key].format_str
                out.append(("cell", index, row, col, xlrd.sheet.ctype_text[cell.ctype], text(cell.value),
                            cell.xf_index, "%s/%d/%d" % (font.name, font.height, font.bold), text(numfmt),
                            xf.background.fill_pattern, xf.background.pattern_colour_index,
                            xf.background.background_colour_index))
        for col, info in sorted(sheet.colinfo_map.items()):
            out.append(("colwidth", index, col, info.width, info.xf_index, info.hidden))
        for merged in sheet.merged_cells:
            out.append(("merged", index) + tuple(merged))
    for fact in out:
        print("\t".join(str(part) for part in fact))


if __name__ == "__main__":
    main(sys.argv[1])
