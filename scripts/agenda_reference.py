#!/usr/bin/python3
"""The occurrences of a few days of an iCalendar file, as another calendar
program (icalendar with recurring_ical_events) computes them, in the line
format of `dmtool agenda`:

    DATE<TAB>TIME<TAB>SUBJECT<TAB>LOCATION<TAB>CATEGORIES

usage: agenda_reference.py FILE YYYY-MM-DD DAYS

Times are in the process's time zone (TZ); floating times are taken as they
are. The file may hold several calendars one after the other, and components
without their VCALENDAR wrapper (each is read as its own calendar). As in the
store, a UID names one series: a later VEVENT with the same UID (and the same
RECURRENCE-ID, for overrides) replaces the earlier one. A TZID means the
VTIMEZONE of the calendar it is used in (another calendar's when its own has
none).

An event is listed on every day that [start, end) touches (a zero-length event
on the day of its start); all-day events first, then by start, equal starts by
subject without case, then by their order in the file. Categories are the
event's CATEGORIES values in order, without repeats (compared without case),
joined with ", ".
"""

import datetime as dt
import os
import re
import sys
import zoneinfo

import dateutil.tz

import icalendar
import recurring_ical_events


def local_zone():
    """The process's time zone with its rules (not today's offset alone)."""
    name = os.environ.get("TZ", "").lstrip(":")
    if name:
        try:
            return zoneinfo.ZoneInfo(name)
        except Exception:  # noqa: BLE001 - a TZ text that is not a zone name
            pass
    return dateutil.tz.tzlocal()


def split_calendars(text):
    """The file's calendars: each VCALENDAR block, and each bare top-level
    component (VEVENT, VTODO, VTIMEZONE) wrapped in a calendar of its own."""
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    # Unfold first so that BEGIN/END are whole lines.
    unfolded = []
    for line in lines:
        if line[:1] in (" ", "\t") and unfolded:
            unfolded[-1] += line[1:]
        else:
            unfolded.append(line)
    blocks, current, depth, wrapper = [], [], 0, False
    for line in unfolded:
        upper = line.strip().upper()
        if upper.startswith("BEGIN:"):
            if depth == 0:
                current = []
                wrapper = upper == "BEGIN:VCALENDAR"
            depth += 1
            current.append(line)
        elif upper.startswith("END:") and depth > 0:
            current.append(line)
            depth -= 1
            if depth == 0:
                body = current if wrapper else (["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//reference//EN"] +
                                                current + ["END:VCALENDAR"])
                blocks.append("\r\n".join(body) + "\r\n")
        elif depth > 0:
            current.append(line)
    return blocks


def merged_series(text):
    """The last definition of every series and override, each with the time
    zones of its own calendar (a TZID means the VTIMEZONE of the calendar it
    is used in; other calendars' definitions only when its own has none), and
    the order in which each UID first came."""
    first_zones, events, order = {}, {}, {}
    skipped = 0
    for block in split_calendars(text):
        try:
            cal = icalendar.Calendar.from_ical(block)
        except Exception:  # noqa: BLE001 - a calendar the reader refuses
            skipped += 1
            continue
        zones = {}
        for comp in cal.walk("VTIMEZONE"):
            zones.setdefault(str(comp.get("TZID")), comp)
            first_zones.setdefault(str(comp.get("TZID")), comp)
        for comp in cal.walk("VEVENT"):
            if comp.get("DTSTART") is None:
                skipped += 1
                continue
            uid = str(comp.get("UID", "")) or "no-uid-%d" % len(events)
            rid = comp.get("RECURRENCE-ID")
            key = (uid, rid.to_ical().decode() if rid is not None else "")
            events[key] = (comp, zones)
            order.setdefault(uid, len(order))
    return events, first_zones, order, skipped


def per_series(events, first_zones):
    """One calendar per UID (its series and overrides with their zones), so
    that a series the reference cannot expand leaves the others. RDATE values
    the reader could not parse are dropped (the importer skips them too)."""
    by_uid = {}
    for (uid, _), (comp, zones) in events.items():
        if "RDATE" in comp:
            values = comp.get("RDATE")
            values = values if isinstance(values, list) else [values]
            kept = [v for v in values if v is not None and getattr(v, "dts", None) is not None]
            del comp["RDATE"]
            for v in kept:
                comp.add("RDATE", v)
        by_uid.setdefault(uid, []).append((comp, zones))
    for uid, comps in by_uid.items():
        one = icalendar.Calendar()
        one.add("VERSION", "2.0")
        one.add("PRODID", "-//reference//EN")
        zones = {}
        for _, own in comps:
            for tzid, z in own.items():
                zones.setdefault(tzid, z)
        for tzid, z in first_zones.items():
            zones.setdefault(tzid, z)
        for z in zones.values():
            one.add_component(z)
        for c, _ in comps:
            one.add_component(c)
        yield one, uid


def as_local(value, zone):
    """(datetime in the local zone or floating, is_date)."""
    if isinstance(value, dt.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(zone).replace(tzinfo=None)
        return value, False
    return dt.datetime.combine(value, dt.time()), True


def clock(t):
    return "%02d:%02d" % (t.hour, t.minute)


def time_text(when, day, is_end):
    if when.date() == day:
        return clock(when)
    if is_end and when.date() == day + dt.timedelta(days=1) and when.hour == 0 and when.minute == 0:
        return "24:00"
    return when.strftime("%Y-%m-%dT") + clock(when)


def one_line(value):
    text = "" if value is None else str(value)
    return re.sub(r"[\t\r\n]", " ", text)


def categories_of(comp):
    values = comp.get("CATEGORIES")
    if values is None:
        return ""
    if not isinstance(values, list):
        values = [values]
    names = []
    for v in values:
        cats = getattr(v, "cats", None)
        parts = cats if cats is not None else str(v.to_ical().decode() if hasattr(v, "to_ical") else v).split(",")
        for name in parts:
            name = str(name).strip()
            if name and all(name.casefold() != n.casefold() for n in names):
                names.append(name)
    return ", ".join(names)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    path, first, days = argv[1], dt.date.fromisoformat(argv[2]), int(argv[3])
    zone = local_zone()
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", errors="replace")
    events, first_zones, order, skipped = merged_series(text)
    begin = dt.datetime.combine(first, dt.time())
    end = begin + dt.timedelta(days=days)
    # A day wider on each side: the query is in local wall-clock time, events
    # of other zones are placed after it.
    occurrences = []
    for uid_cal, uid in per_series(events, first_zones):
        try:
            occurrences += recurring_ical_events.of(uid_cal).between(begin - dt.timedelta(days=1),
                                                                     end + dt.timedelta(days=1))
        except Exception as e:  # noqa: BLE001 - the reference cannot expand this series
            sys.stderr.write("agenda_reference: UID %s left out: %s\n" % (uid, e))
    rows = []
    for comp in occurrences:
        start, all_day = as_local(comp["DTSTART"].dt, zone)
        if comp.get("DTEND") is not None:
            finish, _ = as_local(comp["DTEND"].dt, zone)
        elif comp.get("DURATION") is not None:
            finish = start + comp["DURATION"].dt
        else:
            finish = start + (dt.timedelta(days=1) if all_day else dt.timedelta())
        if all_day and finish <= start:
            finish = start + dt.timedelta(days=1)
        uid = str(comp.get("UID", ""))
        day = start.date()
        while True:
            day_start = dt.datetime.combine(day, dt.time())
            day_end = day_start + dt.timedelta(days=1)
            touches = (start < day_end and finish > day_start) or (start == finish and day_start <= start < day_end)
            if not touches and day_start >= finish:
                break
            if touches and first <= day < first + dt.timedelta(days=days):
                time = "all day" if all_day else time_text(start, day, False) + "-" + time_text(finish, day, True)
                subject = one_line(comp.get("SUMMARY"))
                line = "\t".join([day.isoformat(), time, subject, one_line(comp.get("LOCATION")),
                                  categories_of(comp)])
                rows.append(((day, 0 if all_day else 1, start, subject.casefold(), order.get(uid, 0)), line))
            day += dt.timedelta(days=1)
            if day_start >= end:
                break
    rows.sort(key=lambda r: r[0])
    for _, line in rows:
        print(line)
    if skipped:
        sys.stderr.write("agenda_reference: %d components without a start or unreadable left out\n" % skipped)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
