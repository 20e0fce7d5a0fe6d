#pragma once

#include <QCoroTask>

namespace qn {

// The embedded web view of the home page, as the node worker uses it.
class EmbeddedWebView {
public:
    virtual ~EmbeddedWebView() = default;
    [[nodiscard]] virtual QCoro::Task<> clearCache() = 0;
};

} // namespace qn
