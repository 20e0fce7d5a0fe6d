#pragma once

namespace qn {

// Status of an asynchronous operation, carried by every state record.
enum class RequestStatus { initial, loading, success, failure };

} // namespace qn
