#include "feature/widgets/dropdown.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

namespace qn {

Dropdown::Dropdown(const QList<int>& choices, std::function<void(int)> onChoose, QWidget* parent)
    : QComboBox(parent)
    , m_onChoose(std::move(onChoose))
{
    for (const int choice : choices)
        addItem(QString::number(choice), choice);
    setUp();
}

Dropdown::Dropdown(const QList<std::pair<QString, int>>& choices, std::function<void(int)> onChoose, QWidget* parent)
    : QComboBox(parent)
    , m_onChoose(std::move(onChoose))
{
    for (const auto& [label, value] : choices)
        addItem(label, value);
    setUp();
}

void Dropdown::setUp()
{
    setFont(urbanistSemiBold(TextSize::body).font());
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(72);
    setFixedHeight(34);
    // %1 box, %2 border, %3 highlight, %4 list, %5 corner radius.
    setStyleSheet(QStringLiteral(
        "QComboBox { background: %1; color: white; border: 1px solid %2; border-radius: %5px; padding: 0 28px 0 12px; }"
        "QComboBox:hover, QComboBox:focus { border-color: %3; }"
        "QComboBox::drop-down { border: none; width: 24px; }"
        "QComboBox::down-arrow { image: url(:/assets/icons/ic_chevron_down.svg); width: 12px; height: 12px; margin-right: 10px; }"
        "QComboBox QAbstractItemView { background: %4; color: white; border: 1px solid %2; selection-background-color: %2;"
        " selection-color: %3; outline: none; padding: 4px; }")
                      .arg(AppColors::css(AppColors::panelBlack), AppColors::css(AppColors::iconCircleGrey), AppColors::css(AppColors::accentYellow),
                           AppColors::css(AppColors::cardGrey), QString::number(Metrics::controlRadius)));
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && m_onChoose)
            m_onChoose(itemData(index).toInt());
    });
}

void Dropdown::showValue(qint64 value)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(static_cast<int>(value)));
}

std::optional<int> Dropdown::shownValue() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData().toInt();
}

} // namespace qn
