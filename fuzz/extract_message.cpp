// An error body as the server may send it (any bytes): safeJson never throws, and
// extractMessage finds a text only where an object holds one.
#include "fuzz_support.h"
#include "lib/api.h"

using tdx::Json;

namespace {

void check(const Json &value)
{
    const std::optional<QString> message = tdx::extractMessage(value);
    if (!value.is_object()) FUZZ_CHECK(!message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const Json value = tdx::safeJson(body);
    if (size == 0) FUZZ_CHECK(value.is_null());
    check(value);
    // Error records also arrive wrapped in lists and under `data`.
    if (value.is_array())
        for (const Json &element : value) check(element);
    if (value.is_object())
        for (const auto &[key, member] : value.items()) check(member);
    // What the client does with a message: Spanish text shown as it stands.
    if (const auto message = tdx::extractMessage(value)) FUZZ_CHECK(!message->isNull());
    return 0;
}
