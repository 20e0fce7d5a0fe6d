#pragma once

#include <QWidget>

#include <memory>

namespace qn {

class ActivityController;

// The activity page: what the node did with the user's X account and connection, newest first,
// paged; the wide table from a window Metrics::wideFrom wide, the narrow card list below that.
// Every visit starts at page 1 with 30 rows, and the page follows the jobs as they run.
class ActivityPage final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityPage(QWidget* parent = nullptr);
    ~ActivityPage() override;
    // Pushes the page as a full-window route (narrow layout).
    static void push(QWidget* context);

    [[nodiscard]] ActivityController& controller() const { return *m_controller; }

signals:
    // The export ended: written or not.
    void exported(bool ok);

private:
    void exportCsv();

    std::unique_ptr<ActivityController> m_controller;
};

} // namespace qn
