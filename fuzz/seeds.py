#!/usr/bin/env python3
"""Writes the hand-made seed inputs of fuzz/corpus/ (run from anywhere; existing seeds are overwritten).

The report seeds follow the byte layout read by fuzz_input.h: ordinary months, the hostile and
non-ASCII names of the reports' tests, invalid UTF-8, edge amounts and a damaged month number."""
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def cents(pounds):
    return bytes([2]) + struct.pack(">i", round(pounds * 100))


def edge(index):  # index into the EDGES table of fuzz_input.h
    return bytes([1, index])


def text(raw):
    raw = raw.encode() if isinstance(raw, str) else raw
    assert len(raw) < 255
    return bytes([len(raw)]) + raw


def entry(name, amount, category=0, day=5, paid=0, date=None):
    out = struct.pack(">H", 1) + text(name) + amount + bytes([0])
    out += bytes([category]) if category != 8 else bytes([8]) + text("home_insurance")
    out += bytes([2, day]) if day is not None else bytes([0])
    out += bytes([paid])
    out += bytes([1]) + text(date) if date else bytes([0])
    return out + bytes([0])


def month(number, entries, year=25, summary=None):
    out = bytes([1, year, number]) + cents(2500) + cents(100)
    out += bytes([len(entries)]) + b"".join(entries)
    for value in summary or [cents(2500), cents(100), cents(1180.75), cents(995), cents(185.75),
                             cents(1319.25), cents(1419.25)]:
        out += value
    return out


REPORT_SEEDS = {
    "june": month(6, [entry("Mortgage", cents(950), 0, 1, 1, "2025-06-01"),
                      entry("Gym", cents(30), 6, 5), entry("Card", cents(45), 1, 28, 1, "2025-06-03"),
                      entry("Window cleaner", cents(12), 7, None), entry("Insurance", cents(20), 8, 3)]),
    "hostile": month(12, [entry("'); DROP TABLE months; --", cents(1), 0),
                          entry("<b>&amp;</b> \"q\" 'a'", cents(-12.5), 3, 0),
                          entry("Caf\u00e9 \U0001F600 \u05e9\u05dc\u05d5\u05dd", cents(3.5), 4),
                          entry("tab\there\x01\x7f", cents(0), 2)]),
    "bad_utf8": month(1, [entry(b"\xff\xfe bad \xc3", cents(10), 0), entry(b"\xe2\x82", cents(5), 4, None, 1, "x\x80")]),
    "edges": month(3, [entry("big", edge(2)), entry("tiny", edge(4)), entry("minus zero", edge(1)),
                       entry("inf", edge(10))],
                   summary=[edge(12), edge(2), edge(3), edge(11), edge(0), edge(1), edge(4)]),
    "bad_month": month(13, [entry("x", cents(1))]),
    "empty": month(2, []),
}

TEXT_SEEDS = {
    "parse_amount": ["\u00a31,234.50", "  -\u00a31,000.50  ", "1e308", "1e309", "-0", "1e-9", "1,2,3", "\u00a3",
                     "", "nan", "inf", "0x10", ".5", "5.", "+.e1", "12 34", "\u00a3\u00a3,,7"],
    "parse_month": ["2025-06", " 2025-6 ", "", "   ", "1899-12", "2100-12", "2025-13", "2025--1", "+2025-+1",
                    "2025-06-01", "abcd-ef", "00002025-0006"],
    "parse_whole": ["31", "-0", "+7", " 12 ", "9223372036854775807", "9223372036854775808",
                    "-9223372036854775808", "", "-", "1.0", "\u0661"],
}

DOUBLES = [0.0, -0.0, 1234.5, -12.5, 1e308, 1e-9, 0.005, 2.675, 999999.995, float("inf"), float("nan"),
           1e15 + 0.3, 5e-324]


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("seed-" + name)).write_bytes(data if isinstance(data, bytes) else data.encode())


for target, texts in TEXT_SEEDS.items():
    for i, value in enumerate(texts):
        write(target, str(i), value)
for i, value in enumerate(DOUBLES):
    write("money_text", str(i), struct.pack("<d", value))
for target in ("compose_txt", "compose_html", "export_xlsx"):
    for name, data in REPORT_SEEDS.items():
        write(target, name, data)
