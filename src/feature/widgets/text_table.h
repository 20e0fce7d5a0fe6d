#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QScrollArea;

#include <functional>
#include <optional>

namespace qn {

// One column of a text table: its title and its share of the width.
struct TableColumn {
    QString title;
    qreal weight = 1;
};

// A table's rows, painted: one line of texts per row, white on the card, or one faded row that says
// there is nothing to show.
class TextTableBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    // The colour of a cell, when not white.
    using CellColor = std::function<std::optional<QColor>(int row, int column)>;

    explicit TextTableBody(QList<TableColumn> columns, QWidget* parent = nullptr);

    // `rows`, or `emptyRow` (faded) when there are none.
    void setTexts(QList<QStringList> rows, QStringList emptyRow);
    void setCellColor(CellColor color) { m_cellColor = std::move(color); }
    [[nodiscard]] const QList<TableColumn>& columns() const { return m_columns; }
    [[nodiscard]] int rowCount() const { return static_cast<int>(m_texts.size()); }
    // The texts of row `index` (or of the empty row when there are no rows), cell by cell.
    [[nodiscard]] QStringList cellTexts(int index) const;
    [[nodiscard]] QSize sizeHint() const override;
    // Left edges of the columns (and the right edge of the last) in a table of `width`.
    [[nodiscard]] QList<qreal> columnEdges(qreal width) const;
    // The whole text of the cell at `pos` when the table shows it cut short, else nothing.
    [[nodiscard]] QString cutText(QPoint pos) const;
    // A cell's text as its tool tip shows it: as plain text (a text that looks like markup is
    // shown as written, never rendered), at most `most` characters of it.
    static constexpr qsizetype kMostToolTip = 1000;
    [[nodiscard]] static QString toolTipFor(const QString& text, qsizetype most = kMostToolTip);

protected:
    // A cell cut short shows its whole text as a tool tip.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRectF cellBox(const QList<qreal>& edges, int row, int column) const;

    QList<TableColumn> m_columns;
    QList<QStringList> m_texts;
    QStringList m_emptyRow;
    CellColor m_cellColor;
};

// The table's header: the column titles over the body's columns (the body may be narrower than the
// header by its scroll bar), with a rule under them.
class TextTableHeader final : public QWidget {
public:
    TextTableHeader(TextTableBody* body, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const TextTableBody* m_body;
};

// The scrolling part of a table card: `body` in a frameless, slim-barred scroll area named `name`
// for screen readers; the keyboard scrolls it, and a ring shows when it has the focus.
[[nodiscard]] QScrollArea* tableScrollArea(TextTableBody* body, const QString& name, QWidget* parent);

} // namespace qn
