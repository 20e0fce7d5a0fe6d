#include "feature/widgets/dropdown.h"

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
    setFont(urbanistSemiBold(14).font());
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(72);
    setFixedHeight(34);
    setStyleSheet(QStringLiteral(
        "QComboBox { background: #131313; color: white; border: 1px solid #353535; border-radius: 8px; padding: 0 28px 0 12px; }"
        "QComboBox:hover, QComboBox:focus { border-color: #FFEE54; }"
        "QComboBox::drop-down { border: none; width: 24px; }"
        "QComboBox::down-arrow { image: url(:/assets/icons/ic_chevron_down.svg); width: 12px; height: 12px; margin-right: 10px; }"
        "QComboBox QAbstractItemView { background: #1F1F1F; color: white; border: 1px solid #353535; selection-background-color: #353535;"
        " selection-color: #FFEE54; outline: none; padding: 4px; }"));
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
