#!/usr/bin/python3
"""Checks the summary sheet and the map file made from a table against the table itself, with
rules written here a second time: openpyxl (Debian's python3-openpyxl) reads the summary's cells,
the workbook's chart parts are read as XML, the map file with Python's json and RFC 7946's rules.
Prints one line per difference and exits with 1 when there is any.

    check_overview.py <table.tab> <workbook.xlsx> <map.geojson> <facts.json>

facts.json: {"Регион": ..., "Города": ..., ...}: the summary's run facts, label to value (texts
and whole numbers). The houses in the table and those without coordinates are counted here from
the table; "Начало" and "Окончание" must be date and time cells in order."""

import json
import math
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

try:
    import openpyxl
except ImportError:
    print("openpyxl is missing: scripts/setup-deps.sh installs python3-openpyxl")
    sys.exit(2)

NOT_GIVEN = "не указан"
LARGEST = 20
PLAIN = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]*)?")
JSON_NUMBER = re.compile(r"-?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
P = "{http://schemas.openxmlformats.org/package/2006/relationships}"

# Column numbers (from 1) of the table.
CITY, YEAR, FLOORS, COORDS, WEAR, WALLS = 3, 5, 6, 8, 13, 16
LINK, ADDRESS, HOUSE_TYPE = 1, 4, 9


def plain_number(text):
    m = PLAIN.fullmatch(text)
    if not m:
        return None
    whole, fraction = m.group(1), (m.group(2) or ".")[1:]
    digits = (0 if whole == "0" else len(whole)) + len(fraction)
    return float(text.rstrip(".")) if digits <= 15 else None


def shown_number(text):
    value = plain_number(text)
    if value is None and text.count(",") == 1:
        value = plain_number(text.replace(",", "."))
    return value


def decade(text):
    y = shown_number(text)
    if y is None or y != int(y) or not 1000 <= y <= 2999:
        return NOT_GIVEN
    return "%d-е" % (int(y) // 10 * 10)


WEAR_BANDS = ["0–20 %", "20–40 %", "40–60 %", "60–80 %", "80–100 %", NOT_GIVEN]
FLOOR_BANDS = ["1–2", "3–5", "6–9", "10–16", "17–25", "26 и более", NOT_GIVEN]


def wear(text):
    w = shown_number(text)
    if w is None or not 0 <= w <= 100:
        return NOT_GIVEN
    return WEAR_BANDS[min(int(w // 20), 4)]


def floors(text):
    f = shown_number(text)
    if f is None or f != int(f) or f < 1:
        return NOT_GIVEN
    for top, name in zip((2, 5, 9, 16, 25), FLOOR_BANDS):
        if f <= top:
            return name
    return FLOOR_BANDS[5]


def coordinate(text, limit):
    text = text.strip('"{} \t\r\n')
    if not JSON_NUMBER.fullmatch(text):
        return None
    value = float(text)
    return value if abs(value) <= limit else None


def point(text):
    if "," not in text:
        return None
    lon, lat = text.split(",", 1)
    lon, lat = coordinate(lon, 180), coordinate(lat, 90)
    return None if lon is None or lat is None else (lon, lat)


def field(row, column):
    return row[column - 1] if column <= len(row) else ""


def read_table(path):
    """The data lines as the workbook reads them: lines end at LF, a CR before it dropped."""
    with open(path, encoding="utf-8-sig", errors="replace", newline="") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [(line[:-1] if line.endswith("\r") else line).split("\t") for line in lines[1:]]


def ranked(texts):
    counts = {}
    for text in texts:
        if text:
            counts[text] = counts.get(text, 0) + 1
    order = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0].encode()))
    rows = order[:LARGEST]
    others = sum(n for _, n in order[LARGEST:])
    if others:
        rows.append(("прочие", others))
    rows.append((NOT_GIVEN, sum(1 for t in texts if not t)))
    return rows


def banded(values, bands):
    return [(band, sum(1 for v in values if v == band)) for band in bands]


def expected_counts(rows):
    """Header of the counted column -> (chart title, chart kind, [(group, houses)])."""
    decades = [decade(field(r, YEAR)) for r in rows]
    named = sorted({d for d in decades if d != NOT_GIVEN})
    return {
        "Город": ("Дома по городам", "barChart", ranked([field(r, CITY) for r in rows])),
        "Год постройки": ("Дома по десятилетиям постройки", "barChart",
                          banded(decades, named + [NOT_GIVEN])),
        "Общий износ здания": ("Дома по износу", "barChart",
                               banded([wear(field(r, WEAR)) for r in rows], WEAR_BANDS)),
        "Тип внутренних стен": ("Дома по материалу стен", "pieChart",
                                ranked([field(r, WALLS) for r in rows])),
        "Этажность": ("Дома по этажности", "barChart",
                      banded([floors(field(r, FLOORS)) for r in rows], FLOOR_BANDS)),
    }


def summary_blocks(sheet):
    """The count tables of the summary: header -> (first row, last row, [(group, houses)])."""
    blocks, row = {}, 1
    while row <= sheet.max_row:
        a, b = sheet.cell(row, 1), sheet.cell(row, 2)
        if b.value == "Домов" and a.font.b:
            first, groups = row + 1, []
            row += 1
            while sheet.cell(row, 1).value is not None:
                groups.append((sheet.cell(row, 1).value, sheet.cell(row, 2).value))
                row += 1
            blocks[a.value] = (first, row - 1, groups)
        row += 1
    return blocks


def facts_of(sheet):
    facts = {}
    for row in range(3, sheet.max_row + 1):
        label = sheet.cell(row, 1).value
        if label is None:
            break
        facts[label] = sheet.cell(row, 2).value
    return facts


def ref(element):
    """"strRef <formula>" or "numRef <formula>": the kind of a series' reference and its cells."""
    kind = element[0]
    return kind.tag[len(C):] + " " + kind.find(C + "f").text


def chart_parts(workbook_path, sheet_index):
    """(title, kind, categories formula, values formula) of each chart on the sheet."""
    with zipfile.ZipFile(workbook_path) as z:
        def rels(part):
            folder, name = part.rsplit("/", 1)
            path = f"{folder}/_rels/{name}.rels"
            if path not in z.namelist():
                return []
            return [(r.get("Type").rsplit("/", 1)[1], r.get("Target"))
                    for r in ET.fromstring(z.read(path)).iter(P + "Relationship")]

        def resolve(base, target):
            parts = base.rsplit("/", 1)[0].split("/")
            for piece in target.split("/"):
                if piece == "..":
                    parts.pop()
                else:
                    parts.append(piece)
            return "/".join(parts)

        sheet = f"xl/worksheets/sheet{sheet_index + 1}.xml"
        charts = []
        for kind, target in rels(sheet):
            if kind != "drawing":
                continue
            drawing = resolve(sheet, target)
            for ckind, ctarget in rels(drawing):
                if ckind != "chart":
                    continue
                root = ET.fromstring(z.read(resolve(drawing, ctarget)))
                title = "".join(t.text or "" for t in root.find(C + "chart/" + C + "title").iter(A + "t"))
                plot = root.find(C + "chart/" + C + "plotArea")
                kinds = [e.tag[len(C):] for e in plot if e.tag.endswith("Chart")]
                series = list(plot.iter(C + "ser"))
                # The labels are texts (strRef), the counts numbers (numRef).
                cat = ref(series[0].find(C + "cat")) if series else None
                val = ref(series[0].find(C + "val")) if series else None
                charts.append((title, kinds[0] if kinds else None, len(series), cat, val))
    return charts


def check_summary(rows, workbook_path, facts_expected):
    book = openpyxl.load_workbook(workbook_path)
    if "Сводка" not in book.sheetnames[1:]:
        yield f"sheets {book.sheetnames}: no Сводка after the table's"
        return
    sheet = book["Сводка"]
    facts = facts_of(sheet)
    for label, value in facts_expected.items():
        if facts.get(label) != value:
            yield f"fact {label}: {facts.get(label)!r}, expected {value!r}"
    for label in facts:
        if label not in facts_expected and label not in (
                "Начало", "Окончание", "Домов в таблице", "Домов без координат"):
            yield f"fact {label}: unexpected {facts[label]!r}"
    start, end = facts.get("Начало"), facts.get("Окончание")
    if not (hasattr(start, "year") and hasattr(end, "year") and start <= end):
        yield f"Начало {start!r}, Окончание {end!r}: expected two times in order"
    if facts.get("Домов в таблице") != len(rows):
        yield f"Домов в таблице {facts.get('Домов в таблице')!r}, the table has {len(rows)}"
    without = sum(1 for r in rows if point(field(r, COORDS)) is None)
    if facts.get("Домов без координат") != without:
        yield f"Домов без координат {facts.get('Домов без координат')!r}, expected {without}"

    blocks = summary_blocks(sheet)
    expected = expected_counts(rows)
    if list(blocks) != list(expected):
        yield f"count tables {list(blocks)}, expected {list(expected)}"
    charts = {c[0]: c for c in chart_parts(workbook_path, book.sheetnames.index("Сводка"))}
    if len(charts) != len(expected):
        yield f"{len(charts)} charts, expected {len(expected)}"
    for header, (title, kind, groups) in expected.items():
        if header not in blocks:
            continue
        first, last, seen = blocks[header]
        if seen != groups:
            yield f"{header}: {seen}, expected {groups}"
        chart = charts.get(title)
        wanted = (title, kind, 1, f"strRef 'Сводка'!$A${first}:$A${last}",
                  f"numRef 'Сводка'!$B${first}:$B${last}")
        if chart is None or chart != wanted:
            yield f"chart {title}: {chart}, expected {wanted}"


def check_map(rows, map_path):
    with open(map_path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        yield "the map file begins with a byte-order mark (RFC 8259 8.1)"
    try:
        doc = json.loads(raw.decode("utf-8"), object_pairs_hook=no_duplicates,
                         parse_constant=lambda c: (_ for _ in ()).throw(ValueError(c)))
    except ValueError as error:
        yield f"the map file is no JSON text: {error}"
        return
    if doc.get("type") != "FeatureCollection" or not isinstance(doc.get("features"), list):
        yield "the map file is no FeatureCollection with a features array (RFC 7946 3.3)"
        return
    if "crs" in doc:
        yield "a crs member (RFC 7946 4: WGS 84 only)"
    wanted = []
    for r in rows:
        p = point(field(r, COORDS))
        if p is None:
            continue
        link = field(r, LINK)
        m = re.search(r"houseGuid=([^&]*)", link)
        number = lambda column: shown_number(field(r, column))
        wanted.append((list(p), {"guid": (m.group(1) if m else "") or None,
                                 "address": field(r, ADDRESS) or None, "link": link or None,
                                 "year": number(YEAR), "floors": number(FLOORS),
                                 "wear": number(WEAR),
                                 "houseType": field(r, HOUSE_TYPE) or None}))
    features = doc["features"]
    if len(features) != len(wanted):
        yield f"{len(features)} features, the table gives {len(wanted)} points"
    for n, (feature, (coordinates, properties)) in enumerate(zip(features, wanted)):
        yield from check_feature(n, feature, coordinates, properties)


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"duplicate member in {keys}")
    return dict(pairs)


def check_feature(n, feature, coordinates, properties):
    if feature.get("type") != "Feature" or not isinstance(feature.get("properties"), dict):
        yield f"feature {n}: no Feature with a properties object (RFC 7946 3.2)"
        return
    geometry = feature.get("geometry") or {}
    position = geometry.get("coordinates")
    if geometry.get("type") != "Point" or not isinstance(position, list) or len(position) != 2:
        yield f"feature {n}: no Point of two numbers (RFC 7946 3.1.2)"
        return
    lon, lat = position
    if any(isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v)
           for v in position) or not (-180 <= lon <= 180 and -90 <= lat <= 90):
        yield f"feature {n}: {position} is no longitude, latitude in range (RFC 7946 3.1.1, 4)"
    if [float(v) for v in position] != coordinates:
        yield f"feature {n}: {position}, the table gives {coordinates}"
    if feature["properties"] != properties:
        yield f"feature {n}: properties {feature['properties']}, expected {properties}"


def main(table_path, workbook_path, map_path, facts_path):
    with open(facts_path, encoding="utf-8") as f:
        facts = json.load(f)
    rows = read_table(table_path)
    found = 0
    for line in list(check_summary(rows, workbook_path, facts)) + list(check_map(rows, map_path)):
        found += 1
        if found <= 30:
            print(line)
    if found:
        print(f"{found} differences")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main(*sys.argv[1:5])
