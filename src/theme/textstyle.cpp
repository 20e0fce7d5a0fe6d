#include "theme/textstyle.h"

#include "theme/palette.h"

#include <cmath>

namespace qn {

namespace {

const QString kUrbanist = QStringLiteral("Urbanist");
const QString kSpartan = QStringLiteral("Spartan");

TextStyle make(const QString& family, int weight, qreal size, const QColor& color, qreal lineHeight = 1.2, bool underline = false)
{
    TextStyle s;
    s.family = family;
    s.weight = weight;
    s.size = size;
    s.color = color;
    s.lineHeight = lineHeight;
    s.underline = underline;
    return s;
}

} // namespace

QFont TextStyle::font() const
{
    QFont f(family);
    f.setPixelSize(std::max(1, qRound(size)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setUnderline(underline);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int TextStyle::lineBoxHeight() const { return static_cast<int>(std::ceil(size * lineHeight)); }

TextStyle urbanistSemiBold(qreal size, const TextStyleArgs& args)
{
    return make(kUrbanist, 600, size, args.color, args.lineHeight, args.underline);
}

TextStyle urbanistRegular(qreal size, const QColor& color) { return make(kUrbanist, 500, size, color); }

TextStyle urbanistBold(qreal size, const QColor& color) { return make(kUrbanist, 700, size, color); }

TextStyle urbanistLight() { return make(kUrbanist, 400, TextSize::title, Qt::white); }

TextStyle labelRegular(qreal size, const QColor& color) { return make(kSpartan, 500, size, color); }

TextStyle labelSemiBold(qreal size, const TextStyleArgs& args) { return make(kSpartan, 600, size, args.color, args.lineHeight); }

TextStyle labelBold() { return make(kSpartan, 700, TextSize::body, AppColors::color(AppColors::accentYellow)); }

} // namespace qn
