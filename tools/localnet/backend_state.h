#pragma once

#include <QByteArray>
#include <QDateTime>
#include "x_sessions.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace localnet {

using Json = nlohmann::ordered_json;

// One user of the stand-in backend. The documents are the raw JSON the REST API answers with, so
// tests can give them any shape (a number where a text belongs, null uptimes, odd chart rows).
struct User {
    Json userData;      // "data" of /node/user/data
    Json uptime;        // "data" of /node/user/uptime
    Json chartRows;     // "data" → "chartData" of /node/user/reward-history/chart
    Json rewards;       // all rewards, paged by /node/user/reward-history
    Json referralStats; // "data" of /referral/stats
    bool referralRegistered = false;
};

// A forced answer for one path: a status with a raw body, or no answer at all.
struct Fault {
    int status = 500;
    QByteArray body = R"({"message":"Injected failure"})";
    QByteArray contentType = "application/json";
    bool stall = false;
};

struct RecordedRequest {
    QString method;
    QString path;
    QString query;
    QHash<QString, QString> headers; // lower-case names
    QByteArray body;
};

// The uptime of one user's nodes: counted while at least one of its connections is registered on
// the job channel, settled into the user's uptime texts whenever they are read or a node comes or goes.
struct UptimeClock {
    int online = 0;  // registered connections now
    QDateTime since; // counted up to here
    QDate day;       // the day today's uptime counts
};

struct BackendState {
    QHash<QString, User> users; // by principal
    QHash<QString, Fault> faults; // by path
    QList<RecordedRequest> requests;
    qint64 downloadSize = 1'000'000;
    QList<QString> referralCodes; // valid codes
    XSessions xSessions;          // browsers signed in to X
    QHash<QString, UptimeClock> uptimeClocks; // by principal
    std::optional<QDateTime> fixedTime;       // the backend's clock when a test sets it

    // The backend's clock: the real one, or the time a test set.
    [[nodiscard]] QDateTime now() const { return fixedTime.value_or(QDateTime::currentDateTime()); }
    // A node of `principal` registered on the job channel, or went away.
    void nodeOnline(const QString& principal);
    void nodeOffline(const QString& principal);
    // Brings the user's "totalUptime" and "todayUptime" (in the user data and the uptime document)
    // up to now; today's starts again at local midnight. Texts a test has given another shape keep it.
    void settleUptime(const QString& principal);

    // A user with plausible figures: balance as text, 16 days of chart rows, `rewards` rewards.
    static User seededUser(const QString& principal, int rewards);
    // A user who has just joined: no balance, no earnings, a chart of empty days, no rewards.
    static User newUser(const QString& principal);
    // A job's reward, credited as the backend does: the balance, today's earnings, today's bar of
    // the chart and the reward history, together. Documents a test has given another shape keep it.
    static void creditJob(User& user, const QString& jobId, double reward);
};

} // namespace localnet
