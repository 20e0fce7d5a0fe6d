#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace qn {

// One reward of the history.
struct RewardHistoryEntity {
    QDateTime completeAt; // local time
    QString state;
    double amount = 0;
    QString jobId = QStringLiteral("-");
    QString type;

    bool operator==(const RewardHistoryEntity&) const = default;

    [[nodiscard]] static RewardHistoryEntity fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    [[nodiscard]] static QDateTime _fromMilliSeconds(qint64 ms);
};

struct HistoryPagination {
    qint64 currentPage = 1;
    qint64 totalPages = 1;
    qint64 itemsPerPage = 0;

    bool operator==(const HistoryPagination&) const = default;

    [[nodiscard]] static HistoryPagination fromJson(const nlohmann::ordered_json& json);
};

// One page of the reward history.
struct RewardResponse {
    QList<RewardHistoryEntity> rewards;
    HistoryPagination pagination;

    bool operator==(const RewardResponse&) const = default;

    // Reads the whole body: "data" → "rewards" and "data" → "pagination". Throws ResponseShapeError.
    [[nodiscard]] static RewardResponse fromJson(const nlohmann::ordered_json& body);
};

} // namespace qn
