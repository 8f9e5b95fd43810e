#!/usr/bin/env python3
"""Writes bench/data/recorded_stroke.txt, the pen events of 30 s of a hand painting one stroke.

The path is drawn as gestures a painter makes over a 4000 x 3000 canvas (long sweeps laying in a
ground, cursive loops, hatching with sharp turns, a spiral, a scribble), joined into one line
through a Catmull-Rom spline. The hand's speed along it follows the two-thirds power law (slow in
tight curves, stopping almost dead at the hatching's turns), varies from gesture to gesture,
starts from rest and comes to rest; a small tremor rides on it. Pressure follows a slow swell and
eases off with speed, tilt and azimuth drift. The events come at 100 Hz, as a tablet reports them,
in the stroke harness's script lines "t_ms x y pressure tilt angle flags".

Run once; the file is kept as bench data so every run replays the same events:
  python3 bench/make_recorded_stroke.py > bench/data/recorded_stroke.txt
"""

import math
import random

EVENT_MS = 10
EVENTS = 3000
BOX = (400.0, 800.0, 3600.0, 2300.0)  # inside the benchmarks' wet picture

rng = random.Random(20261217)


def sweeps():
    """Long horizontal strokes back and forth, bowing a little, moving down the canvas."""
    pts = []
    x0, y0, x1, y1 = BOX
    for k in range(10):
        y = y0 + 60 + k * 140
        left, right = x0 + rng.uniform(0, 200), x1 - rng.uniform(0, 200)
        xs = [left, (2 * left + right) / 3, (left + 2 * right) / 3, right]
        if k % 2:
            xs.reverse()
        for i, x in enumerate(xs):
            pts.append((x, y + (40 if i in (1, 2) else 0) * (1 if k % 2 else -1) + rng.uniform(-15, 15)))
    return pts


def loops():
    """Cursive loops travelling right, then back left a row lower."""
    pts = []
    x0, y0, x1, y1 = BOX
    for row, y in enumerate((1150.0, 1850.0)):
        n = 16
        for i in range(n * 6 + 1):
            a = i / 6 * 2 * math.pi
            u = i / (n * 6)
            cx = x0 + 200 + (x1 - x0 - 400) * (u if row == 0 else 1 - u)
            r = 170 + 40 * math.sin(i * 0.37)
            pts.append((cx + r * math.cos(a) * (1 if row == 0 else -1), y + r * math.sin(a)))
    return pts


def hatching():
    """Diagonal hatching: short strokes up and down with sharp turns, moving across."""
    pts = []
    x0, y0, x1, y1 = BOX
    n = 60
    for i in range(n):
        x = x0 + 150 + (x1 - x0 - 300) * i / (n - 1)
        top = y0 + 200 + rng.uniform(-60, 60)
        bottom = y0 + 700 + rng.uniform(-60, 60)
        pts.append((x + (120 if i % 2 else 0), top if i % 2 else bottom))
    return pts


def spiral():
    """An inward spiral about the canvas's centre."""
    pts = []
    cx, cy = 2000.0, 1550.0
    turns, steps = 6, 6 * 16
    for i in range(steps + 1):
        u = i / steps
        a = u * turns * 2 * math.pi
        r = 700 * (1 - u) + 60
        pts.append((cx + r * math.cos(a), cy + 0.9 * r * math.sin(a)))
    return pts


def scribble():
    """A free scribble: points a few hundred pixels apart in random directions, kept in the box."""
    pts = []
    x0, y0, x1, y1 = BOX
    x, y, a = 2000.0, 1550.0, 0.0
    for _ in range(40):
        a += rng.uniform(-1.8, 1.8)
        step = rng.uniform(180, 420)
        x = min(max(x + step * math.cos(a), x0 + 100), x1 - 100)
        y = min(max(y + step * math.sin(a), y0 + 100), y1 - 100)
        pts.append((x, y))
    return pts


def catmull_rom(points, spacing=0.5):
    """Dense points along the uniform Catmull-Rom spline through `points`."""
    out = []
    p = [points[0]] + points + [points[-1]]
    for i in range(1, len(p) - 2):
        p0, p1, p2, p3 = p[i - 1], p[i], p[i + 1], p[i + 2]
        chord = math.dist(p1, p2)
        n = max(2, int(chord / spacing))
        for j in range(n):
            t = j / n
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3)
                             for a, b, c, d in zip(p0, p1, p2, p3)))
    out.append(points[-1])
    return out


def resample(points, step=1.0):
    """Points `step` apart along the polyline."""
    out = [points[0]]
    carry = 0.0
    for a, b in zip(points, points[1:]):
        seg = math.dist(a, b)
        at = step - carry
        while at <= seg:
            f = at / seg
            out.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f))
            at += step
        carry = seg - (at - step)
    return out


def smooth(values, radius):
    """Moving average over 2 x radius + 1 values."""
    n = len(values)
    prefix = [0.0]
    for v in values:
        prefix.append(prefix[-1] + v)
    return [(prefix[min(n, i + radius + 1)] - prefix[max(0, i - radius)]) / (min(n, i + radius + 1) - max(0, i - radius))
            for i in range(n)]


def main():
    gestures = [sweeps(), loops(), hatching(), spiral(), scribble()]
    tempos = [1.35, 0.8, 1.1, 0.9, 1.2]
    control, tempo_at = [], []
    for g, tempo in zip(gestures, tempos):
        control += g
        tempo_at += [tempo] * len(g)
    dense = catmull_rom(control)
    path = resample(dense, 1.0)
    # Tempo per path point: the gesture of the nearest control point, blended over ~300 px.
    owner, ci = [], 0
    for q in path:
        while ci + 1 < len(control) and math.dist(q, control[ci + 1]) < math.dist(q, control[ci]) + 1e-9:
            ci += 1
        owner.append(tempo_at[ci])
    tempo = smooth(owner, 150)

    # Curvature from the turn between neighbours four points apart.
    n = len(path)
    curv = [0.0] * n
    for i in range(4, n - 4):
        a = math.atan2(path[i][1] - path[i - 4][1], path[i][0] - path[i - 4][0])
        b = math.atan2(path[i + 4][1] - path[i][1], path[i + 4][0] - path[i][0])
        d = (b - a + math.pi) % (2 * math.pi) - math.pi
        curv[i] = abs(d) / 4.0
    curv = smooth(curv, 6)
    # Two-thirds power law: speed ~ curvature^(-1/3), capped on the straights.
    speed = [t * (k + 1.0 / 900.0) ** (-1.0 / 3.0) for k, t in zip(curv, tempo)]
    # The hand slows ahead of a tight turn and picks up after it: the slowest speed within 80 px,
    # smoothed over as much again.
    speed = smooth([min(speed[max(0, i - 80):i + 81]) for i in range(n)], 80)
    # From rest and to rest over the first and last 600 px (about 150 ms), as under an even push:
    # speed ~ sqrt(s).
    for i in range(n):
        edge = min(i, n - 1 - i) / 600.0
        if edge < 1.0:
            speed[i] *= max(math.sqrt(edge), 0.05)

    times = [0.0]
    for i in range(1, n):
        times.append(times[-1] + 2.0 / (speed[i - 1] + speed[i]))
    scale = (EVENTS - 1) * EVENT_MS / times[-1]
    times = [t * scale for t in times]
    length = float(n - 1)

    print("# 30 s of one pen stroke at 100 Hz over a 4000 x 3000 canvas (bench/make_recorded_stroke.py)")
    print("# path %.0f px; t_ms x y pressure tilt angle flags" % length)
    j = 0
    mean_v = length / (EVENTS - 1)
    for e in range(EVENTS):
        t = e * EVENT_MS
        while j + 1 < n - 1 and times[j + 1] < t:
            j += 1
        f = 0.0 if times[j + 1] == times[j] else min(1.0, max(0.0, (t - times[j]) / (times[j + 1] - times[j])))
        x = path[j][0] + (path[j + 1][0] - path[j][0]) * f
        y = path[j][1] + (path[j + 1][1] - path[j][1]) * f
        s = t / 1000.0
        # Tremor of a few tenths of a pixel near 9 and 11 Hz.
        x += 0.35 * math.sin(2 * math.pi * 9.1 * s) + 0.2 * math.sin(2 * math.pi * 11.3 * s + 1.0)
        y += 0.35 * math.sin(2 * math.pi * 8.7 * s + 2.0) + 0.2 * math.sin(2 * math.pi * 10.9 * s)
        v = speed[j] * scale ** -1 * EVENT_MS / mean_v  # speed relative to the mean
        p = 0.58 + 0.18 * math.sin(2 * math.pi * s / 3.7) + 0.08 * math.sin(2 * math.pi * s / 1.3 + 0.5) - 0.12 * (v - 1.0)
        p *= min(1.0, t / 120.0 + 0.05) * min(1.0, (EVENTS - 1 - e) * EVENT_MS / 150.0 + 0.05)
        p = round(min(1.0, max(0.02, p)) * 1024) / 1024
        tilt = 0.62 + 0.1 * math.sin(2 * math.pi * s / 5.3) + 0.04 * math.sin(2 * math.pi * s / 1.7)
        angle = 0.12 + 0.05 * math.sin(2 * math.pi * s / 7.1)
        print("%d %.2f %.2f %.4f %.3f %.3f 1" % (t, x, y, p, tilt, angle))


if __name__ == "__main__":
    main()
