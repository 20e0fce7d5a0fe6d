#pragma once

#include "core/network/http_types.h"

#include <QCoroTask>

namespace qn {

// A stage of the HTTP client's chain. Each callback may change what it is given; throwing an
// HttpFailure from onRequest rejects the call before it is sent, and assigning to the failure in
// onError replaces it for the later stages and the caller.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<> onRequest(HttpRequest& request);
    virtual QCoro::Task<> onResponse(HttpResponse& response);
    virtual QCoro::Task<> onError(HttpFailure& failure);
};

} // namespace qn
