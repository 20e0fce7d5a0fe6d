import math, os, sys, subprocess
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fonttext as ft
from gen import n, pt, svg, write, qmark_elems, line_attrs, polar, ROOT, SRC, Y, W, GREY, BOX, CARD

IMG = ROOT + '/images'

def qmark_fit(color, x, y, size):
    """Q mark whose ink box (3.25..20.75 in the 24 grid) fills a size x size square at (x, y)"""
    s = size / 17.5
    return f'<g transform="translate({n(x - 3.25 * s)} {n(y - 3.25 * s)}) scale({n(s)})">\n{qmark_elems(color)}\n</g>'

def xmark(color, cx, cy, size):
    s = size / 24.0
    heavy = f'<polygon points="4 3.8 8.7 3.8 20 20.2 15.3 20.2" fill="{color}" stroke="{color}" stroke-width="1" stroke-linejoin="round"/>'
    light = f'<path d="M19.3 3.8 L4.7 20.2" fill="none" stroke="{color}" stroke-width="2" stroke-linecap="round"/>'
    return f'<g transform="translate({n(cx - 12 * s)} {n(cy - 12 * s)}) scale({n(s)})">\n{heavy}\n{light}\n</g>'

def text(txt, weight, size, x, baseline, fill, tracking=0.0, anchor='start', opacity=None):
    f = ft.font(weight)
    _, w = f.layout(txt, size, tracking)
    if anchor == 'middle':
        x -= w / 2
    elif anchor == 'end':
        x -= w
    d, b = f.path(txt, size, x, baseline, tracking)
    op = f' fill-opacity="{n(opacity)}"' if opacity is not None else ''
    return f'<path d="{d}" fill="{fill}"{op}/>', w

def text_width(txt, weight, size, tracking=0.0):
    return ft.font(weight).layout(txt, size, tracking)[1]

def render(name, w, h, body, scale=3):
    src = f'{SRC}/{name}.svg'
    write(src, svg(body, w=w, h=h))
    subprocess.run(['rsvg-convert', '-w', str(w * scale), '-h', str(h * scale), '-o', f'{IMG}/{name}.png', src], check=True)

# ----------------------------------------------------------------- logos
def logo_full():
    W_, H_ = 195, 21
    mark = qmark_fit(Y, 0, 0, 21)
    x0 = 21 + 6.5
    avail = W_ - x0 - 0.3
    tr1, tr2 = 0.03, 0.10
    # find the size at which "QUENLO" + gap + "NETWORK" fills the width
    def total(sz):
        return text_width('QUENLO', 'Bold', sz, tr1) + sz * 0.42 + text_width('NETWORK', 'Medium', sz, tr2)
    sz = 20.0
    for _ in range(30):
        sz *= avail / total(sz)
    cap = sz * 0.66
    base = 10.5 + cap / 2
    t1, w1 = text('QUENLO', 'Bold', sz, x0, base, W, tr1)
    t2, w2 = text('NETWORK', 'Medium', sz, x0 + w1 + sz * 0.42, base, W, tr2)
    print(f'logo full: size {sz:.2f} cap {cap:.2f}')
    render('logo_quenlo', W_, H_, '\n'.join([mark, t1, t2]))

def logo_short():
    W_, H_ = 78, 21
    mark = qmark_fit(Y, 0, 0, 21)
    x0 = 21 + 5
    avail = W_ - x0 - 0.3
    tr = 0.02
    sz = 20.0
    for _ in range(30):
        sz *= avail / text_width('QUENLO', 'Bold', sz, tr)
    cap = sz * 0.66
    base = 10.5 + cap / 2
    t1, _ = text('QUENLO', 'Bold', sz, x0, base, W, tr)
    print(f'logo short: size {sz:.2f} cap {cap:.2f}')
    render('logo_quenlo_short', W_, H_, '\n'.join([mark, t1]))

def link_glyph(color, cx, cy, size, sw=2):
    s = size / 24.0
    d1 = 'M10 13.6 A3.6 3.6 0 0 0 15.1 13.6 L18 10.7 A3.6 3.6 0 0 0 12.9 5.6 L11.9 6.6'
    d2 = 'M14 10.4 A3.6 3.6 0 0 0 8.9 10.4 L6 13.3 A3.6 3.6 0 0 0 11.1 18.4 L12.1 17.4'
    return (f'<g transform="translate({n(cx - 12 * s)} {n(cy - 12 * s)}) scale({n(s)})">\n'
            f'<path d="{d1}" {line_attrs(color, sw)}/>\n<path d="{d2}" {line_attrs(color, sw)}/>\n</g>')

def logo_x():
    W_, H_ = 256, 90
    cy, r = 45, 40
    lx, rx = 4 + r, W_ - 4 - r
    el = ['<defs><linearGradient id="dots" x1="84" y1="0" x2="172" y2="0" gradientUnits="userSpaceOnUse">'
          '<stop offset="0" stop-color="#FFEE54"/><stop offset="1" stop-color="#FFFFFF"/></linearGradient></defs>']
    el.append(f'<circle cx="{lx}" cy="{cy}" r="{r}" fill="{Y}"/>')
    el.append(qmark_fit('#000000', lx - 21, cy - 21, 42))
    el.append(f'<circle cx="{rx}" cy="{cy}" r="{r}" fill="{W}"/>')
    el.append(xmark('#000000', rx, cy, 44))
    # dotted connection with a link badge in the middle
    mid = W_ / 2
    xs = [lx + r + 8 + 6.2 * k for k in range(0, 40)]
    dots = []
    for x in xs:
        if x > rx - r - 7:
            break
        if abs(x - mid) < 19:
            continue
        t = (x - (lx + r)) / ((rx - r) - (lx + r))
        col = Y if t < 0.5 else W
        rr = 1.7
        dots.append(f'<circle cx="{n(x)}" cy="{cy}" r="{rr}" fill="{col}" fill-opacity="{n(0.55 + 0.45 * abs(t - 0.5) * 2)}"/>')
    el += dots
    el.append(f'<circle cx="{n(mid)}" cy="{cy}" r="15" fill="{CARD}" stroke="{BOX}" stroke-width="1.5"/>')
    el.append(link_glyph(Y, mid, cy, 19, 2.1))
    render('logo_quenlo_x', W_, H_, '\n'.join(el))

# ----------------------------------------------------------------- avatars
def avatar(cx, cy, r, bg, fg, ring=None, ring_w=1.4):
    out = [f'<circle cx="{n(cx)}" cy="{n(cy)}" r="{n(r)}" fill="{bg}"/>']
    hr = 0.3 * r; hy = cy - 0.2 * r
    out.append(f'<circle cx="{n(cx)}" cy="{n(hy)}" r="{n(hr)}" fill="{fg}"/>')
    R = r * 0.995; rb = 0.6 * r; by = cy + 0.78 * r
    # intersect body arc with the avatar circle
    yi = ((by - cy) ** 2 - rb ** 2 + R ** 2) / (2 * (by - cy)) + cy
    dx = math.sqrt(max(0.0, R * R - (yi - cy) ** 2))
    L = (cx - dx, yi); Rt = (cx + dx, yi)
    out.append(f'<path d="M{pt(*L)} A{n(rb)} {n(rb)} 0 0 1 {pt(*Rt)} A{n(R)} {n(R)} 0 0 1 {pt(*L)} Z" fill="{fg}"/>')
    if ring:
        out.append(f'<circle cx="{n(cx)}" cy="{n(cy)}" r="{n(r + ring_w / 2 + 0.9)}" fill="none" stroke="{ring}" stroke-width="{n(ring_w)}"/>')
    return '\n'.join(out)

def curve(a, b, color, w, opacity=1.0, dash=None):
    mx = (a[0] + b[0]) / 2
    d = f'M{pt(*a)} C{pt(mx, a[1])} {pt(mx, b[1])} {pt(*b)}'
    extra = f' stroke-dasharray="{dash}"' if dash else ''
    return f'<path d="{d}" fill="none" stroke="{color}" stroke-opacity="{n(opacity)}" stroke-width="{n(w)}" stroke-linecap="round"{extra}/>'

def referral_info():
    W_, H_ = 298, 75
    el = []
    you = (31, 30); ry = 18
    t1x, t1r = 153, 11.5; t1 = [(t1x, 16), (t1x, 45)]
    t2x, t2r = 276, 7; t2 = [(t2x, 8.5), (t2x, 24.5), (t2x, 37.5), (t2x, 53.5)]
    # connectors first
    for p in t1:
        el.append(curve((you[0] + ry + 3, you[1]), (p[0] - t1r - 3.5, p[1]), Y, 1.6, 0.9))
    for i, p in enumerate(t1):
        for q in t2[2 * i: 2 * i + 2]:
            el.append(curve((p[0] + t1r + 3.5, p[1]), (q[0] - t2r - 3, q[1]), GREY, 1.2, 0.55, '0.1 3.2'))
    # end dots on the yellow links
    for p in t1:
        el.append(f'<circle cx="{n(p[0] - t1r - 3.5)}" cy="{n(p[1])}" r="1.6" fill="{Y}"/>')
    el.append(f'<circle cx="{n(you[0] + ry + 3)}" cy="{n(you[1])}" r="1.6" fill="{Y}"/>')
    # avatars
    el.append(f'<circle cx="{you[0]}" cy="{you[1]}" r="{ry + 4.5}" fill="{Y}" fill-opacity="0.12"/>')
    el.append(avatar(you[0], you[1], ry, Y, '#1F1F1F'))
    for p in t1:
        el.append(avatar(p[0], p[1], t1r, BOX, W, ring=Y, ring_w=1.3))
    for q in t2:
        el.append(avatar(q[0], q[1], t2r, BOX, GREY))
    # The labels ("You", "Tier 1", "Tier 2") are drawn by the app in the user's language, centred
    # under the three columns (x 31, 153 and 276), on the baseline 71.5.
    render('referral_info_2', W_, H_, '\n'.join(el))

# ----------------------------------------------------------------- referral page
def sparkle(cx, cy, r, color, opacity=1.0):
    k = r * 0.28
    d = (f'M{pt(cx, cy - r)} Q{pt(cx + k * 0.35, cy - k * 0.35)} {pt(cx + r, cy)} '
         f'Q{pt(cx + k * 0.35, cy + k * 0.35)} {pt(cx, cy + r)} '
         f'Q{pt(cx - k * 0.35, cy + k * 0.35)} {pt(cx - r, cy)} '
         f'Q{pt(cx - k * 0.35, cy - k * 0.35)} {pt(cx, cy - r)} Z')
    return f'<path d="{d}" fill="{color}" fill-opacity="{n(opacity)}"/>'

def ticket_path(x0, y0, x1, y1, rc, xp, nr):
    return (f'M{pt(x0 + rc, y0)} H{n(xp - nr)} A{n(nr)} {n(nr)} 0 0 0 {pt(xp + nr, y0)} H{n(x1 - rc)} '
            f'A{n(rc)} {n(rc)} 0 0 1 {pt(x1, y0 + rc)} V{n(y1 - rc)} A{n(rc)} {n(rc)} 0 0 1 {pt(x1 - rc, y1)} '
            f'H{n(xp + nr)} A{n(nr)} {n(nr)} 0 0 0 {pt(xp - nr, y1)} H{n(x0 + rc)} '
            f'A{n(rc)} {n(rc)} 0 0 1 {pt(x0, y1 - rc)} V{n(y0 + rc)} A{n(rc)} {n(rc)} 0 0 1 {pt(x0 + rc, y0)} Z')

def gift_glyph(color, cx, cy, size, sw=2):
    s = size / 24.0
    parts = [
        f'<rect x="3.5" y="8" width="17" height="4" rx="1.2" {line_attrs(color, sw)}/>',
        f'<path d="M5 12 V18.5 A2 2 0 0 0 7 20.5 H17 A2 2 0 0 0 19 18.5 V12" {line_attrs(color, sw)}/>',
        f'<path d="M12 8 V20.5" {line_attrs(color, sw)}/>',
        f'<path d="M12 8 C10.2 7.9 7.6 7.6 7.4 5.6 C7.3 4.3 8.5 3.4 9.7 3.8 C11.2 4.3 11.9 6.3 12 8" {line_attrs(color, sw)}/>',
        f'<path d="M12 8 C13.8 7.9 16.4 7.6 16.6 5.6 C16.7 4.3 15.5 3.4 14.3 3.8 C12.8 4.3 12.1 6.3 12 8" {line_attrs(color, sw)}/>',
    ]
    return f'<g transform="translate({n(cx - 12 * s)} {n(cy - 12.2 * s)}) scale({n(s)})">\n' + '\n'.join(parts) + '\n</g>'

def referral_page():
    S = 160; c = (80, 80)
    el = ['<defs>'
          '<linearGradient id="tk" x1="20" y1="50" x2="140" y2="115" gradientUnits="userSpaceOnUse">'
          '<stop offset="0" stop-color="#FFF383"/><stop offset="0.55" stop-color="#FFEE54"/>'
          '<stop offset="1" stop-color="#F5D93A"/></linearGradient>'
          '<radialGradient id="glow" cx="80" cy="82" r="70" gradientUnits="userSpaceOnUse">'
          '<stop offset="0" stop-color="#FFEE54" stop-opacity="0.16"/>'
          '<stop offset="1" stop-color="#FFEE54" stop-opacity="0"/></radialGradient>'
          '</defs>']
    el.append('<circle cx="80" cy="82" r="70" fill="url(#glow)"/>')
    el.append(f'<circle cx="80" cy="80" r="66" fill="none" stroke="{BOX}" stroke-width="1" stroke-dasharray="2 3.5" stroke-linecap="round"/>')
    el.append(f'<circle cx="80" cy="80" r="46" fill="none" stroke="#262626" stroke-width="1"/>')
    # people around the ring
    people = [(-148, 10, True), (-98, 8.5, False), (-58, 9.5, False), (34, 9.5, True), (88, 8.5, False), (128, 8, False)]
    for ang, r, hi in people:
        p = polar(80, 80, 66, ang)
        q = polar(80, 80, 40, ang)
        el.append(f'<path d="M{pt(*q)} L{pt(*polar(80, 80, 66 - r - 3, ang))}" fill="none" stroke="{Y if hi else "#4A4A4A"}" '
                  f'stroke-opacity="{0.7 if hi else 1}" stroke-width="1" stroke-linecap="round"/>')
    for ang, r, hi in people:
        p = polar(80, 80, 66, ang)
        el.append(avatar(p[0], p[1], r, BOX if not hi else '#2A2A2A', W if hi else GREY, ring=Y if hi else None, ring_w=1.3))
    # ticket
    x0, y0, x1, y1 = 22, 55, 138, 109
    xp = 58
    g = [f'<g transform="rotate(-10 80 82)">']
    g.append(f'<path d="{ticket_path(x0, y0, x1, y1, 7, xp, 5.5)}" fill="url(#tk)"/>')
    g.append(f'<path d="M{n(xp)} {n(y0 + 9)} V{n(y1 - 9)}" fill="none" stroke="#000000" stroke-opacity="0.35" stroke-width="1.4" stroke-dasharray="0.1 4" stroke-linecap="round"/>')
    g.append(gift_glyph('#000000', (x0 + xp) / 2, (y0 + y1) / 2, 24, 2.0))
    tx = xp + 9
    g.append(text('INVITE CODE', 'Bold', 6.2, tx, y0 + 15.5, '#000000', 0.14, opacity=0.55)[0])
    # code sized to fit the stub-free part
    avail = x1 - 9 - tx
    code = '\u2022\u2022\u2022\u2022\u2022\u2022'
    sz = 16.0
    for _ in range(20):
        sz *= avail / text_width(code, 'ExtraBold', sz, 0.04)
    g.append(text(code, 'ExtraBold', sz, tx, y0 + 17 + 6 + sz * 0.66, '#000000', 0.04)[0])
    g.append(f'<rect x="{n(tx)}" y="{n(y1 - 12.5)}" width="{n(avail * 0.62)}" height="3" rx="1.5" fill="#000000" fill-opacity="0.18"/>')
    g.append(f'<rect x="{n(tx + avail * 0.66)}" y="{n(y1 - 12.5)}" width="{n(avail * 0.2)}" height="3" rx="1.5" fill="#000000" fill-opacity="0.18"/>')
    g.append('</g>')
    el += g
    el.append(sparkle(142, 30, 6, Y))
    el.append(sparkle(153, 44, 2.8, W, 0.8))
    el.append(sparkle(17, 136, 4.8, Y, 0.85))
    el.append(sparkle(8, 121, 2.4, W, 0.6))
    render('referral_page', S, S, '\n'.join(el))

if __name__ == '__main__':
    logo_full(); logo_short(); logo_x(); referral_info(); referral_page()
    print('images written')
