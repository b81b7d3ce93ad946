"""check_hostile_reports.py FOLDER

FOLDER holds what test_bad_input wrote: names.hex (one name per line, as hex of its bytes, in the order
the report lists them), page.html (the HTML report of a month with those names), plain.html (the same
month with every name "x") and, optionally, month.xlsx (a workbook of the names in xlsx_names.hex).

Checks that the page parses into the same structure as the plain page (the same tags with the same
attributes, in the same nesting), that each entry row's name cell shows its name exactly, and that the
workbook opens with openpyxl and holds each name that a workbook can carry. Prints every problem found
and exits 1 if there was any."""
import pathlib
import re
import sys
from html.parser import HTMLParser

VOID_ELEMENTS = {"meta", "br", "img", "link", "hr", "input"}


class Structure(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.events, self.open, self.names = [], [], []
        self.row_class, self.cells, self.cell = None, [], None

    def handle_starttag(self, tag, attrs):
        self.events.append(("start", tag, tuple(attrs), len(self.open)))
        if tag not in VOID_ELEMENTS:
            self.open.append(tag)
        if tag == "tr":
            self.row_class, self.cells = dict(attrs).get("class"), []
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.events.append(("unbalanced", tag))
        else:
            self.open.pop()
        self.events.append(("end", tag, len(self.open)))
        if tag == "td" and self.cell is not None:
            self.cells.append(self.cell)
            self.cell = None
        elif tag == "tr" and self.row_class in ("paid", "unpaid"):
            self.names.append(self.cells[0] if self.cells else None)

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def parse(path):
    parser = Structure()
    parser.feed(path.read_bytes().decode("utf-8", "surrogateescape"))
    parser.close()
    return parser


def workbook_can_carry(name):
    # XML 1.0 has no way to write NUL, and the writer hands libxlsxwriter C strings: a cell ends at one.
    # An empty name leaves its cell empty.
    return "\x00" not in name and name != ""


def as_excel_reads(value):
    """Control characters are stored as _xHHHH_, which Excel turns back into the character (openpyxl does not)."""
    if not isinstance(value, str):
        return value
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def main(folder):
    folder = pathlib.Path(folder)
    names = [bytes.fromhex(line).decode("utf-8", "surrogateescape")
             for line in (folder / "names.hex").read_text().splitlines()]
    problems = []
    page, plain = parse(folder / "page.html"), parse(folder / "plain.html")
    if page.events != plain.events:
        for i, (a, b) in enumerate(zip(page.events, plain.events)):
            if a != b:
                problems.append(f"page structure differs at event {i}: {a!r} instead of {b!r}")
                break
        else:
            problems.append(f"page has {len(page.events)} tag events, the plain page {len(plain.events)}")
    if page.open:
        problems.append(f"tags left open: {page.open}")
    if page.names != names:
        for name, shown in zip(names, page.names):
            if name != shown:
                problems.append(f"name cell shows {shown[:60]!r} for {name[:60]!r}")
        if len(page.names) != len(names):
            problems.append(f"{len(page.names)} entry rows for {len(names)} names")

    xlsx = folder / "month.xlsx"
    if xlsx.exists():
        import openpyxl
        try:
            sheet = openpyxl.load_workbook(xlsx).active
        except Exception as failure:  # a broken file is the fault this looks for
            problems.append(f"openpyxl cannot open the workbook: {failure!r}")
        else:
            cells = [as_excel_reads(cell.value) for row in sheet.iter_rows() for cell in row]
            for name in [bytes.fromhex(line).decode("utf-8")
                         for line in (folder / "xlsx_names.hex").read_text().splitlines()]:
                if workbook_can_carry(name) and name not in cells:
                    problems.append(f"workbook lacks the name {name[:60]!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
