#pragma once

#include "theme/textstyle.h"

#include <QWidget>

namespace qn {

// A run of text in one text style: line height as the style says, wrapped onto at most `maxLines`
// lines (0: as many as it needs) and cut with an ellipsis when it does not fit. The widget's size
// follows its text; with wrapping it reports its height for a given width.
class TextView : public QWidget {
    Q_OBJECT
public:
    explicit TextView(QString text = {}, TextStyle style = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    void setTextStyle(const TextStyle& style);
    [[nodiscard]] const TextStyle& textStyle() const { return m_style; }
    // 1 (the default) keeps the text on one line; 0 allows any number of lines.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // Whether the widget may be narrower than its text (the text is then cut with an ellipsis); off
    // unless asked for. Texts on more than one line always end with an ellipsis when cut.
    void setElide(bool elide);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    // The lines the text takes at `width` (after the line limit and the ellipsis).
    [[nodiscard]] QStringList linesFor(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int naturalWidth() const;
    void changed();
    // Wrapped text: keeps the minimum height at what the current width needs (box layouts do not
    // always ask for the height at a width).
    void fitHeight();

    QString m_text;
    TextStyle m_style;
    QFont m_font;
    int m_maxLines = 1;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_elide = false;
};

} // namespace qn
