from fontTools.ttLib import TTFont
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.boundsPen import BoundsPen

FONT_DIR = '/usr/share/fonts/opentype/league-spartan/'
_cache = {}

def _num(v):
    s = f"{v:.2f}".rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s

class Font:
    def __init__(self, weight):
        self.f = TTFont(FONT_DIR + f'LeagueSpartan-{weight}.otf')
        self.gs = self.f.getGlyphSet()
        self.cmap = self.f.getBestCmap()
        self.upm = self.f['head'].unitsPerEm
        self.cap = self.f['OS/2'].sCapHeight
        self.kern = self._load_kern()

    def _load_kern(self):
        pairs = {}
        classes = []
        if 'GPOS' not in self.f:
            return pairs, classes
        gpos = self.f['GPOS'].table
        idx = set()
        for fr in gpos.FeatureList.FeatureRecord:
            if fr.FeatureTag == 'kern':
                idx.update(fr.Feature.LookupListIndex)
        for i in sorted(idx):
            lk = gpos.LookupList.Lookup[i]
            for st in lk.SubTable:
                if lk.LookupType == 9:
                    st = st.ExtSubTable
                if getattr(st, 'LookupType', lk.LookupType) != 2 and lk.LookupType not in (2, 9):
                    continue
                if not hasattr(st, 'Format'):
                    continue
                cov = st.Coverage.glyphs
                if st.Format == 1:
                    for g1, ps in zip(cov, st.PairSet):
                        for pvr in ps.PairValueRecord:
                            v = getattr(pvr.Value1, 'XAdvance', 0) if pvr.Value1 else 0
                            pairs.setdefault((g1, pvr.SecondGlyph), v)
                elif st.Format == 2:
                    classes.append((set(cov), st.ClassDef1.classDefs, st.ClassDef2.classDefs, st.Class1Record))
        return pairs, classes

    def kern_value(self, a, b):
        pairs, classes = self.kern
        if (a, b) in pairs:
            return pairs[(a, b)]
        for cov, cd1, cd2, recs in classes:
            if a in cov:
                c1 = cd1.get(a, 0); c2 = cd2.get(b, 0)
                v = recs[c1].Class2Record[c2].Value1
                val = getattr(v, 'XAdvance', 0) if v else 0
                if val:
                    return val
        return 0

    def layout(self, text, size, tracking_em=0.0):
        """return list of (glyphname, x) in font units scaled to size, and total width"""
        s = size / self.upm
        out = []
        x = 0.0
        names = [self.cmap[ord(c)] for c in text]
        for i, g in enumerate(names):
            out.append((g, x))
            x += self.gs[g].width * s
            if i + 1 < len(names):
                x += self.kern_value(g, names[i + 1]) * s + tracking_em * size
        return out, x

    def path(self, text, size, x0, baseline, tracking_em=0.0):
        s = size / self.upm
        glyphs, _ = self.layout(text, size, tracking_em)
        pen = SVGPathPen(self.gs, ntos=_num)
        bp = BoundsPen(self.gs)
        for g, x in glyphs:
            t = (s, 0, 0, -s, x0 + x, baseline)
            self.gs[g].draw(TransformPen(pen, t))
            self.gs[g].draw(TransformPen(bp, t))
        return pen.getCommands(), bp.bounds  # bounds: xmin, ymin, xmax, ymax (ink)

def font(weight):
    if weight not in _cache:
        _cache[weight] = Font(weight)
    return _cache[weight]
