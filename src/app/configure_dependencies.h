#pragma once

#include "core/network/address_policy.h"
#include "feature/node/scraper/x_web.h"
#include "feature/app/data/ic_settings.h"

#include <QCoroTask>
#include <QString>

namespace qn {

// Where the outside services are reached. The build's settings unless a caller (a test against a
// stand-in network on free ports) gives others.
struct ServiceAddresses {
    QString apiBase;   // the backend's REST base address
    QString wsUrl;     // the job channel's base address
    QString xApiHost;  // origin of the X API (OAuth and profile calls)
    IcSettings ic;     // the Internet Computer gateway, its root key and the backend canister
    AddressPolicy jobs = AddressPolicy::forJobs(); // where job pages may go
    XWeb xWeb = XWeb::fromEnv();                  // X's web host, read with the user's X session

    [[nodiscard]] static ServiceAddresses fromEnv();
};

// The composition root: fills the service registry with the application's long-lived objects, in
// their fixed order. Completes when the last registration is made.
QCoro::Task<> configureDependencies(ServiceAddresses addresses);
// The same with the build's addresses.
QCoro::Task<> configureDependencies();

} // namespace qn
