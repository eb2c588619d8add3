#!/usr/bin/env python3
"""Reads a screenshot of the editor window showing a line of 20 "M" above a
line of 20 "l" and tells whether the text is drawn in a fixed-pitch face:
both lines then end at about the same place, where in a proportional face
the line of "l" is a third as long. The text area is what lies between
the gutter's black border line and the light grey line after column 24,
over the rows the border spans.

Usage: fixed_pitch_check.py SCREENSHOT.png   (ImageMagick's convert reads it)
"""
import subprocess
import sys


def read_ppm(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields = []
    pos = 0
    while len(fields) < 4:  # P6, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]
    return width, height, lambda x, y: tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])


def main(path):
    width, height, pixel = read_ppm(path)
    # The gutter's border: the leftmost column with the longest run of black.
    best = (0, 0, 0, 0)  # run length, x, first row, last row
    for x in range(min(width, 200)):
        run = start = 0
        for y in range(height):
            if pixel(x, y) == (0, 0, 0):
                if run == 0:
                    start = y
                run += 1
                if run > best[0]:
                    best = (run, x, start, y)
            else:
                run = 0
    run, border, top, bottom = best
    if run < 50:
        print(f"no gutter border found in {path}")
        return 1
    left = border + 1
    # The right edge's light grey line after column 24 ends the search: the
    # lines are shorter, and the scroll bar beyond would count as ink.
    middle = (top + bottom) // 2
    right = next((x for x in range(left, width) if all(pixel(x, y) == (229, 229, 229) for y in (middle, middle + 5, bottom - 5))), None)
    if right is None:
        print("no right edge line found")
        return 1

    def ink(p):
        # Text in any colour on the white page; the right edge's light grey
        # line is no text.
        return p != (229, 229, 229) and sum(255 - c for c in p) > 150

    # Rows with ink, grouped into the text's lines; the rightmost ink of each.
    lines = []
    in_line = False
    for y in range(top, bottom + 1):
        xs = [x for x in range(left + 3, right) if ink(pixel(x, y))]
        if xs:
            if not in_line:
                lines.append([y, y, max(xs)])
                in_line = True
            else:
                lines[-1][1] = y
                lines[-1][2] = max(lines[-1][2], max(xs))
        else:
            in_line = False
    if len(lines) < 2:
        print(f"fewer than two separate lines of text right of x={left} (a face not fixed-pitch runs into the\n"
              f"column line and the next line): {lines}")
        return 1
    m_end, l_end = lines[0][2] - left, lines[1][2] - left
    ratio = l_end / m_end if m_end else 0
    print(f"gutter border at x={border}, rows {top}-{bottom}; 20 M end {m_end} px in, 20 l end {l_end} px in "
          f"(ratio {ratio:.2f})")
    if ratio < 0.85:
        print("the text is drawn in a proportional face")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
