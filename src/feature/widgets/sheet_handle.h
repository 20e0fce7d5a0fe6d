#pragma once

#include <QWidget>

namespace qn {

// The small grey drag handle at the top of a sheet (40 × 5).
class SheetHandle final : public QWidget {
    Q_OBJECT
public:
    explicit SheetHandle(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qn
