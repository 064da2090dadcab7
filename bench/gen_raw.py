#!/usr/bin/env python3
"""Writes a deterministic raw logger file of about the given size.

Shape: one record a second, date and time as local standard time, twelve
readings with two or three decimals, a trailing separator; the recording
starts a day before the change to summer time of 2026 (29 March) and has a
pause of a few minutes every 200 000 records.

    gen_raw.py SIZE_MB OUTPUT [CONFIG_OUTPUT]
"""
import datetime
import math
import sys

CONFIG = (
    "Kanal;Offset;Faktor;Ausgabe\r\n"
    "Minzeit=60\r\n"
    "T_vorlauf;0;1;1\r\nT_ruecklauf;0;1;1\r\nT_aussen;-19,1;0,1;1\r\nFeuchte;0;0,1;1\r\n"
    "Druck;1000;1;1\r\nSpannung;0;0,001;1\r\nStrom;2,5;-2,5;1\r\nDrehzahl;0;1;0\r\n"
    "Leistung;0;0,01;1\r\nZaehler;0;1;0\r\nFluss;0,5;1,25;1\r\nStatus;0;1;0\r\n"
)


def main() -> None:
    size = int(float(sys.argv[1]) * 1_000_000)
    out_path = sys.argv[2]
    if len(sys.argv) > 3:
        with open(sys.argv[3], "w", newline="") as f:
            f.write(CONFIG)
    # A pool of reading tails, reused in a fixed order: formatting numbers for
    # every line would make the generator, not the tool, the slow part.
    tails = []
    for i in range(4099):
        a = 45.0 + 15 * math.sin(i / 97)
        b = a - 8.5 + (i % 13) / 10
        c = 592.4 + 60 * math.sin(i / 311)
        r = [
            "%.2f" % a, "%.2f" % b, "%.1f" % c, "%d" % (500 + (i * 37) % 400),
            "%.2f" % (1013.2 + 3 * math.sin(i / 53)), "%d" % (12650 - (i * 7) % 900),
            "%.3f" % (2.5 + 0.9 * abs(math.sin(i / 5))), "%d" % (1400 + (i * 11) % 300),
            "%.2f" % (2200 + 300 * math.sin(i / 17)), "%d" % (100000 + i),
            "%.3f" % (0.5 + (i % 1000) / 997), "%d" % (i % 4),
        ]
        tails.append("," + ",".join(r) + ",\n")
    t = datetime.datetime(2026, 3, 28, 0, 0, 0)
    one = datetime.timedelta(seconds=1)
    written = 0
    n = 0
    with open(out_path, "w", newline="\r\n", buffering=1 << 20) as f:
        f.write("Datum,Zeit,T_vorlauf,T_ruecklauf,T_aussen,Feuchte,Druck,Spannung,Strom,Drehzahl,Leistung,Zaehler,Fluss,Status\n")
        day = None
        prefix = ""
        chunk = []
        while written < size:
            if t.date() != day:
                day = t.date()
                prefix = t.strftime("%d.%m.%Y,")
            s = t.second
            m = t.minute
            h = t.hour
            line = "%s%02d:%02d:%02d%s" % (prefix, h, m, s, tails[n % 4099])
            chunk.append(line)
            written += len(line) + 1
            n += 1
            if n % 200_000 == 0:
                chunk.append("Logger neu gestartet\n")
                t += datetime.timedelta(minutes=7)
            t += one
            if len(chunk) >= 10_000:
                f.write("".join(chunk))
                chunk.clear()
        f.write("".join(chunk))


if __name__ == "__main__":
    main()
