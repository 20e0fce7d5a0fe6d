import math, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fonttext as ft

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICONS = ROOT + '/icons'
SRC = ROOT + '/source'
os.makedirs(ICONS, exist_ok=True); os.makedirs(SRC, exist_ok=True); os.makedirs(ROOT + '/images', exist_ok=True)

W = '#FFFFFF'; Y = '#FFEE54'; GREY = '#BBBBBB'; BOX = '#353535'; CARD = '#1F1F1F'

def n(v):
    s = f"{v:.2f}".rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s

def pt(x, y):
    return f"{n(x)} {n(y)}"

def svg(body, vb=24, w=None, h=None):
    w = w or vb; h = h or vb
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{n(w)}" height="{n(h)}" viewBox="0 0 {n(w)} {n(h)}">\n{body}\n</svg>\n')

def write(path, text):
    with open(path, 'w') as f:
        f.write(text)

LINE = 'fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"'
def line_attrs(c=W, w=2):
    return LINE.format(c=c, w=n(w))

def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)

def chevron_head(tip, d, length=3.6, spread=42):
    """open arrow head at tip pointing along unit vector d"""
    ang = math.atan2(d[1], d[0])
    pts = []
    for s in (+1, -1):
        a = ang + math.pi + s * math.radians(spread)
        pts.append((tip[0] + length * math.cos(a), tip[1] + length * math.sin(a)))
    return f"M{pt(*pts[0])} L{pt(*tip)} L{pt(*pts[1])}"

# ---------------------------------------------------------------- brand mark
def qmark_elems(color, sw=3.0, cx=12, cy=12, r=7.25):
    """Geometric Q: ring broken at the lower right, a diagonal bar from the centre out through the gap."""
    gap = math.degrees(math.asin((sw / 2 + sw / 2 + 0.9) / r))
    a0, a1 = 45 + gap, 45 - gap + 360
    p0 = polar(cx, cy, r, a0); p1 = polar(cx, cy, r, a1)
    ring = f'<path d="M{pt(*p0)} A{n(r)} {n(r)} 0 1 1 {pt(*p1)}" {line_attrs(color, sw)}/>'
    t0 = (cx + 0.55, cy + 0.55); t1 = (cx + 7.25, cy + 7.25)
    tail = f'<path d="M{pt(*t0)} L{pt(*t1)}" {line_attrs(color, sw)}/>'
    return ring + '\n' + tail

# ---------------------------------------------------------------- icons
def icon_quenlo():
    return svg(qmark_elems(W))

def icon_history():
    c, r = 12, 8.5
    start, end = 150, 212          # travel counter-clockwise (decreasing angle) from start round to end
    p0 = polar(c, c, r, start); p1 = polar(c, c, r, end - 360)
    arc = f'M{pt(*p0)} A{n(r)} {n(r)} 0 1 0 {pt(*p1)}'
    th = math.radians(end)
    d = (math.sin(th), -math.cos(th))
    head = chevron_head(p1, d, 3.4, 45)
    hands = 'M12 7.6 V12 L14.9 13.9'
    return svg(f'<path d="{arc}" {line_attrs()}/>\n<path d="{head}" {line_attrs()}/>\n<path d="{hands}" {line_attrs()}/>')

def icon_refresh():
    c, r = 12, 8
    start, end = -25, 290          # clockwise travel
    p0 = polar(c, c, r, start); p1 = polar(c, c, r, end)
    arc = f'M{pt(*p0)} A{n(r)} {n(r)} 0 1 1 {pt(*p1)}'
    th = math.radians(end)
    d = (-math.sin(th), math.cos(th))
    head = chevron_head(p1, d, 3.9, 45)
    return svg(f'<path d="{arc}" {line_attrs()}/>\n<path d="{head}" {line_attrs()}/>')

def icon_gift():
    body = [
        f'<rect x="3.5" y="8" width="17" height="4" rx="1.2" {line_attrs()}/>',
        f'<path d="M5 12 V18.5 A2 2 0 0 0 7 20.5 H17 A2 2 0 0 0 19 18.5 V12" {line_attrs()}/>',
        f'<path d="M12 8 V20.5" {line_attrs()}/>',
        f'<path d="M12 8 C10.2 7.9 7.6 7.6 7.4 5.6 C7.3 4.3 8.5 3.4 9.7 3.8 C11.2 4.3 11.9 6.3 12 8" {line_attrs()}/>',
        f'<path d="M12 8 C13.8 7.9 16.4 7.6 16.6 5.6 C16.7 4.3 15.5 3.4 14.3 3.8 C12.8 4.3 12.1 6.3 12 8" {line_attrs()}/>',
    ]
    return svg('\n'.join(body))

def icon_logout():
    body = [
        f'<path d="M10 3.5 H6.5 A2 2 0 0 0 4.5 5.5 V18.5 A2 2 0 0 0 6.5 20.5 H10" {line_attrs()}/>',
        f'<path d="M10.5 12 H20" {line_attrs()}/>',
        f'<path d="M16 8 L20 12 L16 16" {line_attrs()}/>',
    ]
    return svg('\n'.join(body))

def icon_arrow_right():
    return svg(f'<path d="M9 5.5 L15.5 12 L9 18.5" {line_attrs(W, 2.2)}/>')

def icon_phone():
    body = [
        f'<rect x="4.5" y="2.5" width="10" height="19" rx="2.4" {line_attrs(W, 1.8)}/>',
        f'<path d="M8.3 5.6 H10.7" {line_attrs(W, 1.6)}/>',
        f'<path d="M8.6 18.3 H10.4" {line_attrs(W, 1.8)}/>',
    ]
    cx, cy = 16, 9
    for r, sw in ((2.6, 1.7), (5.2, 1.7)):
        a = polar(cx, cy, r, -48); b = polar(cx, cy, r, 48)
        body.append(f'<path d="M{pt(*a)} A{n(r)} {n(r)} 0 0 1 {pt(*b)}" {line_attrs(Y, sw)}/>')
    return svg('\n'.join(body))

def icon_x():
    # heavy diagonal bar (top-left -> bottom-right) and a light one (top-right -> bottom-left)
    heavy = f'<polygon points="4 3.8 8.7 3.8 20 20.2 15.3 20.2" fill="{W}" stroke="{W}" stroke-width="1" stroke-linejoin="round"/>'
    light = f'<path d="M19.3 3.8 L4.7 20.2" fill="none" stroke="{W}" stroke-width="2" stroke-linecap="round"/>'
    return svg(heavy + '\n' + light)

def rosette_path(cx, cy, rv, lobes, bulge_r, rot=0):
    pts = [polar(cx, cy, rv, rot + 360 * k / lobes) for k in range(lobes)]
    d = f'M{pt(*pts[0])}'
    for k in range(1, lobes + 1):
        p = pts[k % lobes]
        d += f' A{n(bulge_r)} {n(bulge_r)} 0 0 1 {pt(*p)}'
    return d + ' Z'

def icon_xverified():
    d = rosette_path(12, 12, 8.6, 8, 3.9, rot=22.5)
    body = [
        f'<path d="{d}" fill="#1D9BF0" stroke="#1D9BF0" stroke-width="1.2" stroke-linejoin="round"/>',
        f'<path d="M8.1 12.3 L10.8 15 L16 9.4" {line_attrs(W, 2.1)}/>',
    ]
    return svg('\n'.join(body))

def icon_referral():
    body = [
        f'<circle cx="9" cy="8.6" r="3.4" {line_attrs(W, 1.8)}/>',
        f'<path d="M3 20.2 V19.4 A4.6 4.6 0 0 1 7.6 14.8 H10.4 A4.6 4.6 0 0 1 15 19.4 V20.2" {line_attrs(W, 1.8)}/>',
        f'<path d="M15.2 11.9 A3.3 3.3 0 0 0 16.4 6.1" {line_attrs(W, 1.8)}/>',
        f'<path d="M17.6 14.9 A4.5 4.5 0 0 1 21 19.3 V20.2" {line_attrs(W, 1.8)}/>',
        f'<path d="M19.8 2.4 V6.6 M17.7 4.5 H21.9" {line_attrs(Y, 1.7)}/>',
    ]
    return svg('\n'.join(body))

def icon_close_black():
    body = [
        f'<circle cx="12" cy="12" r="11.1" fill="none" stroke="{BOX}" stroke-width="1.2"/>',
        f'<path d="M8.4 8.4 L15.6 15.6 M15.6 8.4 L8.4 15.6" {line_attrs(W, 1.9)}/>',
    ]
    return svg('\n'.join(body))

def icon_default_profile():
    # body: top arc r=7.5 centred at (12,22) clipped by the outer circle (r=12)
    R, rb, by = 12, 7.5, 22.0
    y = (rb * rb - R * R - by * by + 144) / (2 * (12 - by)) if False else None
    # intersection of (x-12)^2+(y-by)^2=rb^2 and (x-12)^2+(y-12)^2=R^2
    yi = ((by ** 2 - 144) - (rb ** 2 - R ** 2)) / (2 * (by - 12))
    dx = math.sqrt(R * R - (yi - 12) ** 2)
    L = (12 - dx, yi); Rr = (12 + dx, yi)
    body = [
        f'<circle cx="12" cy="12" r="12" fill="{BOX}"/>',
        f'<circle cx="12" cy="9.4" r="4.1" fill="{GREY}"/>',
        f'<path d="M{pt(*L)} A{n(rb)} {n(rb)} 0 0 1 {pt(*Rr)} A{R} {R} 0 0 1 {pt(*L)} Z" fill="{GREY}"/>',
    ]
    return svg('\n'.join(body))

if __name__ == '__main__':
    icons = {
        'ic_quenlo': icon_quenlo, 'ic_history': icon_history, 'ic_gift': icon_gift,
        'ic_logout': icon_logout, 'ic_arrow_right': icon_arrow_right, 'ic_phone': icon_phone,
        'ic_refresh': icon_refresh, 'ic_x': icon_x, 'ic_xverified': icon_xverified,
        'ic_referral': icon_referral, 'ic_close_black': icon_close_black,
        'ic_default_profile': icon_default_profile,
    }
    for name, fn in icons.items():
        write(f'{ICONS}/{name}.svg', fn())
    print('icons written')
