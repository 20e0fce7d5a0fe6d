#pragma once

#include <QCoroTask>
#include <QString>

namespace qn {

// The system clipboard, plain text only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Completes once the text is on the clipboard.
    [[nodiscard]] virtual QCoro::Task<> setText(QString text) = 0;
    [[nodiscard]] virtual QString text() const = 0;
};

} // namespace qn
