#pragma once

#include "feature/widgets/responsive.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace qn {

// A page's wide and narrow forms in one place: shows the wide one in a window from Metrics::wideFrom
// wide and the narrow one below that, switching whenever it is resized across. Both stay alive, so
// the page feeds each the same state. (No signals or slots of its own: it needs no meta-object.)
class WidthChooser final : public QWidget {
public:
    WidthChooser(QWidget* wide, QWidget* narrow, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_wide(wide)
        , m_narrow(narrow)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_wide);
        layout->addWidget(m_narrow);
        m_narrow->hide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const bool wide = isWideWindow(this);
        m_wide->setVisible(wide);
        m_narrow->setVisible(!wide);
        QWidget::resizeEvent(event);
    }

private:
    QWidget* m_wide;
    QWidget* m_narrow;
};

} // namespace qn
