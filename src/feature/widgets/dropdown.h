#pragma once

#include <QComboBox>

#include <functional>

namespace qn {

// A compact drop-down of whole numbers on the dark screens. Showing a value that is not one of the
// choices selects none; choosing one runs the action with it.
class Dropdown final : public QComboBox {
    Q_OBJECT
public:
    Dropdown(const QList<int>& choices, std::function<void(int)> onChoose, QWidget* parent = nullptr);
    // Choices shown by their labels, each standing for its number.
    Dropdown(const QList<std::pair<QString, int>>& choices, std::function<void(int)> onChoose, QWidget* parent = nullptr);

    // Shows `value` as the selection (none when it is not a choice), without running the action.
    void showValue(qint64 value);
    [[nodiscard]] std::optional<int> shownValue() const;

private:
    void setUp();

    std::function<void(int)> m_onChoose;
};

} // namespace qn
