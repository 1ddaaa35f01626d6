"""Checks orvenplt's web page: HTML5 that html5lib parses in strict mode
without an error, nothing in it that loads or runs anything (no script,
image, frame, link, style URL or event handler; no URL but the SVG
namespace), ids unique across its charts, and its tables against the
records of ORVEN.STA, read here apart from the program (stat_records.py): the
busiest areas and uplinks of the last 7 days, the last 30 days and all
time (files, bytes, share of bytes, the totals) and the areas quiet for
30 days with their last file's date. The tags given after --tags must
show as the text of a table's row header.

usage: check_page.py page.html ORVEN.STA today [--tags TAG...]
prints what differs and exits 1, or exits 0.
"""
import collections
import datetime
import re
import sys

import html5lib

from stat_records import area_of, dated_records, uplink_of

SVG_NAMESPACE = "http://www.w3.org/2000/svg"
LOADING = {"script", "img", "iframe", "frame", "object", "embed", "link", "base", "image",
           "use", "audio", "video", "source", "foreignObject", "a"}


def records(path, today):
    for date, fields in dated_records(path, today):
        area = "".join("?" if ord(c) < 32 or ord(c) == 127 else c for c in area_of(fields))
        yield date, area.rstrip(" "), uplink_of(fields), fields[7]


def local(tag):
    return tag.split("}")[-1]


def text(element):
    return "".join(element.itertext())


def tables_by_caption(root):
    found = {}
    for table in root.iter("{http://www.w3.org/1999/xhtml}table"):
        caption = table.find("{http://www.w3.org/1999/xhtml}caption")
        found[text(caption)] = table
    return found


def rows_of(table, section):
    body = table.find("{http://www.w3.org/1999/xhtml}" + section)
    rows = []
    for tr in body.findall("{http://www.w3.org/1999/xhtml}tr"):
        cells = [c for c in tr if local(c.tag) in ("th", "td")]
        rows.append([text(c) for c in cells])
    return rows


def number(cell):
    return int(cell.replace(",", ""))


def weekly(recs, group, today):
    """The group's bytes in each of the last 12 weeks (Monday to Sunday), oldest first."""
    monday = today - datetime.timedelta(today.weekday())
    weeks = [0] * 12
    for date, g, size in recs:
        back = (monday - (date - datetime.timedelta(date.weekday()))).days // 7
        if g == group and 0 <= back < 12:
            weeks[11 - back] += size
    return weeks


def check_trend(problems, name, group, polyline, weeks):
    top = max(weeks)
    want = [f"{18 - (w / top if top else 0) * 16:.1f}" for w in weeks]
    got = [point.split(",")[1] for point in polyline.get("points").split()]
    if got != want:
        problems.append(f"{name}: {group!r} trend {got}, not {want}")


def check_top(problems, table, name, recs, first, today, kind):
    files, sizes = collections.Counter(), collections.Counter()
    for date, group, size in recs:
        if date >= first:
            files[group] += 1
            sizes[group] += size
    total = sum(sizes.values())
    rows = [r for r in rows_of(table, "tbody") if len(r) == 5]
    lines = list(table.iter("{http://www.w3.org/2000/svg}polyline"))
    if len(lines) != len(rows):
        problems.append(f"{name}: {len(lines)} trend lines for {len(rows)} rows")
    for row, line in zip(rows, lines):
        check_trend(problems, name, row[0], line, weekly(recs, row[0], today))
    expected = sorted(sizes.values(), reverse=True)[:10]
    if [number(r[2]) for r in rows] != expected:
        problems.append(f"{name}: bytes {[r[2] for r in rows]}, not {expected}")
    for group, f, b, share, _ in rows:
        if (number(f), number(b)) != (files[group], sizes[group]):
            problems.append(f"{name}: {group!r} {f} files {b} bytes, "
                            f"not {files[group]} and {sizes[group]}")
        want = f"{100 * sizes[group] / total:.1f}\u00a0%"
        if share != want:
            problems.append(f"{name}: {group!r} share {share!r}, not {want!r}")
    foot = rows_of(table, "tfoot")[0]
    want = [f"All {len(files)} {kind if len(files) != 1 else kind[:-1]}", f"{sum(files.values()):,}", f"{total:,}"]
    if foot[:3] != want:
        problems.append(f"{name}: totals {foot[:3]}, not {want}")


def check_quiet(problems, found, recs, today):
    last = {}
    for date, area, _, _ in recs:
        last[area] = max(last.get(area, date), date)
    quiet = {a: d for a, d in last.items() if d <= today - datetime.timedelta(30)}
    table = found.get("Quiet areas, the most recently quiet first")
    shown = {}
    if table is not None:
        for area, date in rows_of(table, "tbody"):
            shown[area] = datetime.datetime.strptime(date, "%d %b %Y").date()
    if len(quiet) <= 100 and shown != quiet:
        problems.append(f"quiet areas {shown}, not {quiet}")


def check_safety(problems, page, root):
    for match in re.finditer(r"https?:|//", page):
        if not page.startswith(SVG_NAMESPACE, match.start()) and \
                not page.startswith("//www.w3.org/2000/svg", match.start()):
            problems.append(f"a URL at {match.start()}: {page[match.start():match.start() + 40]!r}")
    ids = collections.Counter()
    for element in root.iter():
        if not isinstance(element.tag, str):
            continue
        if local(element.tag) in LOADING:
            problems.append(f"a <{local(element.tag)}> element")
        for attribute, value in element.attrib.items():
            if local(attribute).lower().startswith("on") or "url(" in value and "url(#" not in value:
                problems.append(f"<{local(element.tag)} {attribute}={value!r}>")
            if local(attribute) == "id":
                ids[value] += 1
    problems.extend(f"id {i!r} {n} times" for i, n in ids.items() if n > 1)


def main(args):
    tags = args[args.index("--tags") + 1:] if "--tags" in args else []
    page_path, stat_path, today = args[0], args[1], datetime.date.fromisoformat(args[2])
    page = open(page_path, encoding="utf-8").read()
    problems = []
    try:
        root = html5lib.HTMLParser(strict=True).parse(page)
    except html5lib.html5parser.ParseError as error:
        print(f"{page_path}: {error}")
        return 1
    check_safety(problems, page, root)
    recs = list(records(stat_path, today))
    found = tables_by_caption(root)
    spans = {"the last 7 days": today - datetime.timedelta(6),
             "the last 30 days": today - datetime.timedelta(29),
             "all time": datetime.date.min}
    for kind, column in (("areas", 1), ("uplinks", 2)):
        groups = [(r[0], r[column], r[3]) for r in recs]
        for span, first in spans.items():
            name = f"The busiest {kind}, {span}"
            if name not in found:
                problems.append(f"no table {name!r}")
                continue
            check_top(problems, found[name], name, groups, first, today, kind)
    check_quiet(problems, found, recs, today)
    headers = {text(th) for th in root.iter("{http://www.w3.org/1999/xhtml}th")}
    problems.extend(f"no row of {tag!r}" for tag in tags if tag not in headers)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
