#pragma once
// The cached reads of one contact that the account view and the contact editor share: whoever
// fills `contact-full` or `contact-fields` first, the other finds the same shape in the cache.
#include "host/json.h"

#include <QCoroTask>
#include <cstdint>

namespace tdx {

class ErpClient;

// The full record as JSON, or null when the ERP answered an empty list (the caller keeps the
// record it already had). Under keys::contactFull(id).
QCoro::Task<Json> readFullContact(ErpClient *api, std::int64_t id);
// The editor's metadata (ContactFields) as JSON. Under keys::contactFields().
QCoro::Task<Json> readContactFields(ErpClient *api);

} // namespace tdx
