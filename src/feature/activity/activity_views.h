#pragma once

#include "feature/activity/activity_controller.h"
#include "feature/widgets/text_table.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace qn {

class ButtonIcon;
class DefaultButton;
class Dropdown;
class NarrowPagingBar;
class PageNavigationBar;
class TextView;

// What the user can do on the activity page, given to both layouts.
struct ActivityActions {
    std::function<void(int page, int rows)> pageChange;
    std::function<void()> exportCsv;
    std::function<void()> clear;
};

// "Export CSV" and "Clear activity" side by side. Clearing asks once more: the first press turns the
// button into "Confirm clear", the second clears.
class ActivityButtons final : public QWidget {
    Q_OBJECT
public:
    ActivityButtons(const ActivityActions& actions, QWidget* parent);

    [[nodiscard]] DefaultButton* exportButton() const { return m_export; }
    [[nodiscard]] DefaultButton* clearButton() const { return m_clear; }
    // Back to "Clear activity" (a new page was shown).
    void resetClear();

private:
    DefaultButton* m_export;
    DefaultButton* m_clear;
    bool m_confirming = false;
};

// The activity table's rows: Time, Kind, Address, Duration, Records, Outcome, Reward.
class ActivityTableBody final : public TextTableBody {
    Q_OBJECT
public:
    explicit ActivityTableBody(QWidget* parent = nullptr);
    void setRecords(const QList<ActivityRecord>& records);

private:
    QList<bool> m_problems;
};

// The wide activity page: a note, the buttons, and the table with its paging bar.
class ActivityView final : public QWidget {
    Q_OBJECT
public:
    ActivityView(ActivityActions actions, QWidget* parent = nullptr);

    void setState(const ActivityState& state);
    [[nodiscard]] ActivityTableBody* table() const { return m_body; }
    [[nodiscard]] ActivityButtons* buttons() const { return m_buttons; }
    [[nodiscard]] PageNavigationBar* navigation() const { return m_navigation; }
    [[nodiscard]] Dropdown* rowsPerPage() const { return m_rows; }

private:
    ActivityActions m_actions;
    ActivityButtons* m_buttons;
    ActivityTableBody* m_body;
    Dropdown* m_rows;
    PageNavigationBar* m_navigation;
    int m_limit = 30;
};

// The narrow activity page: a card per record and previous/next arrows.
class MobileActivityView final : public QWidget {
    Q_OBJECT
public:
    MobileActivityView(ActivityActions actions, QWidget* parent = nullptr);

    void setState(const ActivityState& state);
    [[nodiscard]] int cardCount() const;
    [[nodiscard]] ActivityButtons* buttons() const { return m_buttons; }
    [[nodiscard]] QString pageText() const;
    [[nodiscard]] ButtonIcon* previousButton() const;
    [[nodiscard]] ButtonIcon* nextButton() const;

private:
    ActivityActions m_actions;
    ActivityButtons* m_buttons;
    QVBoxLayout* m_cards;
    TextView* m_empty;
    NarrowPagingBar* m_paging;
    ActivitySlice m_slice;
};

} // namespace qn
