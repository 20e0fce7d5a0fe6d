#include "feature/widgets/page_navigation.h"

#include "feature/widgets/button_icon.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qn {

namespace {

constexpr int kSize = 36; // the smallest width, and the height
constexpr qreal kCornerRadius = 6;

QString accessibleText(const PageNavItem& item)
{
    switch (item.kind) {
    case PageNavItem::Kind::first:
        return QCoreApplication::translate("Widgets", "First page");
    case PageNavItem::Kind::previous:
        return QCoreApplication::translate("Widgets", "Previous page");
    case PageNavItem::Kind::next:
        return QCoreApplication::translate("Widgets", "Next page");
    case PageNavItem::Kind::last:
        return QCoreApplication::translate("Widgets", "Last page");
    default:
        return QString::number(item.page);
    }
}

} // namespace

PageButton::PageButton(PageNavItem item, bool current, QWidget* parent)
    : KeyButton(parent)
    , m_item(item)
    , m_current(current)
{
    setText(item.kind == PageNavItem::Kind::page ? QString::number(item.page) : QString());
    setAccessibleName(accessibleText(item));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QSize PageButton::sizeHint() const
{
    const int textWidth = QFontMetrics(urbanistBold(TextSize::subtitle, Qt::white).font()).horizontalAdvance(text()) + 12;
    return {std::max(kSize, textWidth), kSize};
}

void PageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    if (underMouse() || isDown() || hasFocus())
        p.fillPath(box, AppColors::color(AppColors::pageButtonHoverWash));
    const QColor color = m_current ? AppColors::color(AppColors::accentYellow) : QColor(Qt::white);
    if (m_item.kind == PageNavItem::Kind::page) {
        TextStyle style = urbanistRegular(TextSize::subtitle, color);
        style.weight = m_current ? 700 : 500;
        p.setFont(style.font());
        p.setPen(color);
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // Chevrons: one for previous/next, two (with a bar for first/last) at the ends.
    const bool forward = m_item.kind == PageNavItem::Kind::next || m_item.kind == PageNavItem::Kind::last;
    const bool end = m_item.kind == PageNavItem::Kind::first || m_item.kind == PageNavItem::Kind::last;
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    const qreal dir = forward ? 1 : -1;
    QPainterPath chevron;
    chevron.moveTo(c.x() - 2.5 * dir, c.y() - 5);
    chevron.lineTo(c.x() + 2.5 * dir, c.y());
    chevron.lineTo(c.x() - 2.5 * dir, c.y() + 5);
    if (end) {
        p.translate(-2 * dir, 0);
        p.drawPath(chevron);
        p.drawLine(QPointF(c.x() + 6 * dir, c.y() - 5.5), QPointF(c.x() + 6 * dir, c.y() + 5.5));
    } else {
        p.drawPath(chevron);
    }
}

QList<PageNavItem> pageNavigation(int current, int total)
{
    using Kind = PageNavItem::Kind;
    // The page numbers come from the server: the window's ends are reckoned in 64 bits, as current ± 2
    // and total − 2 leave the int range at its ends. Every page put in an item fits an int.
    const qint64 at = current;
    const qint64 last = total;
    QList<PageNavItem> items;
    if (at > 3) {
        items << PageNavItem{Kind::first, 1} << PageNavItem{Kind::previous, current - 1};
    }
    if (at - 2 > 1)
        items << PageNavItem{Kind::ellipsis, 0};
    for (qint64 page = at - 2; page <= at + 2; ++page)
        if (page >= 1 && page <= last)
            items << PageNavItem{Kind::page, static_cast<int>(page)};
    if (at + 2 < last)
        items << PageNavItem{Kind::ellipsis, 0};
    if (at < last - 2)
        items << PageNavItem{Kind::next, current + 1} << PageNavItem{Kind::last, total};
    return items;
}

PageNavigationBar::PageNavigationBar(std::function<void(int page)> onPage, QWidget* parent)
    : QWidget(parent)
    , m_onPage(std::move(onPage))
{
    setObjectName(QStringLiteral("pageNavigation"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(Metrics::tightGap);
}

void PageNavigationBar::clear()
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void PageNavigationBar::show(int current, int total)
{
    clear();
    for (const PageNavItem& item : pageNavigation(current, total)) {
        if (item.kind == PageNavItem::Kind::ellipsis) {
            auto* dots = new TextView(QStringLiteral("..."), urbanistRegular(TextSize::body), this);
            dots->setObjectName(QStringLiteral("ellipsis"));
            m_row->addWidget(dots, 0, Qt::AlignVCenter);
            continue;
        }
        auto* button = new PageButton(item, item.kind == PageNavItem::Kind::page && item.page == current, this);
        const int page = item.page;
        connect(button, &QAbstractButton::clicked, this, [this, page] { m_onPage(page); });
        m_row->addWidget(button);
    }
}

QList<PageButton*> PageNavigationBar::buttons() const { return findChildren<PageButton*>(); }

QString PageNavigationBar::text() const
{
    QStringList parts;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget* w = m_row->itemAt(i)->widget();
        if (auto* button = qobject_cast<PageButton*>(w)) {
            switch (button->item().kind) {
            case PageNavItem::Kind::first:
                parts << QStringLiteral("first");
                break;
            case PageNavItem::Kind::previous:
                parts << QStringLiteral("previous");
                break;
            case PageNavItem::Kind::next:
                parts << QStringLiteral("next");
                break;
            case PageNavItem::Kind::last:
                parts << QStringLiteral("last");
                break;
            default:
                parts << QString::number(button->item().page);
            }
        } else if (w) {
            parts << QStringLiteral("...");
        }
    }
    return parts.join(QLatin1Char(' '));
}

ButtonIcon* pagingArrow(bool forward, std::function<void()> action, QWidget* parent)
{
    // The chevron icon, turned around for "previous".
    auto* button = new ButtonIcon(QStringLiteral("assets/icons/ic_arrow_right.svg"),
                                  {.background = AppColors::color(AppColors::cardGrey),
                                   .tint = QColor(Qt::white),
                                   .width = Metrics::iconBoxSize,
                                   .height = Metrics::iconBoxSize,
                                   .padding = 9,
                                   .mirrored = !forward},
                                  std::move(action), parent);
    if (!forward) {
        button->setObjectName(QStringLiteral("previousPage"));
        button->setAccessibleName(QCoreApplication::translate("Widgets", "Previous page"));
    } else {
        button->setObjectName(QStringLiteral("nextPage"));
        button->setAccessibleName(QCoreApplication::translate("Widgets", "Next page"));
    }
    return button;
}

NarrowPagingBar::NarrowPagingBar(std::function<void(int step)> onStep, QWidget* leading, QWidget* parent)
    : QWidget(parent)
{
    auto* paging = new QVBoxLayout(this);
    paging->setContentsMargins(0, Metrics::sectionGap, 0, 0);
    paging->setSpacing(Metrics::listGap);
    auto* divider = new Panel(AppColors::color(AppColors::cardGrey), 0, this);
    divider->setFixedHeight(1);
    paging->addWidget(divider);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    if (leading) {
        leading->setParent(this);
        bar->addWidget(leading);
    }
    bar->addStretch(1);
    m_previous = pagingArrow(false, [onStep] { onStep(-1); }, this);
    bar->addWidget(m_previous);
    bar->addSpacing(Metrics::inlineGap);
    m_page = new TextView(QString(), urbanistRegular(TextSize::caption, AppColors::color(AppColors::accentYellow)), this);
    m_page->setObjectName(QStringLiteral("pageText"));
    bar->addWidget(m_page);
    bar->addSpacing(Metrics::inlineGap);
    m_next = pagingArrow(true, [onStep] { onStep(1); }, this);
    bar->addWidget(m_next);
    paging->addLayout(bar);
}

void NarrowPagingBar::showPage(qint64 current, qint64 total)
{
    m_previous->setVisible(current > 1);
    m_next->setVisible(current < total);
    m_page->setText(QString::number(current) + QStringLiteral(" / ") + QString::number(total));
}

QString NarrowPagingBar::pageText() const { return m_page->text(); }

} // namespace qn
