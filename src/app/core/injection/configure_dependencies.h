#pragma once

#include <QCoroTask>

namespace qn {

// Fills the service registry with the application's long-lived objects, in their fixed order.
// Completes when the last registration is made.
QCoro::Task<> configureDependencies();

} // namespace qn
