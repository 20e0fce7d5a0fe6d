#include "feature/shell/x_session_notice.h"

#include "feature/node/scraper/x_web.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/text_button.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kMaxWidth = 560;

} // namespace

XSessionNotice::XSessionNotice(std::function<void()> onSignIn, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("xSessionNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QCoreApplication::translate("Node", XWeb::kSessionEnded));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::cardPadding, Metrics::sectionGap, Metrics::cardPadding, Metrics::sectionGap);
    column->setSpacing(Metrics::listGap);
    m_text = new TextView(QCoreApplication::translate("Node", XWeb::kSessionEnded), urbanistSemiBold(TextSize::body), this);
    m_text->setObjectName(QStringLiteral("xSessionNoticeMessage"));
    m_text->setMaxLines(0);
    column->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->setSpacing(Metrics::sectionGap);
    row->addStretch(1);
    auto* later = new TextButton(QCoreApplication::translate("Shell", "Later"), urbanistSemiBold(TextSize::body, {.color = AppColors::color(AppColors::mutedGrey)}),
                                 [this] { hide(); }, this);
    later->setObjectName(QStringLiteral("xSessionNoticeLater"));
    row->addWidget(later);
    auto* signIn = new DefaultButton(QCoreApplication::translate("Shell", "Sign in to X"),
                                     {.textSize = TextSize::body,
                                      .textColor = AppColors::color(AppColors::panelBlack),
                                      .fillColor = AppColors::color(AppColors::accentYellow),
                                      .borderColor = AppColors::color(AppColors::accentYellow),
                                      .height = Metrics::compactControlHeight},
                                     [this, onSignIn = std::move(onSignIn)] {
                                         hide();
                                         if (onSignIn)
                                             onSignIn();
                                     },
                                     this);
    signIn->setObjectName(QStringLiteral("xSessionNoticeSignIn"));
    signIn->setFixedWidth(160);
    row->addWidget(signIn);
    column->addLayout(row);
    parent->installEventFilter(this);
    hide();
}

void XSessionNotice::place()
{
    // Over the page, beside the wide layout's side bar.
    QWidget* frame = parentWidget();
    int left = 0;
    if (frame->width() >= Metrics::wideFrom)
        left = frame->width() >= Metrics::wideSideBarFrom ? Metrics::sideBarWidth : Metrics::narrowSideBarWidth;
    const int area = frame->width() - left;
    const int width = std::max(1, std::min(kMaxWidth, area - 2 * Metrics::pagePadding));
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry(left + (area - width) / 2, Metrics::pagePadding, width, height);
}

bool XSessionNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void XSessionNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::chipRadius, Metrics::chipRadius);
    p.fillPath(path, AppColors::color(AppColors::cardGrey));
    p.setPen(QPen(AppColors::color(AppColors::pendingOrange), 1));
    p.drawPath(path);
}

} // namespace qn
