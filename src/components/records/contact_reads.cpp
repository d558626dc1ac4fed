#include "components/records/contact_reads.h"

#include "lib/erp/contacts.h"

namespace tdx {

// They run in the query cache, which may outlive the screen that asked: they hold the client only.
QCoro::Task<Json> readFullContact(ErpClient *api, std::int64_t id)
{
    const std::optional<Contact> contact = co_await getContact(*api, id);
    co_return contact ? Json(*contact) : Json(nullptr);
}

QCoro::Task<Json> readContactFields(ErpClient *api)
{
    const ContactFields fields = co_await getContactFields(*api);
    co_return Json(fields);
}

} // namespace tdx
