#!/usr/bin/env python3
"""Writes the tool-window button icons and the program icon as SVG files into resources/icons/,
with the Qt resource file that embeds them. Each button gets four faces: normal, hover, pressed
and disabled. The files are committed; run this again only to change the pictures."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")

# Every glyph is drawn on a 48 x 48 grid; the files scale it to the button size.
GRID = 48

FACES = {
    # tile top, tile bottom, border, glyph shift
    "normal": ("#fbfcfd", "#e4e9f0", "#a7b1bf", 0),
    "hover": ("#eef5fd", "#cfe3f8", "#3d86d6", 0),
    "pressed": ("#c4daf3", "#a8c7ec", "#2a64a8", 1),
    "disabled": ("#f3f3f3", "#ebebeb", "#cfcfcf", 0),
}

# The colours the glyphs use, and their disabled greys.
INK = {"ink": "#34404f", "paper": "#ffffff", "accent": "#2f78c4", "green": "#2f9e44",
       "sky": "#9fd3f5", "hill": "#4f9d5b", "sun": "#f5b400", "gold": "#d4a017",
       "gold_light": "#f7df7a", "water": "#5aa9e6", "dark": "#55606e",
       "red": "#e03131", "group_green": "#2b8a3e", "blue": "#1c63d8", "cyan": "#0fa3b1"}
GREY = {k: ("#ffffff" if k == "paper" else "#b4b4b4") for k in INK}
GREY.update({"sky": "#e2e2e2", "hill": "#c4c4c4", "gold_light": "#dedede", "water": "#cdcdcd"})


def badge(c):
    """The plus of the Add buttons, bottom right."""
    return (f'<circle cx="37" cy="37" r="8" fill="{c["green"]}" stroke="{c["paper"]}" '
            f'stroke-width="1.5"/>'
            f'<path d="M37 32.5v9M32.5 37h9" stroke="{c["paper"]}" stroke-width="2.4" '
            f'stroke-linecap="round"/>')


def picture(c, x=8, y=10, w=28, h=22):
    """A small landscape photo: sky, hill and sun in a frame."""
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1.5" fill="{c["sky"]}" '
            f'stroke="{c["ink"]}" stroke-width="1.6"/>'
            f'<circle cx="{x + w - 7}" cy="{y + 6}" r="3" fill="{c["sun"]}"/>'
            f'<path d="M{x + 0.8} {y + h - 0.8}l8-9 6 6 4-4 {w - 19.6} {7 - 0.8}z" '
            f'fill="{c["hill"]}"/>')


def arrow_head(x, y, dx, dy, colour):
    """A filled head at (x, y) pointing along (dx, dy), a unit axis."""
    px, py = -dy, dx
    return (f'<path d="M{x} {y}L{x - 5 * dx + 4 * px} {y - 5 * dy + 4 * py}'
            f'L{x - 5 * dx - 4 * px} {y - 5 * dy - 4 * py}z" fill="{colour}"/>')


def page(c, x=14, y=9, w=20, h=30):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1.5" fill="{c["paper"]}" '
            f'stroke="{c["dark"]}" stroke-width="1.4" stroke-dasharray="2.5 1.5"/>')


def fit_width(c):
    a = c["accent"]
    return (page(c) + f'<path d="M10 24H38" stroke="{a}" stroke-width="3"/>' +
            arrow_head(5, 24, -1, 0, a) + arrow_head(43, 24, 1, 0, a))


def fit_height(c):
    a = c["accent"]
    return (page(c, 9, 14, 30, 20) + f'<path d="M24 10V38" stroke="{a}" stroke-width="3"/>' +
            arrow_head(24, 5, 0, -1, a) + arrow_head(24, 43, 0, 1, a))


def fit_page(c):
    a = c["accent"]
    out = page(c, 15, 15, 18, 18)
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        x0, y0 = 24 + 6 * sx, 24 + 6 * sy
        x1, y1 = 24 + 15 * sx, 24 + 15 * sy
        out += (f'<path d="M{x0} {y0}L{x1} {y1}" stroke="{a}" stroke-width="2.6" '
                f'stroke-linecap="round"/>'
                f'<path d="M{x1} {y1}h{-6 * sx}M{x1} {y1}v{-6 * sy}" stroke="{a}" '
                f'stroke-width="2.6" stroke-linecap="round"/>')
    return out


def one_to_one(c):
    ink = c["ink"]
    # "1 : 1" drawn with strokes, so it looks the same everywhere.
    one = lambda x: (f'<path d="M{x - 3} 17l4-4v22M{x - 4} 35h9" stroke="{ink}" '
                     f'stroke-width="3" fill="none" stroke-linecap="round" '
                     f'stroke-linejoin="round"/>')
    return (f'<rect x="6" y="8" width="36" height="32" rx="2" fill="{c["paper"]}" '
            f'stroke="{c["dark"]}" stroke-width="1.4"/>' + one(15) + one(34) +
            f'<circle cx="24" cy="19" r="2" fill="{c["accent"]}"/>'
            f'<circle cx="24" cy="29" r="2" fill="{c["accent"]}"/>')


def rotate_180(c):
    a, ink = c["accent"], c["ink"]
    return (page(c, 17, 15, 14, 18) +
            f'<path d="M11 24a13 13 0 0 1 26 0" fill="none" stroke="{a}" stroke-width="3"/>' +
            arrow_head(37, 29, 0, 1, a) +
            f'<path d="M37 24a13 13 0 0 1-26 0" fill="none" stroke="{ink}" stroke-width="2" '
            f'stroke-dasharray="3 2"/>')


def add_template(c):
    return picture(c) + badge(c)


def add_mask(c):
    d = c["dark"]
    return (f'<path fill-rule="evenodd" d="M7 9h30v24H7zM22 13a9 8 0 1 0 0.01 0z" fill="{d}" '
            f'stroke="{c["ink"]}" stroke-width="1.4"/>' + badge(c))


def add_watermark(c):
    w = c["water"]
    return (picture(c) +
            f'<path d="M22 12c5 7 8 11 8 15a8 8 0 0 1-16 0c0-4 3-8 8-15z" fill="{w}" '
            f'fill-opacity="0.75" stroke="{c["paper"]}" stroke-width="1.4"/>' + badge(c))


def add_gold(c):
    g, gl = c["gold"], c["gold_light"]
    pts = []
    import math
    for i in range(10):
        r = 14 if i % 2 == 0 else 6
        t = math.pi / 2 + i * math.pi / 5
        pts.append(f"{22 + r * math.cos(t):.2f} {22 - r * math.sin(t):.2f}")
    return (f'<path d="M{"L".join(pts)}z" fill="{gl}" stroke="{g}" stroke-width="2" '
            f'stroke-linejoin="round"/>' + badge(c))


def group(letter, colour_key):
    def draw(c):
        col = c[colour_key]
        # The letter as strokes in the group colour inside a frame of that colour.
        letters = {
            "A": "M16 29l6-15 6 15M18.4 24h7.2",
            "B": "M17 14v15h6a4 4 0 0 0 0-8h-6 5.5a3.5 3.5 0 0 0 0-7z",
            "C": "M28 17a7 7.5 0 1 0 0 9",
            "D": "M17 14v15h4.5a7.5 7.5 0 0 0 0-15z",
        }
        return (f'<rect x="7" y="7" width="30" height="30" rx="1.5" fill="{c["paper"]}" '
                f'stroke="{col}" stroke-width="3.2"/>'
                f'<path d="{letters[letter]}" fill="none" stroke="{col}" stroke-width="2.8" '
                f'stroke-linecap="round" stroke-linejoin="round"/>' + badge(c))
    return draw


def preview(c):
    ink, a = c["ink"], c["accent"]
    return (f'<path d="M5 24c5-8 12-12 19-12s14 4 19 12c-5 8-12 12-19 12S10 32 5 24z" '
            f'fill="{c["paper"]}" stroke="{ink}" stroke-width="2"/>'
            f'<circle cx="24" cy="24" r="7" fill="{a}"/>'
            f'<circle cx="24" cy="24" r="3" fill="{ink}"/>'
            f'<circle cx="26.5" cy="21.5" r="1.6" fill="{c["paper"]}"/>')


def save(c):
    ink, a = c["ink"], c["accent"]
    return (f'<path d="M9 8h24l6 6v26H9z" fill="{a}" stroke="{ink}" stroke-width="1.8" '
            f'stroke-linejoin="round"/>'
            f'<rect x="14" y="8" width="16" height="10" fill="{c["paper"]}" stroke="{ink}" '
            f'stroke-width="1.4"/>'
            f'<rect x="25" y="10" width="3" height="6" fill="{ink}"/>'
            f'<rect x="13" y="25" width="22" height="15" rx="1" fill="{c["paper"]}" '
            f'stroke="{ink}" stroke-width="1.4"/>'
            f'<path d="M16 30h16M16 34h16" stroke="{c["dark"]}" stroke-width="1.4"/>')


def download(c):
    ink, a, g = c["ink"], c["accent"], c["green"]
    return (f'<rect x="14" y="6" width="20" height="9" fill="{c["paper"]}" stroke="{ink}" '
            f'stroke-width="1.6"/>'
            f'<rect x="6" y="14" width="36" height="16" rx="3" fill="{c["dark"]}" '
            f'stroke="{ink}" stroke-width="1.6"/>'
            f'<circle cx="36" cy="19.5" r="1.6" fill="{g}"/>'
            f'<rect x="13" y="25" width="22" height="16" fill="{c["paper"]}" stroke="{ink}" '
            f'stroke-width="1.6"/>'
            f'<path d="M20 28v10" stroke="{a}" stroke-width="2.4"/>' +
            arrow_head(20, 40, 0, 1, a) +
            f'<path d="M28 38v-8" stroke="{g}" stroke-width="2.4"/>' +
            arrow_head(28, 27, 0, -1, g))


BUTTONS = {
    "fit_width": fit_width, "fit_height": fit_height, "fit_page": fit_page,
    "one_to_one": one_to_one, "rotate_180": rotate_180,
    "add_template": add_template, "add_mask": add_mask, "add_watermark": add_watermark,
    "add_gold": add_gold,
    "group_a": group("A", "red"), "group_b": group("B", "group_green"),
    "group_c": group("C", "blue"), "group_d": group("D", "cyan"),
    "preview": preview, "save": save, "download": download,
}
# Image Tools buttons are 40 pixels, Add Tools buttons 45.
SIZES = {name: 40 for name in ("fit_width", "fit_height", "fit_page", "one_to_one", "rotate_180")}


def face_svg(name, face):
    top, bottom, border, shift = FACES[face]
    size = SIZES.get(name, 45)
    colours = GREY if face == "disabled" else INK
    gid = f"tile_{face}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {GRID} {GRID}">'
            f'<defs><linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient></defs>'
            f'<rect x="1" y="1" width="46" height="46" rx="6" fill="url(#{gid})" '
            f'stroke="{border}" stroke-width="1.5"/>'
            f'<g transform="translate({shift} {shift})">{BUTTONS[name](colours)}</g></svg>\n')


def program_icon():
    c = INK
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 48 48">'
            '<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#3d86d6"/><stop offset="1" stop-color="#1f4f8f"/>'
            '</linearGradient></defs>'
            '<rect x="2" y="2" width="44" height="44" rx="9" fill="url(#bg)"/>'
            f'<rect x="9" y="9" width="30" height="30" rx="2" fill="{c["paper"]}"/>'
            f'<rect x="13" y="13" width="22" height="22" fill="{c["sky"]}"/>'
            f'<circle cx="29" cy="18.5" r="3" fill="{c["sun"]}"/>'
            f'<path d="M13 35l7-9 5 5 4-4 6 8z" fill="{c["hill"]}"/>'
            f'<path d="M13 13h7M13 13v7M35 35h-7M35 35v-7" stroke="{c["red"]}" '
            'stroke-width="2.4" stroke-linecap="round"/></svg>\n')


def main():
    os.makedirs(OUT, exist_ok=True)
    files = []
    for name in BUTTONS:
        for face in FACES:
            file = f"{name}_{face}.svg"
            with open(os.path.join(OUT, file), "w") as f:
                f.write(face_svg(name, face))
            files.append(file)
    with open(os.path.join(OUT, "lumo.svg"), "w") as f:
        f.write(program_icon())
    files.append("lumo.svg")
    with open(os.path.join(OUT, "icons.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/icons">\n')
        for file in files:
            f.write(f"    <file>{file}</file>\n")
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
