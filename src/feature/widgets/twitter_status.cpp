#include "feature/widgets/twitter_status.h"

#include "theme/palette.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_view.h"

#include <QHBoxLayout>

namespace qn {

TwitterStatus::TwitterStatus(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("twitterStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new ButtonIcon(QStringLiteral("assets/icons/ic_x.svg"),
                                  {.background = Qt::white, .tint = QColor(Qt::black), .width = 24, .height = 24, .padding = 4}, {}, this));
    row->addSpacing(8);
    row->addWidget(new TextView(QStringLiteral("X (Twitter)"), urbanistSemiBold(14), this));
    row->addSpacing(8);
    row->addWidget(new DefaultImage(QStringLiteral("assets/icons/ic_xverified.svg"), 24, 24, std::nullopt, this));
    row->addStretch(1);
    auto* pill = new StatusPill(QStringLiteral("Connected"), AppColors::color(AppColors::successGreen), this);
    pill->setObjectName(QStringLiteral("twitterConnectedPill"));
    row->addWidget(pill);
}

} // namespace qn
