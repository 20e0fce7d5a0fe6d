import math, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen import n, pt, svg, write, ICONS, Y, W, GREY

CX, CY, R = 80, 80, 54
TILT = math.radians(22)     # looking slightly from above
ROLL = math.radians(-16)    # axis leaning
SPIN = math.radians(18)

def proj(lat, lon, rad=R):
    la, lo = math.radians(lat), math.radians(lon) + SPIN
    x = rad * math.cos(la) * math.sin(lo)
    y = rad * math.sin(la)
    z = rad * math.cos(la) * math.cos(lo)
    # tilt about x axis (top of the globe leans away from the viewer -> we see the north cap)
    y2 = y * math.cos(TILT) - z * math.sin(TILT)
    z2 = y * math.sin(TILT) + z * math.cos(TILT)
    # roll in screen plane
    xr = x * math.cos(ROLL) - y2 * math.sin(ROLL)
    yr = x * math.sin(ROLL) + y2 * math.cos(ROLL)
    return CX + xr, CY - yr, z2

def poly_segments(points):
    """split sampled (x,y,z) into front (z>=0) and back runs"""
    front, back = [], []
    cur, curf = [], None
    for p in points:
        f = p[2] >= 0
        if curf is None or f == curf:
            cur.append(p)
        else:
            cur.append(p)
            (front if curf else back).append(cur)
            cur = [p]
        curf = f
    if cur:
        (front if curf else back).append(cur)
    return front, back

def path_of(runs):
    d = ''
    for r in runs:
        if len(r) < 2:
            continue
        d += 'M' + pt(r[0][0], r[0][1]) + ' L' + ' '.join(pt(p[0], p[1]) for p in r[1:]) + ' '
    return d.strip()

def circle_lat(lat, steps=96):
    pts = [proj(lat, 360 * k / steps) for k in range(steps + 1)]
    return poly_segments(pts)

def circle_lon(lon, steps=96):
    pts = [proj(90 - 360 * k / steps, lon) if (90 - 360 * k / steps) >= -90 and (90 - 360 * k / steps) <= 90
           else None for k in range(steps + 1)]
    # a full great circle through both poles: lon and lon+180
    pts = []
    for k in range(steps + 1):
        t = 360 * k / steps
        if t <= 180:
            pts.append(proj(90 - t, lon))
        else:
            pts.append(proj(-90 + (t - 180), lon + 180))
    return poly_segments(pts)

def slerp_arc(a, b, lift=0.18, steps=28):
    """great-circle arc between (lat,lon) a and b, raised above the surface"""
    def vec(lat, lon):
        la, lo = math.radians(lat), math.radians(lon)
        return (math.cos(la) * math.sin(lo), math.sin(la), math.cos(la) * math.cos(lo))
    va, vb = vec(*a), vec(*b)
    dot = sum(x * y for x, y in zip(va, vb)); om = math.acos(max(-1, min(1, dot)))
    out = []
    for k in range(steps + 1):
        t = k / steps
        s0 = math.sin((1 - t) * om) / math.sin(om); s1 = math.sin(t * om) / math.sin(om)
        v = [s0 * x + s1 * y for x, y in zip(va, vb)]
        h = 1 + lift * math.sin(math.pi * t)
        lat = math.degrees(math.asin(max(-1, min(1, v[1]))))
        lon = math.degrees(math.atan2(v[0], v[2]))
        out.append(proj(lat, lon, R * h))
    return out

def build():
    el = []
    el.append('<defs>')
    el.append('<radialGradient id="halo" cx="80" cy="80" r="78" gradientUnits="userSpaceOnUse">'
              '<stop offset="0.62" stop-color="#FFEE54" stop-opacity="0.16"/>'
              '<stop offset="0.75" stop-color="#FFEE54" stop-opacity="0.05"/>'
              '<stop offset="1" stop-color="#FFEE54" stop-opacity="0"/></radialGradient>')
    el.append('<radialGradient id="sphere" cx="64" cy="58" r="80" gradientUnits="userSpaceOnUse">'
              '<stop offset="0" stop-color="#2B2B2B"/>'
              '<stop offset="0.55" stop-color="#151515"/>'
              '<stop offset="1" stop-color="#050505"/></radialGradient>')
    el.append('<linearGradient id="rim" x1="40" y1="30" x2="120" y2="130" gradientUnits="userSpaceOnUse">'
              '<stop offset="0" stop-color="#FFFFFF" stop-opacity="0.55"/>'
              '<stop offset="0.5" stop-color="#BBBBBB" stop-opacity="0.25"/>'
              '<stop offset="1" stop-color="#FFEE54" stop-opacity="0.5"/></linearGradient>')
    el.append('</defs>')
    el.append(f'<circle cx="{CX}" cy="{CY}" r="78" fill="url(#halo)"/>')

    # orbit ring (3D circle in a tilted plane); back half first
    def orbit_pts(rad, incl, node, steps=120):
        pts = []
        for k in range(steps + 1):
            t = 2 * math.pi * k / steps
            x = rad * math.cos(t); z = rad * math.sin(t); y = 0
            # incline about x
            y, z = y * math.cos(incl) - z * math.sin(incl), y * math.sin(incl) + z * math.cos(incl)
            # rotate about z (screen roll)
            x, y = x * math.cos(node) - y * math.sin(node), x * math.sin(node) + y * math.cos(node)
            pts.append((CX + x, CY - y, z))
        return pts
    orbit = orbit_pts(73, math.radians(16), math.radians(12))
    of, ob = poly_segments(orbit)
    el.append(f'<path d="{path_of(ob)}" fill="none" stroke="#BBBBBB" stroke-opacity="0.22" stroke-width="0.8" stroke-dasharray="1.5 3" stroke-linecap="round"/>')

    # sphere body
    el.append(f'<circle cx="{CX}" cy="{CY}" r="{R}" fill="url(#sphere)"/>')

    # back grid (faint)
    back_d, front_d = [], []
    for lat in (-60, -30, 0, 30, 60):
        f, b = circle_lat(lat); front_d.append(path_of(f)); back_d.append(path_of(b))
    for lon in (0, 30, 60, 90, 120, 150):
        f, b = circle_lon(lon); front_d.append(path_of(f)); back_d.append(path_of(b))
    el.append(f'<path d="{" ".join(back_d)}" fill="none" stroke="#FFFFFF" stroke-opacity="0.07" stroke-width="0.7"/>')
    el.append(f'<path d="{" ".join(front_d)}" fill="none" stroke="#FFFFFF" stroke-opacity="0.24" stroke-width="0.8" stroke-linecap="round"/>')
    # equator slightly brighter
    f, b = circle_lat(0)
    el.append(f'<path d="{path_of(f)}" fill="none" stroke="#BBBBBB" stroke-opacity="0.45" stroke-width="0.9" stroke-linecap="round"/>')

    # rim
    el.append(f'<circle cx="{CX}" cy="{CY}" r="{R}" fill="none" stroke="url(#rim)" stroke-width="1.2"/>')

    # network: nodes on the visible hemisphere
    nodes = {
        'a': (52, -58), 'b': (56, 12), 'c': (18, -20), 'd': (-12, 22),
        'e': (-28, -50), 'f': (22, 46), 'g': (-48, 0), 'h': (10, -78),
    }
    edges = [('c', 'a'), ('c', 'b'), ('c', 'd'), ('c', 'e'), ('c', 'h'),
             ('a', 'b'), ('b', 'f'), ('d', 'g'), ('g', 'e'), ('e', 'h'), ('c', 'f')]
    for a, b in edges:
        pts = slerp_arc(nodes[a], nodes[b], lift=0.07)
        d = 'M' + pt(pts[0][0], pts[0][1]) + ' L' + ' '.join(pt(p[0], p[1]) for p in pts[1:])
        main = 'c' in (a, b)
        el.append(f'<path d="{d}" fill="none" stroke="#FFEE54" stroke-opacity="{0.85 if main else 0.45}" '
                  f'stroke-width="{1.3 if main else 0.9}" stroke-linecap="round" stroke-linejoin="round"/>')
    for k, (lat, lon) in nodes.items():
        x, y, z = proj(lat, lon)
        depth = 0.55 + 0.45 * (z / R)
        if k == 'c':
            el.append(f'<circle cx="{n(x)}" cy="{n(y)}" r="9" fill="#FFEE54" fill-opacity="0.12"/>')
            el.append(f'<circle cx="{n(x)}" cy="{n(y)}" r="6" fill="none" stroke="#FFEE54" stroke-opacity="0.55" stroke-width="1"/>')
            el.append(f'<circle cx="{n(x)}" cy="{n(y)}" r="3.4" fill="#FFEE54"/>')
        else:
            r = 1.7 + 1.0 * depth
            el.append(f'<circle cx="{n(x)}" cy="{n(y)}" r="{n(r + 2.2)}" fill="#FFEE54" fill-opacity="{n(0.14 * depth)}"/>')
            el.append(f'<circle cx="{n(x)}" cy="{n(y)}" r="{n(r)}" fill="{"#FFEE54" if k in "bdf" else "#FFFFFF"}"/>')

    # front half of the orbit + satellite
    el.append(f'<path d="{path_of(of)}" fill="none" stroke="#BBBBBB" stroke-opacity="0.55" stroke-width="0.9" stroke-dasharray="1.5 3" stroke-linecap="round"/>')
    sat = min((p for p in orbit if p[2] > 0 and p[0] > CX), key=lambda p: abs(p[0] - (CX + 62)))
    sx, sy = sat[0], sat[1]
    el.append(f'<circle cx="{n(sx)}" cy="{n(sy)}" r="5" fill="#FFFFFF" fill-opacity="0.12"/>')
    el.append(f'<circle cx="{n(sx)}" cy="{n(sy)}" r="2.6" fill="#FFFFFF"/>')

    # a few distant sparkles
    for x, y, r, o in ((20, 28, 1.1, 0.5), (142, 36, 0.9, 0.4), (138, 132, 1.2, 0.45), (16, 118, 0.8, 0.35), (124, 14, 0.7, 0.3)):
        el.append(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#FFFFFF" fill-opacity="{o}"/>')
    return svg('\n'.join(el), vb=160)

if __name__ == '__main__':
    write(ICONS + '/ic_globe.svg', build())
    print('globe written')
