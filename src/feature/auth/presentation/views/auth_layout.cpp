#include "feature/auth/presentation/views/auth_layout.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace qn {

namespace {
// The main button and room for a line of text under it.
constexpr int kActionSlotHeight = Metrics::controlHeight + 40;
} // namespace

AuthLayout::AuthLayout(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    // The bottom margin keeps the actions clear of the snack bar, which shows in the bottom corner.
    outer->setContentsMargins(24, 32, 24, 100);
    auto* column = new QWidget(this);
    column->setMaximumWidth(Metrics::signInColumnMaxWidth);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    outer->addStretch(1);
    outer->addWidget(column, 4);
    outer->addStretch(1);

    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addStretch(3);
    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    m_body->setAlignment(Qt::AlignHCenter);
    stack->addLayout(m_body);
    stack->addStretch(4);
    // The actions sit in a slot of one height on every sign-in screen, so the main button keeps its
    // place when the user goes from one screen to the next.
    auto* slot = new QWidget(column);
    slot->setFixedHeight(kActionSlotHeight);
    m_actions = new QVBoxLayout(slot);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(0);
    m_actions->setAlignment(Qt::AlignTop);
    stack->addWidget(slot);
}

void AuthLayout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // A faint warm glow behind the pictures.
    const QPointF centre(width() / 2.0, height() * 0.38);
    QRadialGradient glow(centre, std::max(width(), height()) * 0.45);
    glow.setColorAt(0, AppColors::withOpacity(AppColors::accentYellow, 0.07));
    glow.setColorAt(1, AppColors::withOpacity(AppColors::screenBlack, 0));
    p.fillRect(rect(), glow);
}

} // namespace qn
