#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace qn {

// The type scale: the sizes (logical pixels) text is set in.
namespace TextSize {
inline constexpr qreal micro = 10;    // the chart's days
inline constexpr qreal caption = 12;  // notes, the labels of figures, pills, the paging bar of the narrow list
inline constexpr qreal body = 14;     // running text, buttons, table cells
inline constexpr qreal subtitle = 16; // card titles, fields, page numbers
inline constexpr qreal heading = 18;  // the headings of the wide cards
inline constexpr qreal title = 24;    // narrow page titles, the sign-in headlines, large figures
inline constexpr qreal figure = 28;   // the narrow home's balance
inline constexpr qreal display = 32;  // the wide layout's page title, the balance card's figures
} // namespace TextSize

// How a run of text is drawn: family, weight (CSS scale, 100–900), size in logical pixels, colour,
// line height as a multiple of the size, and an optional underline.
struct TextStyle {
    QString family;
    int weight = 500;
    qreal size = TextSize::body;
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
