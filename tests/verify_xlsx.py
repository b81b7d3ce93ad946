"""Reads a month workbook back with openpyxl and checks it cell by cell.

usage: verify_xlsx.py FILE CASE   (CASE: two_groups, empty or negative, as written by test_report_xlsx)
Prints every mismatch and exits 1 when there is one."""
import sys

import openpyxl

MONEY = "£#,##0.00"
THIN_BORDER = ("thin", "FFD1D5DB")
DARK, BLUE, CATF, PAIDF, UNPF = "FF1A1A2E", "FF0F3460", "FFE0E7FF", "FFDCFCE7", "FFFEF2F2"
WHITE, BLACK, GREEN, RED = "FFFFFFFF", "FF000000", "FF16A34A", "FFDC2626"
HOSTILE = "Council Tax & <Water> \"North\" 'East'"
UNICODE = "Caf\u00e9 cr\u00e8me \U0001F600"

# (name, amount, day text, state, date, paid) per entry row, keyed by case.
ENTRIES = {
    "two_groups": {
        15: "DIRECT DEBITS",
        16: ("Mortgage", 950, "Day 1", "Paid", "2025-06-01", True),
        17: (HOSTILE, 120.25, "Day 15", "Unpaid", "\u2014", False),
        18: "OTHER",
        19: (UNICODE, 3.5, "\u2014", "Unpaid", "\u2014", False),
        20: ("Window cleaner", 12, "\u2014", "Paid", "2025-06-20", True),
    },
    "empty": {},
    "negative": {
        15: "LOANS / DEBTS",
        16: ("Big loan", 100000, "Day 10", "Unpaid", "\u2014", False),
    },
}
SUMMARY = {
    "two_groups": (2500, 1000.5, 1180.75, 995, 185.75, 1319.25, 2319.75),
    "empty": (0, 0, 0, 0, 0, 0, 0),
    "negative": (1000, 0, 1012.5, 0, 1012.5, -12.5, 0),
}

failures = []


def expect(what, actual, wanted):
    if actual != wanted:
        failures.append(f"{what}: got {actual!r}, expected {wanted!r}")


def rgb(colour):
    return colour.rgb if colour is not None and colour.type == "rgb" else None


def fill_of(cell):
    return rgb(cell.fill.fgColor) if cell.fill.fill_type == "solid" else None


def borders_of(cell):
    b = cell.border
    return [(side.style, rgb(side.color)) for side in (b.left, b.right, b.top, b.bottom)]


def expect_style(cell, fill, bold, colour, horizontal, vertical, bordered, size=11):
    name = cell.coordinate
    expect(f"{name} fill", fill_of(cell), fill)
    expect(f"{name} bold", bool(cell.font.b), bold)
    if colour is not None:
        expect(f"{name} font colour", rgb(cell.font.color), colour)
    expect(f"{name} font size", cell.font.sz, size)
    expect(f"{name} horizontal", cell.alignment.horizontal, horizontal)
    expect(f"{name} vertical", cell.alignment.vertical, vertical)
    expect(f"{name} border", borders_of(cell), [THIN_BORDER] * 4 if bordered else [(None, None)] * 4)


def expect_text(cell, text):
    expect(f"{cell.coordinate} value", cell.value, text)
    expect(f"{cell.coordinate} type", cell.data_type, "s")


def expect_number(cell, number):
    is_number = isinstance(cell.value, (int, float)) and not isinstance(cell.value, bool)
    expect(f"{cell.coordinate} is a number", is_number, True)
    expect(f"{cell.coordinate} value", cell.value, number)
    expect(f"{cell.coordinate} number format", cell.number_format, MONEY)


def expect_empty_row(ws, row):
    for col in "ABCDE":
        expect(f"{col}{row} empty", ws[f"{col}{row}"].value, None)


def check_frame(ws, last_row):
    expect("title cell", ws["A1"].value, "Paylune \u2014 June 2025")
    expect_style(ws["A1"], DARK, True, WHITE, "center", "center", False, size=14)
    expect_empty_row(ws, 2)
    expect_text(ws["A3"], "SUMMARY")
    expect_style(ws["A3"], BLUE, True, WHITE, "left", "center", False)
    for row in (6, 10, 13):
        expect_empty_row(ws, row)
    for col in "CDE":
        for row in range(3, 13):
            expect(f"{col}{row} empty", ws[f"{col}{row}"].value, None)
    for col, heading in zip("ABCDE", ("Name", "Amount", "Due Day", "Status", "Date Paid")):
        expect_text(ws[f"{col}14"], heading)
        expect_style(ws[f"{col}14"], DARK, True, WHITE, "center", "center", True)
    for col, width in zip("ABCDE", (30, 14, 10, 10, 14)):
        expect(f"width of {col}", ws.column_dimensions[col].width, width + 0.7109375)
    expect("height of row 1", ws.row_dimensions[1].height, 28)
    expect("height of row 14", ws.row_dimensions[14].height, 22)
    for row in range(2, last_row + 1):
        if row != 14:
            expect(f"height of row {row}", ws.row_dimensions[row].height, None)
    expect("last written row", ws.max_row, last_row)
    expect("last written column", ws.max_column, 5)


def check_summary(ws, figures):
    labels = ((4, "Income", True), (5, "Savings brought in", False), (7, "Total outgoings", False),
              (8, "  Paid", False), (9, "  Still unpaid", False), (11, "Remaining", True),
              (12, "TOTAL SAVINGS", True))
    for (row, label, bold), figure in zip(labels, figures):
        expect_text(ws[f"A{row}"], label)
        expect_style(ws[f"A{row}"], None, bold, None, None, None, False)
        expect_number(ws[f"B{row}"], figure)
        colour = (GREEN if figure >= 0 else RED) if label == "Remaining" else BLACK
        expect_style(ws[f"B{row}"], None, bold, colour, None, None, False)


def check_entries(ws, rows):
    for row, content in rows.items():
        if isinstance(content, str):
            expect_text(ws[f"A{row}"], content)
            expect_style(ws[f"A{row}"], CATF, True, DARK, "left", "center", False)
            continue
        name, amount, day, state, date, paid = content
        fill = PAIDF if paid else UNPF
        expect_text(ws[f"A{row}"], name)
        expect_number(ws[f"B{row}"], amount)
        for col, text in zip("CDE", (day, state, date)):
            expect_text(ws[f"{col}{row}"], text)
        for col in "ABCDE":
            horizontal = "right" if col == "B" else "left"
            expect_style(ws[f"{col}{row}"], fill, False, None, horizontal, "center", True)


def main(path, case):
    wb = openpyxl.load_workbook(path)
    expect("sheet titles", wb.sheetnames, ["June 2025"])
    ws = wb.worksheets[0]
    rows = ENTRIES[case]
    category_rows = [row for row, content in rows.items() if isinstance(content, str)]
    expect("merged ranges", sorted(str(r) for r in ws.merged_cells.ranges),
           sorted(["A1:E1", "A3:B3"] + [f"A{row}:E{row}" for row in category_rows]))
    check_frame(ws, max(rows, default=14))
    check_summary(ws, SUMMARY[case])
    check_entries(ws, rows)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
