#pragma once

#include "core/async/clock.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <vector>

class QListView;

namespace qn {

class EntryModel;
class TextView;

// The error log sheet: the stored error entries, newest first; a long press on one copies a report
// of it; "Clear Logs" deletes the list. Reading a long list happens off the window's thread.
class ErrorLogModal final : public QWidget {
    Q_OBJECT
public:
    using Entry = nlohmann::ordered_json;
    static constexpr std::chrono::milliseconds kLongPress{500};

    explicit ErrorLogModal(QWidget* parent = nullptr);

    // The text a long press copies: time, message and trace, with their fallbacks.
    [[nodiscard]] static QString report(const Entry& entry);

    [[nodiscard]] int entryCount() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    [[nodiscard]] QListView* list() const { return m_list; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Copies the report of row `row` (what a long press does).
    void copyEntry(int row);
    // Deletes the stored list and reads it again.
    void clearLogs();

signals:
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void display(std::vector<Entry> entries);

    QListView* m_list;
    EntryModel* m_model;
    TextView* m_empty;
    std::vector<Entry> m_entries;
    TimerHandle m_pressTimer;
    int m_pressedRow = -1;
    bool m_loaded = false;
};

} // namespace qn
