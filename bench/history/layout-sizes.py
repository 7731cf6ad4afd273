#!/usr/bin/env python3
# Bytes per recorded row of candidate history layouts, built from the rows of run 1 of a
# history file (one filled by `build/bench/history_scale_bench fill DIR 1`), in RUNS runs of
# two kinds: "distinct" (every run new items, as runs of distinct keywords give) and
# "recurring" (the same items every run, their sales and expenditure moving for most, the
# price for some). Layouts: v2 (the rows as they are stored now), items (an item table keyed
# by link, each run's rows referring to it), compact (items with the link as a prefix number
# and an integer tail, figures as integers where a decimal reads back the same, the number
# column empty when it is the row's place), compact+blob (the seven figures packed in one
# value), compact+blob-noindex (the same without the index from an item to its runs).
# Usage: bench/history/layout-sizes.py HISTORY_FILE RUNS
import sqlite3, sys, os, re, random

src, runs = sys.argv[1], int(sys.argv[2])
rows = sqlite3.connect(src).execute(
    "SELECT keyword, page, number, title, promotions, monthly_sales, expenditure, days_left, price, "
    "commission, rate, link FROM run_rows WHERE run = 1 ORDER BY seq").fetchall()
print(f"{len(rows)} rows a run, {runs} runs")

def shifted(link, r):
    m = re.match(rb"(.*=)(\d+)$", link)
    return m.group(1) + str(int(m.group(2)) + r * 10**12).encode() if m and r else link

def changed(row, r, rnd):
    # a recurring item a day later: sales, expenditure and days left move for most items,
    # price/commission/rate for a few
    row = list(row)
    if rnd.random() < 0.7:
        s = int(row[5]) + rnd.randint(0, 30) if row[5].isdigit() else row[5]
        row[5] = str(s).encode()
        row[6] = (b"%.2f" % (float(row[6] or b"0") * 1.01)) if row[6] else row[6]
    if rnd.random() < 0.1:
        row[8] = b"%.2f" % (float(row[8] or b"0") * 0.95) if row[8] else row[8]
    return tuple(row)

def pack(text):
    # a canonical decimal as an integer: mantissa * 10 + decimals, else the bytes
    m = re.fullmatch(rb"(-?)(0|[1-9]\d{0,14})(?:\.(\d{1,8}))?", text)
    if m and not (m.group(1) and m.group(2) == b"0" and not m.group(3)):
        d = m.group(3) or b""
        v = int(m.group(2) + d) * 10 + len(d)
        return -v if m.group(1) else v
    return text

def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F; n >>= 7
        if n: out.append(b | 0x80)
        else: out.append(b); return bytes(out)

def packblob(values):
    out = bytearray()
    for t in values:
        p = pack(t)
        if isinstance(p, int) and p >= 0:
            out += varint(p * 2)
        else:
            out += varint(len(t) * 2 + 1) + t
    return bytes(out)

def build(layout, scenario):
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"layout-{layout}-{scenario}.sqlite")
    for s in ("", "-wal", "-journal"):
        if os.path.exists(path + s): os.remove(path + s)
    db = sqlite3.connect(path)
    rnd = random.Random(7)
    if layout == "v2":
        db.executescript("""CREATE TABLE run_rows(run INTEGER NOT NULL, seq INTEGER NOT NULL, keyword BLOB, page INTEGER,
          number BLOB, title BLOB, promotions BLOB, monthly_sales BLOB, expenditure BLOB, days_left BLOB, price BLOB,
          commission BLOB, rate BLOB, link BLOB, is_new INTEGER, PRIMARY KEY(run, seq)) WITHOUT ROWID;
          CREATE INDEX run_rows_by_link ON run_rows(link, run);""")
    else:
        db.executescript("""CREATE TABLE keywords(id INTEGER PRIMARY KEY, text BLOB UNIQUE);
          CREATE TABLE prefixes(id INTEGER PRIMARY KEY, text BLOB UNIQUE);""")
        if layout in ("items", "items+state"):
            db.executescript("""CREATE TABLE items(id INTEGER PRIMARY KEY, link BLOB NOT NULL, title BLOB);
              CREATE UNIQUE INDEX items_by_link ON items(link);""")
        else:
            db.executescript("""CREATE TABLE items(id INTEGER PRIMARY KEY, prefix INTEGER, tail, title BLOB);
              CREATE UNIQUE INDEX items_by_link ON items(tail, prefix);""")
        if layout in ("items", "compact"):
            db.executescript("""CREATE TABLE seen(run INTEGER NOT NULL, seq INTEGER NOT NULL, item INTEGER NOT NULL,
              keyword INTEGER, page INTEGER, number BLOB, promotions, monthly_sales, expenditure, days_left, price,
              commission, rate, is_new INTEGER, PRIMARY KEY(run, seq)) WITHOUT ROWID;
              CREATE INDEX seen_by_item ON seen(item, run);""")
        else:
            db.executescript("""CREATE TABLE seen(run INTEGER NOT NULL, seq INTEGER NOT NULL, item INTEGER NOT NULL,
              keyword INTEGER, page INTEGER, number BLOB, figures BLOB, is_new INTEGER, PRIMARY KEY(run, seq)) WITHOUT ROWID;
              CREATE INDEX seen_by_item ON seen(item, run);""")
            if layout.endswith("noindex"):
                db.execute("DROP INDEX seen_by_item")
    items, kws, prefixes = {}, {}, {}
    total = 0
    for r in range(runs):
        db.execute("BEGIN")
        for seq, row in enumerate(rows, 1):
            if scenario == "distinct":
                row = row[:11] + (shifted(row[11], r),)
            elif r:
                row = changed(row, r, rnd)
            kw, page, number, title, *figs, link = row
            figs = list(figs)
            total += 1
            if layout == "v2":
                db.execute("INSERT INTO run_rows VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           (r + 1, seq, kw, page, number, title, *figs, link, 1))
                continue
            k = kws.setdefault(kw, len(kws) + 1)
            if k == len(kws): db.execute("INSERT OR IGNORE INTO keywords VALUES (?,?)", (k, kw))
            if link not in items:
                iid = len(items) + 1; items[link] = iid
                if layout in ("items", "items+state"):
                    db.execute("INSERT INTO items VALUES (?,?,?)", (iid, link, title))
                else:
                    m = re.match(rb"(.*=)([1-9]\d{0,17})$", link)
                    pre, tail = (m.group(1), int(m.group(2))) if m else (b"", link)
                    p = prefixes.setdefault(pre, len(prefixes) + 1)
                    db.execute("INSERT INTO items VALUES (?,?,?,?)", (iid, p, tail, title))
            iid = items[link]
            num = None if number == str(seq).encode() else number
            if layout in ("items", "compact"):
                vals = [pack(f) for f in figs] if layout == "compact" else figs
                db.execute("INSERT INTO seen VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", (r + 1, seq, iid, k, page, num, *vals, 1))
            else:
                db.execute("INSERT INTO seen VALUES (?,?,?,?,?,?,?,?)", (r + 1, seq, iid, k, page, num, packblob(figs), 1))
        db.execute("COMMIT")
    db.close()
    size = os.path.getsize(path)
    os.remove(path)
    return size / total

for scenario in ("distinct", "recurring"):
    for layout in ("v2", "items", "compact", "compact+blob", "compact+blob-noindex"):
        print(f"{scenario:10} {layout:14} {build(layout, scenario):6.1f} bytes/row", flush=True)
