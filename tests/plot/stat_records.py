"""The records of ORVEN.STA as the table and page checks read them, apart
from the program: struct on the file's bytes, the dates by Python's
calendar, the tags upper-cased in ASCII and read in code page 437."""
import datetime
import struct

RECORD = struct.Struct("<4H3HI4s20s40s")


def uplink_of(fields):
    zone, net, node, point = fields[0:4]
    return f"{zone}:{net}/{node}" + (f".{point}" if point else "")


def area_of(fields):
    tag = fields[10].split(b"\0")[0]
    return bytes(c - 32 if 97 <= c <= 122 else c for c in tag).decode("cp437")


def dated_records(path, today):
    """(date, fields) of each whole record with a real date up to today."""
    data = open(path, "rb").read()
    for at in range(0, len(data) - RECORD.size + 1, RECORD.size):
        fields = RECORD.unpack_from(data, at)
        day, month, year = fields[4:7]
        try:
            date = datetime.date(year, month, day)
        except ValueError:
            continue
        if date <= today:
            yield date, fields
