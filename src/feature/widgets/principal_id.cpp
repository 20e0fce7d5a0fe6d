#include "feature/widgets/principal_id.h"

#include "core/async/spawn.h"
#include "core/platform/clipboard.h"
#include "core/platform/platform.h"
#include "feature/widgets/default_snack_bar.h"

#include <QCoreApplication>
#include <QPointer>

namespace qn {

PrincipalId::PrincipalId(QString principal, QWidget* parent)
    : DefaultButton(QCoreApplication::translate("Widgets", "Copy Principal ID"),
                    {.textSize = TextSize::body,
                     .textColor = Qt::white,
                     .fillColor = Qt::black,
                     .borderColor = Qt::white,
                     .height = Metrics::compactControlHeight,
                     .loading = false},
                    {}, parent)
    , m_principal(std::move(principal))
{
    setObjectName(QStringLiteral("copyPrincipalId"));
    setAction([this] { copy(); });
}

void PrincipalId::copy()
{
    spawn([](QPointer<PrincipalId> self, QString text) -> QCoro::Task<> {
        co_await Platform::clipboard().setText(text);
        if (self && self->isVisible())
            showSnackBar(self, QCoreApplication::translate("Widgets", "Principal ID Copied to Clipboard"));
    }(QPointer<PrincipalId>(this), m_principal));
}

} // namespace qn
