#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace qn {

// A vertically scrolling column on a transparent background with a slim scroll bar; screens add
// their parts to column().
class ScrollColumn final : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollColumn(QMargins margins = {}, QWidget* parent = nullptr);

    [[nodiscard]] QVBoxLayout* column() const { return m_column; }
    [[nodiscard]] QWidget* body() const { return widget(); }

private:
    QVBoxLayout* m_column;
};

// The style sheet of the application's slim scroll bars (applied to a scroll area).
[[nodiscard]] QString slimScrollBarStyle();

} // namespace qn
