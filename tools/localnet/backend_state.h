#pragma once

#include <QByteArray>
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

struct BackendState {
    QHash<QString, User> users; // by principal
    QHash<QString, Fault> faults; // by path
    QList<RecordedRequest> requests;
    qint64 downloadSize = 1'000'000;
    QList<QString> referralCodes; // valid codes

    // A user with plausible figures: balance as text, 16 days of chart rows, `rewards` rewards.
    static User seededUser(const QString& principal, int rewards);
};

} // namespace localnet
