#pragma once

#include "app_fixture.h"

#include "core/storage/pg_connection.h"

#include <optional>
#include <vector>

namespace qn::test {

// Access to the throwaway cluster that scripts/test.sh starts (QUENLO_TEST_PG_DIR / _PORT).
class PgFixture : public AppFixture {
protected:
    struct Row {
        QString principal;
        QString level;
        QString message;
        std::optional<QString> stack;
        QString transaction;
        bool operator==(const Row& o) const
        {
            return principal == o.principal && level == o.level && message == o.message && stack == o.stack;
        }
    };

    void SetUp() override;

    // What the application connects with.
    [[nodiscard]] PgSettings appSettings() const;
    // Every row of `logs`, in insertion order (blocking query as the superuser; tests only).
    [[nodiscard]] std::vector<Row> rows() const;
    // Number of server connections with this application name.
    [[nodiscard]] int connectionsNamed(const QString& applicationName) const;
    void clusterStop() const;
    void clusterStart() const;

private:
    [[nodiscard]] QString query(const QString& sql) const;
    QString m_dir;
    int m_port = 0;
};

} // namespace qn::test
