#!/usr/bin/python3
"""Prints what a spreadsheet program finds in a workbook, as JSON, for the tests: the number of
sheets, and of the first sheet its frozen panes, autofilter, column widths, row count, number of
hyperlinks and its rows (every cell's type, value, boldness and hyperlink).

Usage: read_workbook.py FILE [ROWS]; ROWS, comma-separated 1-based row numbers, limits "rows"
to those rows (in that order); without it every row is printed. With ROWS "hyperlinks" it
prints only the number of hyperlinks and the cells of the last two, from the sheet's XML."""
import json
import re
import sys
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter

if len(sys.argv) > 2 and sys.argv[2] == "hyperlinks":
    # Only the first sheet's hyperlinks, read from its XML: fast for a sheet of 65,000 rows.
    with zipfile.ZipFile(sys.argv[1]) as archive:
        xml = archive.read("xl/worksheets/sheet1.xml").decode("utf-8")
    refs = re.findall(r'<hyperlink ref="([A-Z]+[0-9]+)"', xml)
    print(json.dumps({"hyperlinks": len(refs), "refs": refs[-2:]}))
    sys.exit(0)

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
wanted = [int(n) for n in sys.argv[2].split(",")] if len(sys.argv) > 2 else None


def cell_json(cell):
    return {
        "type": cell.data_type,
        "value": cell.value,
        "bold": bool(cell.font.b),
        "link": cell.hyperlink.target if cell.hyperlink is not None else None,
    }


all_rows = list(sheet.iter_rows())
chosen = all_rows if wanted is None else [all_rows[n - 1] for n in wanted]
print(json.dumps({
    "sheets": len(book.worksheets),
    "freeze": sheet.freeze_panes,
    "autofilter": sheet.auto_filter.ref,
    "widths": [sheet.column_dimensions[get_column_letter(i)].width for i in range(1, 11)],
    "rowCount": len(all_rows),
    "hyperlinks": sum(1 for row in all_rows for cell in row if cell.hyperlink is not None),
    "rows": [[cell_json(cell) for cell in row] for row in chosen],
}, ensure_ascii=False))
