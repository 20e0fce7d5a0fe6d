#include "feature/dashboard/presentation/views/reward_chart_accessible.h"

#include "feature/dashboard/presentation/views/reward_bar_chart.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/quenlo_points.h"

#include <QCoreApplication>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace qn {

namespace {

constexpr int kColumns = 2; // the day, the points

QString columnTitle(int column) { return column == 0 ? QCoreApplication::translate("Dashboard", "Day") : QCoreApplication::translate("Dashboard", "Points"); }

// One cell of the chart's table: the day of a bar, or its points.
class ChartCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    ChartCell(RewardBarChart* chart, int row, int column)
        : m_chart(chart)
        , m_row(row)
        , m_column(column)
    {
    }

    [[nodiscard]] bool isValid() const override { return m_chart && m_row < m_chart->rows().size(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    [[nodiscard]] QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    [[nodiscard]] QAccessibleInterface* focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_chart.data()); }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const ChartEntity& day = m_chart->rows().at(m_row);
        if (m_column == 0)
            return stringDateToString(day.date);
        return QuenloPoints::format(day.totalRewards) + QCoreApplication::translate("Dashboard", " points");
    }
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect bar = m_chart->barRect(m_row).toAlignedRect();
        return QRect(m_chart->mapToGlobal(bar.topLeft()), bar.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Cell; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invalid = !isValid();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    [[nodiscard]] bool isSelected() const override { return false; }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return m_column; }
    [[nodiscard]] int rowIndex() const override { return m_row; }
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<RewardBarChart> m_chart;
    int m_row;
    int m_column;
};

// The chart as a table of its bars.
class ChartAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ChartAccessible(RewardBarChart* chart)
        : QAccessibleWidget(chart, QAccessible::Table, QCoreApplication::translate("Dashboard", "Reward chart"))
    {
    }
    ~ChartAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] RewardBarChart* chart() const { return static_cast<RewardBarChart*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QCoreApplication::translate("Dashboard", "Reward chart");
        if (t == QAccessible::Description)
            return QCoreApplication::translate("Dashboard", "Points earned per day, %1 days").arg(rowCount());
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] int childCount() const override { return rowCount() * kColumns; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? cellAt(index / kColumns, index % kColumns) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface())
            return cell->rowIndex() * kColumns + cell->columnIndex();
        return -1;
    }

    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns)
            return nullptr;
        const int key = row * kColumns + column;
        if (!m_cells.contains(key))
            m_cells.insert(key, QAccessible::registerAccessibleInterface(new ChartCell(chart(), row, column)));
        return QAccessible::accessibleInterface(m_cells.value(key));
    }
    [[nodiscard]] int rowCount() const override { return static_cast<int>(chart()->rows().size()); }
    [[nodiscard]] int columnCount() const override { return kColumns; }
    [[nodiscard]] QString columnDescription(int column) const override { return columnTitle(column); }
    [[nodiscard]] QString rowDescription(int row) const override
    {
        return row >= 0 && row < rowCount() ? stringDateToString(chart()->rows().at(row).date) : QString();
    }
    [[nodiscard]] int selectedCellCount() const override { return 0; }
    [[nodiscard]] int selectedColumnCount() const override { return 0; }
    [[nodiscard]] int selectedRowCount() const override { return 0; }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
    [[nodiscard]] QList<int> selectedRows() const override { return {}; }
    [[nodiscard]] bool isColumnSelected(int) const override { return false; }
    [[nodiscard]] bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    mutable QHash<int, QAccessible::Id> m_cells; // cells made so far, by row and column
};

} // namespace

void installRewardChartAccessibility()
{
    QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
        if (className == QLatin1String("qn::RewardBarChart") && object && object->isWidgetType())
            return new ChartAccessible(static_cast<RewardBarChart*>(object));
        return nullptr;
    });
}

} // namespace qn
