#!/usr/bin/python3
"""The same report work done the usual way in Python, as a yardstick:
pandas reads the report query through psycopg2, filters, groups and sorts
the frame, and writes the grid's columns with to_excel through openpyxl.

    pandas_pipeline.py load QUERYFILE DB
    pandas_pipeline.py ops QUERYFILE DB RUNS
    pandas_pipeline.py export QUERYFILE LAYOUTFILE DB OUTFILE
    pandas_pipeline.py sql QUERYFILE DB RUNS

"sql" is no pandas: the document-number keystrokes asked of the database
itself, as a user of plain SQL would, over the indexes scripts/bench makes.

The connection is the client's: 127.0.0.1 over SSL as vek, the port and the
password from WTALVOR_BENCH_PORT and WTALVOR_BENCH_PASSWORD. Each command
prints one JSON line; timings are in seconds, the first of RUNS+1 runs is the
warm-up.
"""
import contextlib
import json
import os
import sys
import time
import warnings

import pandas
import psycopg2

# The grid's filter-row keystrokes (see wt_bench): three equality filters, a
# prefix pattern, and back to no filter; under "Partner" and "DocNumber".
PARTNER_TYPED = ["a", "ag", "agr", "agr%"]
DOC_NUMBER_TYPED = ["d", "d4", "d42", "d42%"]
SUMS = ["val_mon_lei", "rest_mon_com_1_30_mon_raportare", "rest_mon_com_31_60_mon_raportare",
        "rest_mon_com_61_90_mon_raportare"]
# The database's own ways of asking what the filter row asks: ILIKE (the
# trigram index), and the lower-cased text compared with LIKE (its
# text_pattern_ops index, which serves equality and prefixes).
SQL_CONDITIONS = {"ilike": "nr_doc ilike %s", "lower like": "lower(nr_doc) like lower(%s)"}


def keystrokes(typed):
    """(step name, text) typed one character at a time and deleted again."""
    deleted = typed[-2::-1] + [""]
    return [(f'"{k}"', k) for k in typed] + [(f'back to "{k}"', k) for k in deleted]


def connect(database):
    return psycopg2.connect(host=os.environ.get("WTALVOR_BENCH_HOST", "127.0.0.1"),
                            port=os.environ["WTALVOR_BENCH_PORT"], dbname=database,
                            user="vek", password=os.environ["WTALVOR_BENCH_PASSWORD"],
                            sslmode="require")


def memory_kb():
    """VmRSS and VmHWM of this process."""
    values = {}
    with open("/proc/self/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values["VmRSS"], values["VmHWM"]


def read_report(query_file, database):
    with open(query_file) as text, contextlib.closing(connect(database)) as connection:
        query = text.read()
        with warnings.catch_warnings():
            # pandas prefers SQLAlchemy; a DBAPI connection works the same.
            warnings.simplefilter("ignore", UserWarning)
            return pandas.read_sql(query, connection)


def read_layout(layout_file):
    columns, sums = [], []
    with open(layout_file) as layout:
        for line in layout:
            kind, *fields = line.rstrip("\n").split("\t")
            if kind == "column":
                columns.append((fields[0], fields[2]))
            elif kind == "sum":
                sums.append(fields[0])
    return columns, sums


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result


def load(query_file, database):
    rss_before, _ = memory_kb()
    seconds, frame = timed(lambda: read_report(query_file, database))
    _, peak = memory_kb()
    return {"rows": len(frame), "seconds": seconds, "rssBeforeKb": rss_before, "peakKb": peak}


def filtered(frame, folded_partner, keystroke):
    """The grid's rule: a text with % is a pattern (here a prefix), any other
    text asks for equality; both ignore case; an empty text keeps all."""
    if not keystroke:
        return frame
    if keystroke.endswith("%") and "%" not in keystroke[:-1]:
        return frame[folded_partner.str.startswith(keystroke[:-1])]
    return frame[folded_partner == keystroke]


def timed_sequences(steps, runs):
    """Each sequence of (name, work) run runs+1 times, every step timed."""
    return {name: {"steps": [step for step, _ in sequence],
                   "runs": [[timed(work)[0] for _, work in sequence] for _ in range(runs + 1)]}
            for name, sequence in steps.items()}


def ops(query_file, database, runs):
    frame = read_report(query_file, database)
    # Folded once, as the grid folds each distinct text once.
    folded_partner = frame["partener"].str.lower()
    folded_doc_number = frame["nr_doc"].str.lower()

    def filter_steps(folded, typed):
        return [(name, lambda k=k: filtered(frame, folded, k)[SUMS].sum())
                for name, k in keystrokes(typed)]

    steps = {
        "filter": filter_steps(folded_partner, PARTNER_TYPED),
        "filter unique": filter_steps(folded_doc_number, DOC_NUMBER_TYPED),
        "group": [("group by Partner, Curr.",
                   lambda: frame.groupby(["partener", "moneda"])[SUMS].sum())],
        "group unique": [("group by DocNumber", lambda: frame.groupby("nr_doc")[SUMS].sum())],
        "sort": [("sort by DocValue", lambda: frame.sort_values("val_mon", kind="stable"))],
        "sort unique": [("sort by DocNumber",
                         lambda: frame.sort_values("nr_doc", kind="stable"))],
    }
    return dict(timed_sequences(steps, runs), rows=len(frame))


def sql(query_file, database, runs):
    """Each keystroke a query of the passing report rows' count and sums; the
    server takes the condition into the report's scan of the documents."""
    with open(query_file) as text:
        report = text.read().rstrip().rstrip(";").replace("%", "%%")
    totals = ", ".join(f"sum({field})" for field in SUMS)
    with contextlib.closing(connect(database)) as connection:
        cursor = connection.cursor()

        def ask(condition, text):
            where = f" where {condition}" if text else ""
            cursor.execute(f"select count(*), {totals} from ({report}) as report{where}",
                           (text,) if text else None)
            return cursor.fetchall()

        steps = {name: [(step, lambda c=condition, k=k: ask(c, k))
                        for step, k in keystrokes(DOC_NUMBER_TYPED)]
                 for name, condition in SQL_CONDITIONS.items()}
        return timed_sequences(steps, runs)


def export(query_file, layout_file, database, out_file):
    columns, _ = read_layout(layout_file)

    def pipeline():
        frame = read_report(query_file, database)
        shown = frame[[field for field, _ in columns]]
        shown.columns = [caption for _, caption in columns]
        shown.to_excel(out_file, engine="openpyxl", index=False,
                       sheet_name="ReceivablesPayablesAgingAnalysi")
        return len(frame)

    seconds, rows = timed(pipeline)
    return {"rows": rows, "seconds": seconds}


def main(args):
    commands = {
        ("load", 2): lambda: load(*args[1:]),
        ("ops", 3): lambda: ops(args[1], args[2], int(args[3])),
        ("export", 4): lambda: export(*args[1:]),
        ("sql", 3): lambda: sql(args[1], args[2], int(args[3])),
    }
    command = commands.get((args[0] if args else "", len(args) - 1))
    if not command:
        sys.exit(__doc__)
    print(json.dumps(command()))


if __name__ == "__main__":
    main(sys.argv[1:])
