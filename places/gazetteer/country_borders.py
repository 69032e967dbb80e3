"""Country borders for the offline places file, from GeoJSON maps of countries.

A map (@geo-maps/countries-land-*: a feature per country, its ISO 3166 alpha-3 code
in the property "A3"; @rapideditor/country-coder: a feature per country, territory
or part, its alpha-2 code in "iso1A2" or "country") becomes cells of a quarter
degree, in the latitude bands of the places:
- a cell that no border crosses has one country (or none: the sea), the country of
  its centre; runs of such cells along a band are one record;
- a cell that borders cross keeps the pieces of them inside it, each with its
  country, and the country of its centre. The reader goes from a position to the
  centre, north or south first and then east or west, and every piece of a
  country's border it crosses on the way turns that country on or off. A cell
  stands alone: a finer map can give the cells of one region and a coarser one
  the rest.

The records (u16 column of the first cell, 2 bytes country or "??", u32 first
piece) go band by band, each band from 180 degrees west; a band's first record
starts at column 0. A piece is four u16, the latitude and longitude of its two
ends in 1e-5 degrees from the cell's south-west corner, and 2 bytes country.
"""
import json
import math
import struct

CELL = 25000  # 1e-5 degrees: a quarter degree
BANDS = 720
COLUMNS = 1440
NONE = b"??"
ISO_CODES = "/usr/share/iso-codes/json/iso_3166-1.json"  # Debian's iso-codes


def alpha2_by_alpha3(path=ISO_CODES):
    with open(path, encoding="utf-8") as f:
        return {c["alpha_3"]: c["alpha_2"] for c in json.load(f)["3166-1"]}


def country_code(properties, alpha2):
    """ISO alpha-2: @geo-maps gives the alpha-3 code ("A3"), @rapideditor/country-coder the
    alpha-2 code of a country or territory ("iso1A2"), or of the country a part belongs to."""
    if "A3" in properties:
        return alpha2.get(properties["A3"])
    return properties.get("iso1A2") or properties.get("country")


def band_of(lat):
    return min(BANDS - 1, max(0, (lat + 9000000) // CELL))


def column_of(lon):
    return min(COLUMNS - 1, max(0, (lon + 18000000) // CELL))


def read_edges(path, alpha2, box=None):
    """Every edge of every country's rings, in whole 1e-5 degrees, with its ISO alpha-2 code;
    with a box, only the edges within its latitudes (all that its cells need)."""
    with open(path, encoding="utf-8") as f:
        features = json.load(f)["features"]
    edges = []
    skipped = []
    if box:
        south, north = round(box[0] * 1e5), round(box[2] * 1e5)
    for feature in features:
        code = country_code(feature["properties"], alpha2)
        geometry = feature.get("geometry")
        if code is None or geometry is None:
            skipped.append(feature["properties"].get("A3") or feature["properties"].get("nameEn"))
            continue
        polygons = geometry["coordinates"] if geometry["type"] == "MultiPolygon" else [geometry["coordinates"]]
        cc = code.encode("ascii")
        for polygon in polygons:
            for ring in polygon:
                points = [(round(lat * 1e5), round(lon * 1e5)) for lon, lat in ring]
                for (y1, x1), (y2, x2) in zip(points, points[1:]):
                    if box and (max(y1, y2) < south or min(y1, y2) > north):
                        continue
                    if (y1, x1) != (y2, x2):
                        edges.append((y1, x1, y2, x2, cc))
    return edges, skipped


def clip(y1, x1, y2, x2, south, west):
    """The part of a segment inside a cell (Liang-Barsky), or None."""
    t0, t1 = 0.0, 1.0
    dy, dx = y2 - y1, x2 - x1
    for p, q in ((-dx, x1 - west), (dx, west + CELL - x1), (-dy, y1 - south), (dy, south + CELL - y1)):
        if p == 0:
            if q < 0:
                return None
        else:
            t = q / p
            if p < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    if t0 > t1:
        return None

    def inside(v, low):  # rounded onto the cell's edge, never past it
        return min(CELL, max(0, round(v) - low))

    return (inside(y1 + t0 * dy, south), inside(x1 + t0 * dx, west),
            inside(y1 + t1 * dy, south), inside(x1 + t1 * dx, west))


def in_box(band, column, box):
    """Whether a cell's centre lies in a box (south, west, north, east in degrees; None: the world)."""
    lat = (band * CELL + CELL // 2) / 1e5 - 90
    lon = (column * CELL + CELL // 2) / 1e5 - 180
    return box is None or (box[0] <= lat < box[2] and box[1] <= lon < box[3])


def cell_pieces(edges, box):
    """The pieces of the edges in each cell of the box they cross: {(band, column): [(y1, x1, y2, x2, cc)]}."""
    cells = {}
    if box:
        box_band = band_of(round(box[0] * 1e5)), band_of(round(box[2] * 1e5))
        box_column = column_of(round(box[1] * 1e5)), column_of(round(box[3] * 1e5))
    for y1, x1, y2, x2, cc in edges:
        b1, b2 = sorted((band_of(y1), band_of(y2)))
        c1, c2 = sorted((column_of(x1), column_of(x2)))
        if box and (b2 < box_band[0] or b1 > box_band[1] or c2 < box_column[0] or c1 > box_column[1]):
            continue
        for band in range(b1, b2 + 1):
            south = band * CELL - 9000000
            for column in range(c1, c2 + 1):
                west = column * CELL - 18000000
                piece = clip(y1, x1, y2, x2, south, west)
                if piece and (piece[0], piece[1]) != (piece[2], piece[3]):
                    cells.setdefault((band, column), []).append(piece + (cc,))
    return cells


def centre_countries(edges):
    """The country of each cell's centre, {(band, column): cc}, by a scan along each band's
    middle latitude: a country holds the points with an odd number of its edges east of them."""
    crossings = {}
    for y1, x1, y2, x2, cc in edges:
        for band in range(band_of(min(y1, y2)), band_of(max(y1, y2)) + 1):
            middle = band * CELL - 9000000 + CELL // 2
            if (y1 > middle) != (y2 > middle):
                x = x1 + (middle - y1) * (x2 - x1) / (y2 - y1)
                crossings.setdefault(band, []).append((x, cc))
    centres = {}
    for band, found in crossings.items():
        found.sort(reverse=True)
        inside = set()
        at = 0
        for column in range(COLUMNS - 1, -1, -1):
            centre = column * CELL - 18000000 + CELL // 2
            while at < len(found) and found[at][0] > centre:
                inside ^= {found[at][1]}
                at += 1
            if inside:
                centres[(band, column)] = min(inside)  # overlapping countries: one, the same each time
    return centres


def border_cells(maps):
    """The records and pieces of the file from maps [(edges, box)], the first map whose box
    (south, west, north, east in degrees, or None for the world) holds a cell's centre gives it."""
    chosen = []
    for edges, box in maps:
        chosen.append((box, cell_pieces(edges, box), centre_countries(edges)))

    def source(band, column):
        for box, pieces, centres in chosen:
            if in_box(band, column, box):
                return pieces, centres
        return {}, {}

    records = bytearray()
    pieces_out = bytearray()
    band_starts = [0] * (BANDS + 1)
    count = 0
    pieces_count = 0
    for band in range(BANDS):
        last = None
        for column in range(COLUMNS):
            pieces, centres = source(band, column)
            here = pieces.get((band, column), [])
            cc = centres.get((band, column), NONE)
            if not here and last == cc:
                continue  # the run of the record before goes on
            records += struct.pack("<H2sI", column, cc, pieces_count)
            count += 1
            for y1, x1, y2, x2, piece_cc in here:
                pieces_out += struct.pack("<HHHH2s", y1, x1, y2, x2, piece_cc)
            pieces_count += len(here)
            last = None if here else cc
        band_starts[band + 1] = count
    return band_starts, bytes(records), count, bytes(pieces_out), pieces_count
