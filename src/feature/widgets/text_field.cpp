#include "feature/widgets/text_field.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace qn {

TextField::TextField(const QString& hint, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(Metrics::controlHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 18, 0); // the text clear of the rounded ends
    row->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hint);
    m_edit->setFont(urbanistRegular(TextSize::subtitle).font());
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, AppColors::color(AppColors::mutedGrey));
    palette.setColor(QPalette::Highlight, AppColors::color(AppColors::accentYellow));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    m_edit->setPalette(palette);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void TextField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::fieldRadius, Metrics::fieldRadius);
    p.fillPath(path, AppColors::color(AppColors::cardGrey));
    p.setPen(QPen(m_edit->hasFocus() ? AppColors::color(AppColors::accentYellow) : AppColors::color(AppColors::iconCircleGrey), 1));
    p.drawPath(path);
}

} // namespace qn
