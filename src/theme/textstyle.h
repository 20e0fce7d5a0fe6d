#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace qn {

// How a run of text is drawn: family, weight (CSS scale, 100–900), size in logical pixels, colour,
// line height as a multiple of the size, and an optional underline.
struct TextStyle {
    QString family;
    int weight = 500;
    qreal size = 14;
    QColor color = Qt::white;
    qreal lineHeight = 1.2;
    bool underline = false;
    qreal letterSpacing = 0;

    [[nodiscard]] QFont font() const;
    // Height of one line box: size × line height, rounded up to whole pixels.
    [[nodiscard]] int lineBoxHeight() const;
    [[nodiscard]] TextStyle withColor(const QColor& c) const
    {
        TextStyle s = *this;
        s.color = c;
        return s;
    }
    bool operator==(const TextStyle&) const = default;
};

// Named arguments of the text style functions.
struct TextStyleArgs {
    QColor color = Qt::white;
    qreal lineHeight = 1.2;
    bool underline = false;
};

// The seven text styles of the application, over "Urbanist" and "Spartan".
[[nodiscard]] TextStyle urbanistSemiBold(qreal size, const TextStyleArgs& args = {});
[[nodiscard]] TextStyle urbanistRegular(qreal size, const QColor& color = Qt::white);
[[nodiscard]] TextStyle urbanistBold(qreal size, const QColor& color);
[[nodiscard]] TextStyle urbanistLight();
[[nodiscard]] TextStyle labelRegular(qreal size, const QColor& color = Qt::white);
[[nodiscard]] TextStyle labelSemiBold(qreal size, const TextStyleArgs& args = {});
[[nodiscard]] TextStyle labelBold();

} // namespace qn
