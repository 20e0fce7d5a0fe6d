#include "feature/profile/profile_page.h"

#include "app/core/navigation/navigator.h"
#include "feature/widgets/text_view.h"

#include <QVBoxLayout>

namespace qn {

ProfilePage::ProfilePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profilePage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TextView(QStringLiteral("Profile"), urbanistRegular(24), this), 0, Qt::AlignTop);
}

void ProfilePage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new ProfilePage);
}

} // namespace qn
