#!/usr/bin/env python3
"""Writes Tarvik's artwork: the program icon, the tab buttons' hand cursor and the search clip.

    artgen.py [--out DIR]       write tarvik.ico, hand.cur and the clips search.avi,
                                search150.avi and search200.avi into DIR (res/art)
    artgen.py --check DIR       exit 1 unless the files in DIR are exactly what this script makes
    artgen.py --preview DIR     also write enlarged PNG views of every image into DIR

Only the standard library is used, and the output is a pure function of this file: no time
stamps, no randomness, so the checked-in files can be compared byte for byte.

Icon: a light telephone handset on a dark rounded tile, 48, 32 and 16 pixels, each in 8-bit
(256-colour palette) and 32-bit (alpha) colour.
Cursor: 32x32 monochrome pointing hand, white with a black outline, hot spot at the fingertip (5, 0).
Clip: 48x50, 8 bits per pixel, RLE8, 14 frames at 66,667 microseconds: a magnifier sweeping over
lines of a directory page, also drawn at 150 % (72x75) and 200 % (96x100) from the same shapes
for scaled displays. Every frame is a key frame, and the corners of every frame are the
background colour (palette index 0), so the animation control's transparency keys on it.
"""

import argparse
import math
import os
import struct
import sys
import zlib

BACK = (10, 10, 10)  # the program's dark background


# ---------------------------------------------------------------------------------------------
# Shapes: each is a predicate over a point in unit coordinates (x right, y down).


def capsule(ax, ay, bx, by, r):
  """The set of points within r of the segment a-b."""
  dx, dy = bx - ax, by - ay
  ll = dx * dx + dy * dy

  def inside(x, y):
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
    px, py = ax + t * dx - x, ay + t * dy - y
    return px * px + py * py <= r * r

  return inside


def arc(cx, cy, radius, half_width, a0, a1):
  """A ring sector: radius +- half_width, angles a0..a1 in degrees (clockwise on screen)."""
  lo, hi = (radius - half_width)**2, (radius + half_width)**2

  def inside(x, y):
    d = (x - cx)**2 + (y - cy)**2
    if d < lo or d > hi:
      return False
    a = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
    return a0 <= a <= a1 or a0 <= a + 360.0 <= a1

  return inside


def disc(cx, cy, r):
  return lambda x, y: (x - cx)**2 + (y - cy)**2 <= r * r


def rounded_box(x0, y0, x1, y1, r):

  def inside(x, y):
    qx = max(x0 + r - x, 0.0, x - (x1 - r))
    qy = max(y0 + r - y, 0.0, y - (y1 - r))
    return qx * qx + qy * qy <= r * r and x0 <= x <= x1 and y0 <= y <= y1

  return inside


def union(*shapes):
  return lambda x, y: any(s(x, y) for s in shapes)


def render(width, height, shade, samples):
  """Renders a picture given as shade(x, y) -> (r, g, b, a) over unit coordinates.

  Each pixel averages samples x samples points, so edges are anti-aliased. Returns rows top
  first of (r, g, b, a) tuples with premultiplied averaging undone.
  """
  rows = []
  n = samples * samples
  for py in range(height):
    row = []
    for px in range(width):
      r = g = b = a = 0.0
      for sy in range(samples):
        for sx in range(samples):
          x = (px + (sx + 0.5) / samples) / width
          y = (py + (sy + 0.5) / samples) / height
          cr, cg, cb, ca = shade(x, y)
          r += cr * ca
          g += cg * ca
          b += cb * ca
          a += ca
      if a == 0:
        row.append((0, 0, 0, 0))
      else:
        row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
    rows.append(row)
  return rows


def lerp(c0, c1, t):
  return tuple(round(u + (v - u) * t) for u, v in zip(c0, c1))


def nearest(palette, colour, cache):
  """Index of the palette entry closest to colour (squared RGB distance)."""
  hit = cache.get(colour)
  if hit is None:
    hit = min(range(len(palette)),
              key=lambda i: sum((p - c)**2 for p, c in zip(palette[i], colour)))
    cache[colour] = hit
  return hit


# ---------------------------------------------------------------------------------------------
# Icon 128.

TILE_TOP, TILE_BOTTOM, TILE_EDGE = (52, 56, 64), (18, 19, 22), (96, 100, 110)
HANDSET, HANDSET_SHADE = (244, 244, 240), (200, 202, 206)
WAVE = (96, 168, 232)


def icon_shade(size):
  px = 1.0 / size  # one pixel in unit coordinates
  inset = 0.5 * px if size <= 16 else 1.0 * px
  radius = 0.22
  tile = rounded_box(inset, inset, 1 - inset, 1 - inset, radius)
  tile_inner = rounded_box(inset + px, inset + px, 1 - inset - px, 1 - inset - px, radius - px)

  # The handset: a curved grip bowing to the lower left, an earpiece at the upper left and a
  # mouthpiece at the lower right, both pads facing the curve's centre.
  cx, cy, rr = 0.64, 0.36, 0.34
  grip = arc(cx, cy, rr, 0.065 + 0.2 * px, 78, 192)

  def pad(angle_deg):
    a = math.radians(angle_deg)
    ex, ey = cx + rr * math.cos(a), cy + rr * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # tangent, pointing to growing angles
    ix, iy = -math.cos(a), -math.sin(a)  # towards the centre
    mx, my = ex + 0.035 * ix, ey + 0.035 * iy
    half = 0.075
    return capsule(mx - half * tx, my - half * ty, mx + half * tx, my + half * ty, 0.095 + 0.2 * px)

  handset = union(grip, pad(84), pad(186))
  highlight = arc(cx, cy, rr + 0.02, 0.02, 110, 170) if size >= 32 else (lambda x, y: False)

  waves = []
  if size >= 32:
    wx, wy = 0.66, 0.34
    for r in (0.14, 0.25):
      waves.append(arc(wx, wy, r, 0.028 + 0.3 * px, 280, 350))
  wave = union(*waves) if waves else (lambda x, y: False)

  def shade(x, y):
    if not tile(x, y):
      return (0, 0, 0, 0)
    if handset(x, y):
      return HANDSET_SHADE + (1.0,) if highlight(x, y) else HANDSET + (1.0,)
    if wave(x, y):
      return WAVE + (1.0,)
    if not tile_inner(x, y):
      return TILE_EDGE + (1.0,)
    return lerp(TILE_TOP, TILE_BOTTOM, y) + (1.0,)

  return shade


def icon_palette():
  """256 colours: black, the tile's gradient, the handset's greys, the wave's blues."""
  pal = [(0, 0, 0)]
  pal += [lerp((0, 0, 0), (255, 255, 255), i / 95) for i in range(96)]
  pal += [lerp(TILE_TOP, TILE_BOTTOM, i / 31) for i in range(32)]
  pal += [lerp(TILE_BOTTOM, WAVE, i / 31) for i in range(32)]
  pal += [lerp(TILE_TOP, WAVE, i / 31) for i in range(32)]
  pal += [lerp(WAVE, HANDSET, i / 31) for i in range(32)]
  pal += [lerp(TILE_EDGE, HANDSET, i / 15) for i in range(16)]
  pal += [lerp(TILE_EDGE, TILE_BOTTOM, i / 14) for i in range(15)]
  assert len(pal) == 256
  return pal


def dib_rows(rows, bits, palette=None):
  """Bottom-up DIB pixel rows padded to 4 bytes."""
  out = bytearray()
  cache = {}
  for row in reversed(rows):
    line = bytearray()
    for (r, g, b, a) in row:
      if bits == 32:
        line += bytes((b, g, r, a))
      else:
        line.append(0 if a < 128 else nearest(palette, (r, g, b), cache))
    while len(line) % 4:
      line.append(0)
    out += line
  return bytes(out)


def mask_rows(opaque):
  """1-bit AND mask, bottom-up, rows padded to 4 bytes: 1 where transparent."""
  out = bytearray()
  for row in reversed(opaque):
    bits = bytearray((len(row) + 31) // 32 * 4)
    for x, solid in enumerate(row):
      if not solid:
        bits[x // 8] |= 0x80 >> (x % 8)
    out += bits
  return bytes(out)


def bitmap_header(width, height, bits, colours):
  # Icon and cursor images store the XOR and AND bitmaps stacked, hence twice the height.
  return struct.pack('<IiiHHIIiiII', 40, width, 2 * height, 1, bits, 0, 0, 0, 0, colours, 0)


def icon_images():
  """(width, bits, image bytes, rgba rows) for every image of the icon group."""
  palette = icon_palette()
  images = []
  for size in (48, 32, 16):
    rows = render(size, size, icon_shade(size), 8 if size <= 16 else 6)
    opaque = [[a >= 128 for (_, _, _, a) in row] for row in rows]
    true_colour = bitmap_header(size, size, 32, 0) + dib_rows(rows, 32) + mask_rows(opaque)
    pal = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    indexed = bitmap_header(size, size, 8, 256) + pal + dib_rows(rows, 8, palette) + mask_rows(
        opaque)
    images.append((size, 32, true_colour, rows))
    flat = [[(palette[0] + (0,)) if a < 128 else
             (palette[nearest(palette, (r, g, b), {})] + (255,)) for (r, g, b, a) in row]
            for row in rows]
    images.append((size, 8, indexed, flat))
  return images


def icon_file(images):
  out = struct.pack('<HHH', 0, 1, len(images))
  offset = 6 + 16 * len(images)
  body = b''
  for size, bits, data, _ in images:
    out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, bits, len(data), offset)
    offset += len(data)
    body += data
  return out + body


# ---------------------------------------------------------------------------------------------
# Cursor 135. X is the black outline, everything enclosed by it is white, the rest transparent.

HAND = [
    '     XX',
    '    X..X',
    '    X..X',
    '    X..X',
    '    X..X',
    '    X..XXX',
    '    X..X..XXX',
    '    X..X..X..XX',
    '    X..X..X..X.X',
    ' XX X..X..X..X..X',
    'X..XX..X..X..X..X',
    'X...X...........X',
    ' X..X...........X',
    ' X..............X',
    '  X.............X',
    '  X............X',
    '   X...........X',
    '   X..........X',
    '    X.........X',
    '    X.........X',
    '    XXXXXXXXXXX',
]
HOT_SPOT = (5, 0)


def hand_pixels():
  """32x32 grid of 'black', 'white' or None (transparent)."""
  size = 32
  grid = [[HAND[y][x] if y < len(HAND) and x < len(HAND[y]) else ' ' for x in range(size)]
          for y in range(size)]
  outside = [[False] * size for _ in range(size)]
  todo = [(x, y) for x in range(size) for y in (0, size - 1)]
  todo += [(x, y) for y in range(size) for x in (0, size - 1)]
  while todo:
    x, y = todo.pop()
    if 0 <= x < size and 0 <= y < size and not outside[y][x] and grid[y][x] != 'X':
      outside[y][x] = True
      todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
  return [['black' if grid[y][x] == 'X' else None if outside[y][x] else 'white'
           for x in range(size)]
          for y in range(size)]


def cursor_file():
  pixels = hand_pixels()
  size = len(pixels)
  xor = bytearray()
  for row in reversed(pixels):
    bits = bytearray(size // 8)
    for x, p in enumerate(row):
      if p == 'white':
        bits[x // 8] |= 0x80 >> (x % 8)
    xor += bits
  image = (bitmap_header(size, size, 1, 2) + bytes((0, 0, 0, 0, 255, 255, 255, 0)) + bytes(xor) +
           mask_rows([[p is not None for p in row] for row in pixels]))
  header = struct.pack('<HHH', 0, 2, 1)
  entry = struct.pack('<BBBBHHII', size, size, 2, 0, HOT_SPOT[0], HOT_SPOT[1], len(image), 6 + 16)
  return header + entry + image


# ---------------------------------------------------------------------------------------------
# Clip 130.

CLIP_W, CLIP_H, CLIP_FRAMES, CLIP_US = 48, 50, 14, 66667
INK, INK_LIT = (92, 96, 104), (226, 232, 240)
RIM, GLASS, GRIP = (236, 236, 236), (30, 54, 86), (176, 132, 80)


def page_lines(x, y):
  """The directory page: short rows of 'entries' the magnifier passes over (pixel units)."""
  for i, row_y in enumerate((10, 17, 24, 31, 38)):
    if abs(y - row_y) <= 0.9:
      start = 6 + 3 * (i % 2)
      # Two words of an entry, then its number at the right.
      words = ((start, start + 13), (start + 16, start + 24), (33, 42))
      return any(a <= x <= b for a, b in words)
  return False


def clip_shade(frame):
  t = 2 * math.pi * frame / CLIP_FRAMES
  cx = 21 + 8 * math.cos(t)
  cy = 21 + 6 * math.sin(t)
  lens_r, rim_w = 8.0, 2.2
  hx, hy = cx + (lens_r + 1) * 0.7071, cy + (lens_r + 1) * 0.7071
  handle = capsule(hx, hy, hx + 7, hy + 7, 2.0)

  def shade(ux, uy):
    x, y = ux * CLIP_W, uy * CLIP_H
    d = math.hypot(x - cx, y - cy)
    if d <= lens_r - rim_w / 2:
      # Seen through the glass the lines are larger and lit.
      mx, my = cx + (x - cx) / 1.4, cy + (y - cy) / 1.4
      return (INK_LIT if page_lines(mx, my) else GLASS) + (1.0,)
    if d <= lens_r + rim_w / 2:
      return RIM + (1.0,)
    if handle(x, y):
      return GRIP + (1.0,)
    if page_lines(x, y):
      return INK + (1.0,)
    return BACK + (1.0,)

  return shade


def clip_palette():
  pal = [BACK]
  for c in (INK, INK_LIT, RIM, GLASS, GRIP):
    pal += [lerp(BACK, c, i / 15) for i in range(1, 16)]
  for a, b in ((GLASS, INK_LIT), (GLASS, RIM), (RIM, INK), (GRIP, RIM), (GRIP, INK), (RIM, INK_LIT)):
    pal += [lerp(a, b, i / 15) for i in range(1, 15)]
  return pal


def rle8(rows):
  """RLE8 encoding of 8-bit rows (top first) as a bottom-up key frame."""
  out = bytearray()
  for row in reversed(rows):
    x, n = 0, len(row)
    while x < n:
      run = 1
      while x + run < n and run < 255 and row[x + run] == row[x]:
        run += 1
      if run >= 3 or n - x < 3:
        out += bytes((run, row[x]))
        x += run
        continue
      # A literal stretch lasts until a run of three begins.
      end = x
      while end < n and end - x < 255:
        if end + 2 < n and row[end] == row[end + 1] == row[end + 2]:
          break
        end += 1
      if end - x < 3:
        for i in range(x, end):
          out += bytes((1, row[i]))
      else:
        out += bytes((0, end - x)) + bytes(row[x:end])
        if (end - x) % 2:
          out.append(0)
      x = end
    out += b'\x00\x00'  # end of line
  out[-2:] = b'\x00\x01'  # end of bitmap replaces the last end of line
  return bytes(out)


# The steps of the clip: percent of the 48x50 picture.
CLIP_STEPS = (100, 150, 200)


def clip_size(percent):
  return CLIP_W * percent // 100, CLIP_H * percent // 100


def clip_frames(percent=100):
  """(indexed rows, encoded bytes) of every frame, drawn at `percent` of the clip's size."""
  palette = clip_palette()
  cache = {}
  frames = []
  width, height = clip_size(percent)
  for f in range(CLIP_FRAMES):
    rows = render(width, height, clip_shade(f), 4)
    indexed = [[nearest(palette, (r, g, b), cache) for (r, g, b, _) in row] for row in rows]
    frames.append((indexed, rle8(indexed)))
  return palette, frames


def chunk(fourcc, data):
  pad = b'\x00' if len(data) % 2 else b''
  return fourcc + struct.pack('<I', len(data)) + data + pad


def riff_list(kind, fourcc, data):
  return kind + struct.pack('<I', len(data) + 4) + fourcc + data


def avi_file(percent=100):
  palette, frames = clip_frames(percent)
  width, height = clip_size(percent)
  largest = max(len(data) for _, data in frames)
  bih = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 1, width * height, 0, 0,
                    len(palette), len(palette))
  bih += b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
  rate = round(largest * 1000000 / CLIP_US)
  avih = struct.pack('<IIIIIIIIII4I', CLIP_US, rate, 0, 0x10, CLIP_FRAMES, 0, 1, largest, width,
                     height, 0, 0, 0, 0)
  strh = b'vids' + b'mrle' + struct.pack('<IHHIIIIIIIIhhhh', 0, 0, 0, 0, CLIP_US, 1000000, 0,
                                           CLIP_FRAMES, largest, 0xFFFFFFFF, 0, 0, 0, width,
                                           height)
  hdrl = riff_list(b'LIST', b'hdrl', chunk(b'avih', avih) + riff_list(
      b'LIST', b'strl', chunk(b'strh', strh) + chunk(b'strf', bih)))
  movi = b''
  index = b''
  for _, data in frames:
    index += b'00dc' + struct.pack('<III', 0x10, 4 + len(movi), len(data))
    movi += chunk(b'00dc', data)
  body = hdrl + riff_list(b'LIST', b'movi', movi) + chunk(b'idx1', index)
  return riff_list(b'RIFF', b'AVI ', body)


# ---------------------------------------------------------------------------------------------
# Previews and the command line.


def png(path, rows, scale):
  """Writes RGBA rows as a PNG, each pixel as a scale x scale block."""
  height, width = len(rows) * scale, len(rows[0]) * scale
  raw = bytearray()
  for row in rows:
    line = bytearray(b'\x00')
    for px in row:
      line += bytes(px) * scale
    raw += bytes(line) * scale
  ihdr = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)

  def part(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack(
        '>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

  with open(path, 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + part(b'IHDR', ihdr) + part(b'IDAT', zlib.compress(bytes(raw))) +
            part(b'IEND', b''))


def previews(folder, icons):
  os.makedirs(folder, exist_ok=True)
  for size, bits, _, rows in icons:
    png(os.path.join(folder, 'icon%d_%d.png' % (size, bits)), rows, 96 // size)
  colours = {'black': (0, 0, 0, 255), 'white': (255, 255, 255, 255), None: (0, 160, 160, 255)}
  png(os.path.join(folder, 'cursor.png'), [[colours[p] for p in row] for row in hand_pixels()], 8)
  for percent in CLIP_STEPS:
    palette, frames = clip_frames(percent)
    strip = [[] for _ in range(clip_size(percent)[1])]
    for rows, _ in frames:
      for y, row in enumerate(rows):
        strip[y] += [palette[i] + (255,) for i in row] + [(255, 0, 255, 255)]
    name = 'clip.png' if percent == 100 else 'clip%d.png' % percent
    png(os.path.join(folder, name), strip, 3 * 100 // percent if percent != 150 else 2)


def outputs():
  icons = icon_images()
  return icons, {
      'tarvik.ico': icon_file(icons),
      'hand.cur': cursor_file(),
      'search.avi': avi_file(100),
      'search150.avi': avi_file(150),
      'search200.avi': avi_file(200),
  }


def main():
  here = os.path.dirname(os.path.abspath(__file__))
  parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
  parser.add_argument('--out', default=os.path.join(here, '..', '..', 'res', 'art'))
  parser.add_argument('--check', metavar='DIR')
  parser.add_argument('--preview', metavar='DIR')
  args = parser.parse_args()

  icons, files = outputs()
  if args.preview:
    previews(args.preview, icons)
  if args.check:
    stale = []
    for name, data in files.items():
      try:
        with open(os.path.join(args.check, name), 'rb') as f:
          same = f.read() == data
      except OSError:
        same = False
      if not same:
        stale.append(name)
    if stale:
      print('artgen: out of date in %s: %s (run tools/artgen/artgen.py)' %
            (args.check, ', '.join(stale)),
            file=sys.stderr)
      return 1
    return 0
  os.makedirs(args.out, exist_ok=True)
  for name, data in files.items():
    with open(os.path.join(args.out, name), 'wb') as f:
      f.write(data)
  return 0


if __name__ == '__main__':
  sys.exit(main())
