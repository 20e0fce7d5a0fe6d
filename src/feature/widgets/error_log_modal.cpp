#include "feature/widgets/error_log_modal.h"

#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/platform/clipboard.h"
#include "core/platform/platform.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/sheet_handle.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kMessageRole = Qt::UserRole + 1;
constexpr int kTimestampRole = Qt::UserRole + 2;

QString field(const ErrorLogModal::Entry& entry, const char* key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

std::optional<QString> presentField(const ErrorLogModal::Entry& entry, const char* key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return std::nullopt;
    return field(entry, key);
}

// One row: the message over its time, on the sheet's white.
class EntryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override { return {option.rect.width(), 64}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect.adjusted(Metrics::sheetPadding, 0, -Metrics::sheetPadding, 0);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            p->fillRect(option.rect, AppColors::color(AppColors::sheetRowHoverWash));
        const TextStyle title = urbanistRegular(TextSize::body, Qt::black);
        const TextStyle time = urbanistRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey));
        p->setFont(title.font());
        p->setPen(title.color);
        const QString message = index.data(kMessageRole).toString().simplified();
        p->drawText(QRect(box.left(), box.top() + 12, box.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(message, Qt::ElideRight, box.width()));
        p->setFont(time.font());
        p->setPen(AppColors::color(AppColors::timestampGrey));
        p->drawText(QRect(box.left(), box.top() + 34, box.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, index.data(kTimestampRole).toString());
        p->setPen(AppColors::color(AppColors::sheetRowRule));
        p->drawLine(box.left(), option.rect.bottom(), box.right(), option.rect.bottom());
        p->restore();
    }
};

} // namespace

// The entries as list rows (message and time), without copying them into items.
class EntryModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(const std::vector<ErrorLogModal::Entry>* entries)
    {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_entries ? 0 : static_cast<int>(m_entries->size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_entries || !index.isValid() || index.row() >= rowCount())
            return {};
        const ErrorLogModal::Entry& entry = (*m_entries)[static_cast<size_t>(index.row())];
        if (role == kMessageRole || role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return field(entry, "message");
        if (role == kTimestampRole)
            return field(entry, "timestamp");
        return {};
    }

private:
    const std::vector<ErrorLogModal::Entry>* m_entries = nullptr;
};


QString ErrorLogModal::report(const Entry& entry)
{
    const QString rule(22, QChar(0x2500));
    const QString text = QStringLiteral("📋 Error Log\n") + rule + QStringLiteral("\n🕒 Time:\n")
        + presentField(entry, "timestamp").value_or(QStringLiteral("Unknown time")) + QStringLiteral("\n\n💬 Message:\n")
        + presentField(entry, "message").value_or(QStringLiteral("No message")) + QStringLiteral("\n\n🧵 Trace:\n")
        + presentField(entry, "trace").value_or(QStringLiteral("No trace")) + QStringLiteral("\n");
    return text.trimmed();
}

ErrorLogModal::ErrorLogModal(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorLogModal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Metrics::sheetTopPadding, 0, Metrics::sheetPadding);
    column->setSpacing(0);
    column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
    column->addSpacing(Metrics::sectionGap);
    auto* title = new TextView(QCoreApplication::translate("Widgets", "Error Logs"), urbanistBold(TextSize::subtitle, Qt::black), this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(Metrics::listGap);

    m_model = new EntryModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("errorLogList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new EntryDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListView { background: white; }"
                                         "QScrollBar:vertical { background: transparent; width: 8px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                              .arg(AppColors::css(AppColors::sheetScrollHandle)));
    m_list->viewport()->installEventFilter(this);
    column->addWidget(m_list, 1);
    m_empty = new TextView(QCoreApplication::translate("Widgets", "No logs found"), urbanistBold(TextSize::body, Qt::black), this);
    m_empty->setObjectName(QStringLiteral("noLogsFound"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_empty->hide();
    column->addWidget(m_empty, 1);
    column->addSpacing(Metrics::inlineGap);

    const QColor red = AppColors::color(AppColors::alertRed);
    auto* clear = new DefaultButton(QCoreApplication::translate("Widgets", "Clear Logs"),
                                    {.textSize = TextSize::body, .textColor = Qt::white, .fillColor = red, .borderColor = red, .height = 48},
                                    [this] { clearLogs(); }, this);
    clear->setObjectName(QStringLiteral("clearLogsButton"));
    auto* icon = new DefaultImage(QStringLiteral("assets/icons/ic_delete.svg"), 18, 18, QColor(Qt::white), clear);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(Metrics::sheetPadding, 0, Metrics::sheetPadding, 0);
    buttonRow->addWidget(clear);
    column->addLayout(buttonRow);
    // The icon sits just left of the centred label.
    clear->installEventFilter(this);
    reload();
}

bool ErrorLogModal::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* clear = qobject_cast<DefaultButton*>(watched); clear && event->type() == QEvent::Resize) {
        if (auto* icon = clear->findChild<DefaultImage*>()) {
            const int label = clear->fontMetrics().horizontalAdvance(clear->text());
            icon->move(clear->width() / 2 - label / 2 - 28, (clear->height() - icon->height()) / 2);
        }
    }
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            m_pressedRow = index.isValid() ? index.row() : -1;
            m_pressTimer.cancel();
            if (m_pressedRow >= 0) {
                m_pressTimer = Clock::current().periodic(kLongPress, [this] {
                    m_pressTimer.cancel();
                    const int row = std::exchange(m_pressedRow, -1);
                    if (row >= 0)
                        copyEntry(row);
                });
            }
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave) {
            m_pressTimer.cancel();
            m_pressedRow = -1;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ErrorLogModal::copyEntry(int row)
{
    if (row < 0 || row >= entryCount())
        return;
    spawn([](QPointer<ErrorLogModal> self, QString text) -> QCoro::Task<> {
        co_await Platform::clipboard().setText(text);
        if (self && self->isVisible())
            showSnackBar(self, QCoreApplication::translate("Widgets", "Error Log Copied to Clipboard"));
    }(QPointer<ErrorLogModal>(this), report(m_entries[static_cast<size_t>(row)])));
}

void ErrorLogModal::clearLogs()
{
    spawn([](QPointer<ErrorLogModal> self) -> QCoro::Task<> {
        QString failure;
        try {
            co_await FileLogger::clearLogs();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            Log::error(QStringLiteral("Failed to clear the error log: ") + failure);
        if (self)
            self->reload();
    }(QPointer<ErrorLogModal>(this)));
}

void ErrorLogModal::reload()
{
    spawn([](QPointer<ErrorLogModal> self) -> QCoro::Task<> {
        std::vector<Entry> entries = co_await FileLogger::readLogs();
        if (self)
            self->display(std::move(entries));
    }(QPointer<ErrorLogModal>(this)));
}

void ErrorLogModal::display(std::vector<Entry> entries)
{
    std::reverse(entries.begin(), entries.end()); // newest first
    m_model->reset(nullptr);
    m_entries = std::move(entries);
    m_model->reset(&m_entries);
    m_list->setVisible(!m_entries.empty());
    m_empty->setVisible(m_entries.empty());
    m_loaded = true;
    emit loaded();
}

} // namespace qn
