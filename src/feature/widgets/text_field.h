#pragma once

#include "theme/metrics.h"

#include <QWidget>

class QLineEdit;

namespace qn {

// A single-line text field on the dark screens: a rounded card-grey box with a thin border that
// turns accent yellow while the field has the keyboard focus, and a muted hint while it is empty.
class TextField final : public QWidget {
    Q_OBJECT
public:
    explicit TextField(const QString& hint, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] QSize sizeHint() const override { return {320, Metrics::controlHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
};

} // namespace qn
