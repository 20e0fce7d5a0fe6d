#include "backend_state.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace localnet {

User BackendState::seededUser(const QString& principal, int rewardCount)
{
    User u;
    u.userData = {{"user_principal_id", principal.toStdString()}, {"balance", "1523.75"},       {"todaysEarnings", "12.5"},
                  {"referralCode", "QNL-7F3K"},                  {"totalReferral", "4"},        {"totalUptime", "123:45:06"},
                  {"todayUptime", "05:12:44"}};
    u.uptime = {{"totalUptime", "123:45:07"}, {"todayUptime", "05:12:45"}};
    u.chartRows = Json::array();
    const QDate today = QDate::currentDate();
    for (int i = 15; i >= 0; --i) {
        const double job = 2.0 + (i % 5);
        const double upt = 1.0 + (i % 3) * 0.5;
        u.chartRows.push_back({{"date", today.addDays(-i).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                               {"jobRewards", job},
                               {"uptimeRewards", upt},
                               {"totalRewards", job + upt}});
    }
    u.rewards = Json::array();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < rewardCount; ++i) {
        Json r = {{"completeAt", now - qint64(i) * 3'600'000}, {"state", i % 7 == 0 ? "pending" : "completed"}, {"amount", 0.25 + (i % 4) * 0.25}};
        if (i % 3 != 0)
            r["job_id"] = "job-" + std::to_string(1000 + i);
        r["type"] = i % 5 == 4 ? "referral" : (i % 2 == 0 ? "job" : "uptime");
        u.rewards.push_back(r);
    }
    u.referralStats = {{"total_referral_rewards", 42.5}, {"this_week_referral_rewards", 3.25}, {"total_referrals", 4},
                       {"pending_referrals", 1},         {"qualified_referrals", 3},          {"l1_referral_rewards", 40.0}};
    return u;
}

User BackendState::newUser(const QString& principal)
{
    User u;
    const QString code = QStringLiteral("QNL-%1").arg(qHash(principal) % 0xFFFFF, 5, 16, QLatin1Char('0')).toUpper();
    u.userData = {{"user_principal_id", principal.toStdString()}, {"balance", "0.00"},     {"todaysEarnings", "0"},
                  {"referralCode", code.toStdString()},            {"totalReferral", "0"}, {"totalUptime", "00:00:00"},
                  {"todayUptime", "00:00:00"}};
    u.uptime = {{"totalUptime", "00:00:00"}, {"todayUptime", "00:00:00"}};
    u.chartRows = Json::array();
    const QDate today = QDate::currentDate();
    for (int i = 15; i >= 0; --i)
        u.chartRows.push_back(
            {{"date", today.addDays(-i).toString(QStringLiteral("yyyy-MM-dd")).toStdString()}, {"jobRewards", 0.0}, {"uptimeRewards", 0.0}, {"totalRewards", 0.0}});
    u.rewards = Json::array();
    u.referralStats = {{"total_referral_rewards", 0.0}, {"this_week_referral_rewards", 0.0}, {"total_referrals", 0},
                       {"pending_referrals", 0},         {"qualified_referrals", 0},          {"l1_referral_rewards", 0.0}};
    return u;
}

namespace {

// A figure the backend writes as text ("1523.75"), raised by `amount`; other shapes stay as they are.
void raiseText(Json& document, const char* key, double amount)
{
    if (!document.is_object() || !document.contains(key) || !document[key].is_string())
        return;
    const double value = QString::fromStdString(document[key].get<std::string>()).toDouble() + amount;
    document[key] = QString::number(value, 'f', 2).toStdString();
}

void raiseNumber(Json& row, const char* key, double amount)
{
    if (row.contains(key) && row[key].is_number())
        row[key] = row[key].get<double>() + amount;
}

} // namespace

void BackendState::creditJob(User& user, const QString& jobId, double reward)
{
    raiseText(user.userData, "balance", reward);
    raiseText(user.userData, "todaysEarnings", reward);
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    if (user.chartRows.is_array()) {
        auto row = std::find_if(user.chartRows.begin(), user.chartRows.end(),
                                [&](const Json& r) { return r.is_object() && r.value("date", std::string()) == today; });
        if (row == user.chartRows.end()) {
            user.chartRows.push_back({{"date", today}, {"jobRewards", 0.0}, {"uptimeRewards", 0.0}, {"totalRewards", 0.0}});
            row = user.chartRows.end() - 1;
        }
        raiseNumber(*row, "jobRewards", reward);
        raiseNumber(*row, "totalRewards", reward);
    }
    if (user.rewards.is_array()) {
        const Json entry = {{"completeAt", QDateTime::currentMSecsSinceEpoch()}, {"state", "completed"}, {"amount", reward},
                            {"job_id", jobId.toStdString()},                       {"type", "job"}};
        user.rewards.insert(user.rewards.begin(), entry);
    }
}

namespace {

// Seconds of an uptime text "H:MM:SS" (hours without a limit), or none for another shape.
std::optional<qint64> uptimeSeconds(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QStringList parts = QString::fromStdString(value.get<std::string>()).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    qint64 total = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        if (!ok || n < 0)
            return std::nullopt;
        total = total * 60 + n;
    }
    return total;
}

std::string uptimeText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// Adds `seconds` to the total, and to today's (or sets today's to `today` on a new day).
void advance(Json& document, qint64 seconds, std::optional<qint64> today)
{
    if (!document.is_object())
        return;
    if (const auto total = document.contains("totalUptime") ? uptimeSeconds(document["totalUptime"]) : std::nullopt)
        document["totalUptime"] = uptimeText(*total + seconds);
    if (const auto current = document.contains("todayUptime") ? uptimeSeconds(document["todayUptime"]) : std::nullopt)
        document["todayUptime"] = uptimeText(today ? *today : *current + seconds);
}

} // namespace

void BackendState::settleUptime(const QString& principal)
{
    const auto user = users.find(principal);
    if (user == users.end())
        return;
    UptimeClock& clock = uptimeClocks[principal];
    const QDateTime at = now();
    const bool newDay = clock.day.isValid() && at.date() != clock.day;
    qint64 seconds = 0;
    std::optional<qint64> today;
    if (clock.online > 0 && clock.since.isValid() && clock.since < at) {
        seconds = clock.since.secsTo(at);
        if (newDay) // only the part after midnight counts for the new day
            today = std::min(seconds, at.date().startOfDay().secsTo(at));
    } else if (newDay) {
        today = 0;
    }
    if (seconds > 0 || today) {
        advance(user->userData, seconds, today);
        advance(user->uptime, seconds, today);
    }
    clock.since = at;
    clock.day = at.date();
}

void BackendState::nodeOnline(const QString& principal)
{
    settleUptime(principal);
    ++uptimeClocks[principal].online;
}

void BackendState::nodeOffline(const QString& principal)
{
    settleUptime(principal);
    UptimeClock& clock = uptimeClocks[principal];
    clock.online = std::max(0, clock.online - 1);
}

} // namespace localnet
