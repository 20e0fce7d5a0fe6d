#include "feature/widgets/browser_setting_modal.h"

#include "core/diagnostics/diagnostics_bundle.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/save_location.h"

#include <QCoreApplication>
#include <QDir>

#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/widgets/sheet_handle.h"
#include "feature/widgets/text_view.h"
#include "feature/widgets/toggle_switch.h"
#include "theme/metrics.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kRowPadding = 8; // above and below each switch's row

ToggleSwitch* addRow(QWidget* owner, QVBoxLayout* column, const QString& label, const QString& key)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    auto* text = new TextView(label, urbanistSemiBold(TextSize::body, {.color = Qt::black}), owner);
    row->addWidget(text, 1);
    auto* toggle = new ToggleSwitch(owner);
    toggle->setObjectName(key);
    toggle->setAccessibleName(label);
    row->addWidget(toggle);
    column->addLayout(row);
    return toggle;
}

} // namespace

BrowserSettingModal::BrowserSettingModal(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("browserSettingModal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::sheetPadding, Metrics::sheetTopPadding, Metrics::sheetPadding, Metrics::sheetPadding);
    column->setSpacing(0);
    column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
    column->addSpacing(Metrics::sectionGap);
    column->addWidget(new TextView(QCoreApplication::translate("Widgets", "Dev Setting"), urbanistSemiBold(TextSize::subtitle, {.color = Qt::black}), this));
    column->addSpacing(Metrics::sectionGap);
    m_view = addRow(this, column, QCoreApplication::translate("Widgets", "Enable Browser View"), StorageKeys::isBrowserViewEnabled);
    m_console = addRow(this, column, QCoreApplication::translate("Widgets", "Enable Browser Console"), StorageKeys::isBrowserConsoleEnabled);
    column->addSpacing(Metrics::sectionGap);
    m_diagnostics = new DefaultButton(QCoreApplication::translate("Widgets", "Save diagnostics…"),
                                      {.textSize = TextSize::body,
                                       .textColor = Qt::white,
                                       .fillColor = Qt::black,
                                       .borderColor = Qt::black,
                                       .height = Metrics::compactControlHeight},
                                      [this] { saveDiagnostics(); }, this);
    m_diagnostics->setObjectName(QStringLiteral("saveDiagnosticsButton"));
    column->addWidget(m_diagnostics);
    column->addStretch(1);

    for (ToggleSwitch* toggle : {m_view, m_console}) {
        connect(toggle, &QAbstractButton::toggled, this, [toggle](bool on) {
            // Written without waiting; a failed write leaves the switch where the user put it.
            spawn([](QString key, bool value) -> QCoro::Task<> {
                QString failure;
                try {
                    co_await SecureStorage::writeSwitch(*Platform::secureStore(), key, value);
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
                if (!failure.isEmpty())
                    Log::error(QStringLiteral("Failed to save ") + key + QStringLiteral(": ") + failure);
            }(toggle->objectName(), on));
        });
    }

    spawn([](QPointer<BrowserSettingModal> self) -> QCoro::Task<> {
        const std::shared_ptr<SecureKeyValueStore> store = Platform::secureStore();
        bool view = false;
        bool console = false;
        // A store that cannot be read leaves both switches off.
        try {
            view = co_await SecureStorage::readSwitch(*store, StorageKeys::isBrowserViewEnabled);
            console = co_await SecureStorage::readSwitch(*store, StorageKeys::isBrowserConsoleEnabled);
        } catch (const std::exception&) {
        }
        if (!self)
            co_return;
        const QSignalBlocker quietView(self->m_view);
        const QSignalBlocker quietConsole(self->m_console);
        self->m_view->setChecked(view);
        self->m_console->setChecked(console);
        self->m_loaded = true;
        emit self->loaded();
    }(this));
}

void BrowserSettingModal::saveDiagnostics()
{
    const QString path = saveLocationChooser()(this, {.title = QCoreApplication::translate("Widgets", "Save diagnostics"),
                                                      .suggested = suggestedSavePath(DiagnosticsBundle::defaultFileName()),
                                                      .filter = QCoreApplication::translate("Widgets", "Compressed archives (*.tar.gz)")});
    if (path.isEmpty())
        return;
    m_diagnostics->setLoading(true);
    spawn([](QPointer<BrowserSettingModal> self, QString target) -> QCoro::Task<> {
        const DiagnosticsBundle::Contents contents = co_await DiagnosticsBundle::collect(*Platform::secureStore());
        const std::expected<void, QString> written = DiagnosticsBundle::write(target, contents);
        if (!self)
            co_return;
        self->m_diagnostics->setLoading(false);
        if (written) {
            showSnackBar(self, QCoreApplication::translate("Widgets", "Diagnostics saved to ") + QDir::toNativeSeparators(target));
        } else {
            Log::error(QCoreApplication::translate("Widgets", "The diagnostics could not be saved: ") + written.error());
            showSnackBar(self, QCoreApplication::translate("Widgets", "The diagnostics could not be saved: ") + written.error(), true);
        }
        emit self->diagnosticsSaved(written.has_value());
    }(QPointer<BrowserSettingModal>(this), path));
}

QSize BrowserSettingModal::sizeHint() const
{
    // Handle, title (a 20 line box), the two rows and the button, with the gaps and paddings between them.
    constexpr int handle = 5;
    constexpr int title = 20;
    constexpr int row = 2 * kRowPadding + 32; // a switch is 32 high
    return {480, Metrics::sheetTopPadding + handle + Metrics::sectionGap + title + Metrics::sectionGap + 2 * row + Metrics::sectionGap
                     + Metrics::compactControlHeight + Metrics::sheetPadding};
}

} // namespace qn
