#!/usr/bin/env python3
"""Finds an open modulation editor's call-out box on a screenshot and says how it looks.

Usage: callout-probe.py <screenshot.png> <knob x> <knob y> <scale>

The knob is the control the box points at (its centre on the screen), the scale the editor's (its
width over its 1400-unit design). Prints, one per line:
  content L T R B     the box's content (its one-pixel outline in the theme's outline colour), or
  content none        when no box is found below the knob
  margin-black N M    N of the M pixels sampled in the box's margin beside and below the content
                      are black (what a see-through margin shows without a compositor)
  arrow 0|1           1 when the margin between the knob and the content's top shows the title bar's
                      colour, the arrow pointing at the knob
  close X Y           the centre of the content's "x" button
Colours are the default theme's (outline 0x161616, title bar 0xc4c4c4)."""
import subprocess
import sys

path, kx, ky, scale = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
width, height = map(int, subprocess.check_output(['identify', '-format', '%w %h', path]).split())
rgb = subprocess.check_output(['convert', path, '-depth', '8', 'rgb:-'])


def pixel(x, y):
    i = 3 * (y * width + x)
    return rgb[i], rgb[i + 1], rgb[i + 2]


def near(p, grey, tolerance):
    return all(abs(c - grey) <= tolerance for c in p)


# The content's left and right outline: columns with a long run of outline-coloured pixels below the
# knob (the content is 452 design units high, and only its own outline runs that far) with the title
# bar's colour just inside its top end.
need = int(0.8 * 452 * scale)
edges = []
for x in range(max(2, kx - int(700 * scale)), min(width - 2, kx + int(700 * scale))):
    run, start = 0, 0
    for y in range(ky + 5, min(height - 2, ky + int(600 * scale) + 60)):
        if near(pixel(x, y), 0x16, 2):
            if run == 0:
                start = y
            run += 1
            if run >= need:
                edges.append((x, start))
                break
        else:
            run = 0

lefts = [(x, y) for x, y in edges if near(pixel(x + 2, y + 2), 0xc4, 12)]
rights = [(x, y) for x, y in edges if near(pixel(x - 2, y + 2), 0xc4, 12)]

if not lefts or not rights:
    print('content none')
    sys.exit(0)

left, top = lefts[0]
right = rights[-1][0]


def run_end(x, y):
    while y + 1 < height and near(pixel(x, y + 1), 0x16, 2):
        y += 1
    return y


# Below the content the window may continue a dark line in one of the two columns, not in both.
bottom = min(run_end(left, top), run_end(right, top))
print('content', left, top, right, bottom)

# The margin: pixels 4 to 12 pixels outside the left, right and bottom edges (the top holds the arrow).
samples = []
for d in range(4, 13, 4):
    for y in range(top + 10, bottom - 10, 10):
        samples += [(left - d, y), (right + d, y)]
    for x in range(left + 10, right - 10, 10):
        samples.append((x, bottom + d))
inside = [(x, y) for x, y in samples if 0 <= x < width and 0 <= y < height]
black = sum(1 for x, y in inside if max(pixel(x, y)) < 8)
print('margin-black', black, len(inside))

# The arrow: between the knob and the content, straight under the knob, in the title bar's colour.
arrow = all(near(pixel(kx, y), 0xc4, 12) for y in range(top - 8, top - 2))
print('arrow', 1 if arrow else 0)

m = int(5 * scale)
b = int(25 * scale)
print('close', right - m - b // 2, top + int(15 * scale))
