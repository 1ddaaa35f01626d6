"""Checks orvenplt's CSV table against the records of ORVEN.STA, read here
apart from the program (stat_records.py): the periods run without a gap from
the earliest record (or the start given) to today, and each holds, for
every group, the files and bytes of the records whose dates it holds (a
period without traffic as one row with no group), and the running column
marks the period that holds today.

usage: check_table.py ORVEN.STA table.csv today [first-day] [--uplinks]
prints what differs and exits 1, or exits 0.
"""
import collections
import csv
import datetime
import sys

from stat_records import area_of, dated_records, uplink_of


def records(path, uplinks, today):
    for date, fields in dated_records(path, today):
        yield date, uplink_of(fields) if uplinks else area_of(fields), fields[7]


def main(args):
    uplinks = "--uplinks" in args
    args = [a for a in args if a != "--uplinks"]
    today = datetime.date.fromisoformat(args[2])
    recs = list(records(args[0], uplinks, today))
    first = min(r[0] for r in recs)
    if len(args) > 3:
        first = max(first, datetime.date.fromisoformat(args[3]))
    with open(args[1], newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    periods = []
    for row in rows:
        span = (datetime.date.fromisoformat(row["period_start"]),
                datetime.date.fromisoformat(row["period_end"]))
        if not periods or periods[-1] != span:
            periods.append(span)
    problems = []
    if periods[0][0] != first or periods[-1][1] != today:
        problems.append(f"range {periods[0][0]} to {periods[-1][1]}, not {first} to {today}")
    for (start, end), (after, _) in zip(periods, periods[1:] + [(today + datetime.timedelta(1), 0)]):
        if start > end or after != end + datetime.timedelta(1):
            problems.append(f"period {start} to {end}, then {after}")
    expected = collections.Counter()
    for date, group, size in recs:
        if date < first:
            continue
        span = next(p for p in periods if p[0] <= date <= p[1])
        expected[span, group, "files"] += 1
        expected[span, group, "bytes"] += size
    for row in rows:
        span = (datetime.date.fromisoformat(row["period_start"]),
                datetime.date.fromisoformat(row["period_end"]))
        if row["running"] != ("1" if span[1] == today else "0"):
            problems.append(f"{span[0]} to {span[1]}: running {row['running']}")
    for span in periods:
        for kind in ("files", "bytes"):
            got = collections.Counter()
            for row in rows:
                if (row["period_start"], row["period_end"]) == tuple(map(str, span)):
                    got[row["group"]] += int(row[kind])
            if got.pop("", 0) != 0:
                problems.append(f"{span[0]} to {span[1]}: traffic without a group")
            want = {g: v for (s, g, k), v in expected.items() if s == span and k == kind}
            for group in set(want) | set(got):
                if got[group] != want.get(group, 0):
                    problems.append(f"{span[0]} to {span[1]} {group}: {kind} {got[group]}, "
                                    f"not {want.get(group, 0)}")
    print("\n".join(problems[:20]))
    return 1 if problems else 0


sys.exit(main(sys.argv[1:]))
