"""Converts the example and a generated raw file with and without the
decimal comma, imports every table into LibreOffice Calc headless (as a user
would: with German settings for the comma, with settings per column for the
point) and reads the cells back from the saved workbook: every reading a
number equal to the table's text, every date a date, every time a time, and
date plus time the row's instant; the header's names as the configuration
spells them, from Windows-1252 and from UTF-8.

Usage: import_test.py <tabwerk> <examples folder> <work folder> <soffice>
"""

import datetime
import os
import shutil
import subprocess
import sys
import time

import openpyxl

TABWERK, EXAMPLES, WORK, SOFFICE = sys.argv[1:5]
GERMAN = 1031
# LibreOffice's character set codes (rtl_TextEncoding).
CHARSET = {"cp1252": 1, "utf-8": 76}
# Column format codes of the CSV filter.
STANDARD, DATE_DMY, US_ENGLISH = 1, 4, 10

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def convert(name, config, raw):
    """Writes config and raw (bytes) into WORK and converts them: the table's bytes."""
    folder = os.path.join(WORK, name)
    os.makedirs(folder)
    for file, data in (("config.txt", config), ("roh.txt", raw)):
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)
    env = dict(os.environ, TZ="Europe/Berlin")
    subprocess.run([TABWERK, "roh.txt", "config.txt", "tabelle.csv"], cwd=folder, env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(folder, "tabelle.csv"), "rb") as f:
        return folder, f.read()


def filter_options(charset, columns, comma):
    """The CSV filter's options in full: separator ';', text delimiter '"',
    charset, from line 1, formats per column, language German, quoted fields
    not as text, special numbers (dates, times) detected."""
    if comma:
        formats = ""  # Standard throughout: German settings read 20,2 and 28.03.2026
    else:
        formats = "/".join("%d/%d" % (c, DATE_DMY if c == 1 else STANDARD if c == 2 else US_ENGLISH)
                           for c in range(1, columns + 1))
    return "CSV:59,34,%d,1,%s,%d,false,true" % (CHARSET[charset], formats, GERMAN)


def import_table(folder, options):
    """Imports tabelle.csv into Calc with its own profile, saves it as xlsx
    and returns the first sheet's rows of cell values."""
    profile = os.path.join(folder, "profile-" + str(time.monotonic_ns()))
    out = os.path.join(folder, "xlsx")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run([SOFFICE, "-env:UserInstallation=file://" + profile, "--headless", "--infilter=" + options,
                    "--convert-to", "xlsx", "--outdir", out, os.path.join(folder, "tabelle.csv")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    book = openpyxl.load_workbook(os.path.join(out, "tabelle.xlsx"))
    return [list(row) for row in book.worksheets[0].iter_rows(values_only=True)]


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def check_import(what, table, charset, names, comma):
    folder, data = table
    bom = data.startswith(b"\xef\xbb\xbf")
    text = data[3:].decode(charset) if bom else data.decode(charset)
    lines = text.split("\r\n")[:-1]
    header = lines[0].split(";")
    check(header == ["Datum", "Zeit"] + names, "%s: the table's header %r" % (what, header))
    options = filter_options(charset, len(header), comma)
    rows = import_table(folder, options)
    print("%s (%s): %d rows; %s" % (what, options, len(rows), rows[1:4]))
    check(len(rows) == len(lines), "%s: %d rows imported of %d" % (what, len(rows), len(lines)))
    check(rows and rows[0] == header, "%s: header as imported %r" % (what, rows[0] if rows else None))
    for n, (line, row) in enumerate(zip(lines[1:], rows[1:]), start=2):
        cells = line.split(";")
        row = row + [None] * (len(cells) - len(row))
        instant = datetime.datetime.strptime(cells[0] + " " + cells[1], "%d.%m.%Y %H:%M:%S")
        date, clock = row[0], row[1]
        if not (isinstance(date, datetime.datetime) and date.time() == datetime.time(0)
                and isinstance(clock, datetime.time)):
            check(False, "%s, row %d: date %r and time %r for %s" % (what, n, date, clock, line))
            continue
        # A2+B2: the day's serial number and the fraction of the day.
        summed = date + datetime.timedelta(hours=clock.hour, minutes=clock.minute, seconds=clock.second)
        check(summed == instant, "%s, row %d: date plus time %s, not %s" % (what, n, summed, instant))
        for c, (cell, value) in enumerate(zip(cells[2:], row[2:]), start=3):
            if cell == "":
                check(value is None, "%s, row %d, column %d: %r for an empty cell" % (what, n, c, value))
                continue
            want = float(cell.replace(",", "."))
            check(is_number(value) and value == want,
                  "%s, row %d, column %d: %r for %r" % (what, n, c, value, cell))
    return rows


def generated_raw():
    """A raw file of the example's form: two days of 10-minute records with
    pauses (gap rows), negative readings, negative zero and an empty cell."""
    lines = []
    t = datetime.datetime(2026, 3, 28, 22, 0, 0)
    for i in range(60):
        t += datetime.timedelta(minutes=10 if i % 17 else 95)
        a = "%.2f" % (-5 + i * 0.37)
        b = "" if i == 20 else "%.3f" % ((i - 30) * 0.0101)
        c = "-0" if i == 5 else str(1000 - i * 7)
        lines.append("%s;%s;%s;%s;%s;" % (t.strftime("%d.%m.%Y"), t.strftime("%H:%M:%S"), a.replace(".", ","),
                                          b.replace(".", ","), c))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


NAMES = ["Temp außen °C", "Spannung µV", "Zähler"]


def generated_config(charset, comma):
    text = "Kanal;Offset;Faktor;Ausgabe\r\nSeparator=59\r\nMinzeit=1800\r\n"
    if comma:
        text += "Dezimalzeichen=44\r\n"
    text += "%s;0;1;1\r\n%s;0;-1000;1\r\n%s;0;0,1;1\r\n" % tuple(NAMES)
    return text.encode(charset)


def main():
    with open(os.path.join(EXAMPLES, "config.txt"), "rb") as f:
        example_config = f.read()
    with open(os.path.join(EXAMPLES, "rohdaten.txt"), "rb") as f:
        example_raw = f.read()
    example_names = ["T_innen", "T_aussen", "Feuchte", "Druck", "Spannung, Akku", "Strom"]
    raw = generated_raw()

    shown = {}
    for comma in (False, True):
        mark = "comma" if comma else "point"
        config = (b"Dezimalzeichen=44\r\n" if comma else b"") + example_config
        table = convert("example-" + mark, config, example_raw)
        check(not table[1].startswith(b"\xef\xbb\xbf"), "example, %s: no byte order mark before ASCII names" % mark)
        shown[mark] = check_import("example, " + mark, table, "cp1252", example_names, comma)
        for charset in ("utf-8", "cp1252"):
            table = convert("generated-%s-%s" % (charset, mark), generated_config(charset, comma), raw)
            bom = table[1].startswith(b"\xef\xbb\xbf")
            check(bom == (comma and charset == "utf-8"), "generated, %s, %s: byte order mark %s" % (charset, mark, bom))
            check_import("generated, %s, %s" % (charset, mark), table, charset, NAMES, comma)

    # The point table under plain German settings: the readings are no
    # numbers (the per-column settings above are what makes them right).
    folder, _ = convert("example-point-german", example_config, example_raw)
    rows = import_table(folder, "CSV:59,34,1,1,,%d,false,true" % GERMAN)
    check(not all(is_number(v) for row in rows[1:] for v in row[2:] if v is not None),
          "the point table with German settings: every reading a number")

    for mark in ("point", "comma"):
        print("example, %s, as LibreOffice read it:" % mark)
        for row in shown[mark][:4]:
            print("  %r" % (row,))
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all imports right")
    return 0


if __name__ == "__main__":
    sys.exit(main())
