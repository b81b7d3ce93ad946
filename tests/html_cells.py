"""Prints what a browser would show of a report page's table: one line per row, the row's class,
then each cell's text, separated by tabs; then the page title and the heading."""
import sys
from html.parser import HTMLParser


VOID_ELEMENTS = {"meta", "br", "img", "link", "hr", "input"}


class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell, self.texts, self.open = [], None, None, {}, []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID_ELEMENTS:
            self.open.append(tag)
        if tag == "tr":
            self.row = [dict(attrs).get("class", "")]
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if self.open and self.open[-1] == tag:
            self.open.pop()
        if tag in ("td", "th") and self.row is not None:
            self.row.append(self.cell)
            self.cell = None
        elif tag == "tr":
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        elif self.open and self.open[-1] in ("title", "h1"):
            self.texts[self.open[-1]] = self.texts.get(self.open[-1], "") + data


parser = Cells()
with open(sys.argv[1], encoding="utf-8") as page:
    parser.feed(page.read())
parser.close()
for row in parser.rows:
    print("\t".join(row))
print("title\t" + parser.texts.get("title", ""))
print("h1\t" + parser.texts.get("h1", ""))
print("unclosed\t" + ",".join(parser.open))
