#pragma once

#include "feature/node/node_status.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace qn {

class AppController;
class HomeController;
struct AppState;
struct HomeState;

// One short line on standard output per event that matters, for a terminal beside the app: the
// jobs (received, result sent, completed) and the end of the X session; given the session flow,
// also the sign-in, the linked X account, the node going On and Off, and each reward; without it
// (the headless node), every change of what the node is doing ("node status: on").
class EventLines final : public QObject {
public:
    EventLines(HomeController& home, AppController* session, QObject* parent);

    // Writes `text` as one line and flushes it at once (a pipe or a file sees it at the moment).
    static void line(const QString& text);

private:
    void onSession(const AppState& state);
    void onNode(const HomeState& state);
    void onJob(const QString& jobId);
    void onJobsCleared();
    void onLapse();
    void onStatus(const HomeState& state);

    QSet<QString> m_seen;
    QSet<QString> m_sent;
    bool m_lapseTold = false;
    HomeController& m_home;
    bool m_session = false;
    std::optional<QString> m_principal;
    std::optional<QString> m_account;
    bool m_on = false;
    std::optional<double> m_balance;
    NodeStatus m_status;
};

} // namespace qn
