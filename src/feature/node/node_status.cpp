#include "feature/node/node_status.h"

namespace qn {

QString NodeStatus::text() const
{
    QString name;
    switch (kind) {
    case Kind::off:
        name = QStringLiteral("off");
        break;
    case Kind::connecting:
        name = QStringLiteral("connecting");
        break;
    case Kind::on:
        name = QStringLiteral("on");
        break;
    case Kind::retrying:
        name = QStringLiteral("retrying");
        break;
    case Kind::offline:
        name = QStringLiteral("offline");
        break;
    case Kind::paused:
        name = QStringLiteral("paused");
        break;
    }
    return reason ? name + QStringLiteral(": ") + *reason : name;
}

} // namespace qn
