// A 2xx answer to a sale (any JSON): findSellId and parseSellResult agree, an id is a whole
// number in (0, 2^53], a refusal always carries a message, and an answer in doubt has no id.
#include "fuzz_support.h"
#include "lib/api.h"
#include "lib/logger.h"
#include "lib/sell_result.h"
#include "lib/write_operation.h"

using tdx::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool init = (tdx::fuzz::quietQt(), true);
    (void)init;
    static const tdx::ManualClock clock(tdx::fuzz::fixedNow());
    static tdx::Logger logger(clock);

    // As the program reads every answer: malformed or too deeply nested text is discarded.
    const Json answer = tdx::parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (answer.is_discarded()) return 0;

    const std::optional<std::int64_t> id = tdx::findSellId(answer);
    if (id) FUZZ_CHECK(*id > 0 && *id <= 9007199254740992LL);
    try {
        const Json record = tdx::parseSellResult(answer, logger);
        FUZZ_CHECK(record.is_object());
        if (record.contains("_unconfirmed")) {
            FUZZ_CHECK(!id);
            FUZZ_CHECK(!record.contains("id"));
        } else {
            FUZZ_CHECK(id);
            FUZZ_CHECK(record.contains("id") && record["id"].is_number_integer() && record["id"].get<std::int64_t>() == *id);
        }
    } catch (const tdx::ApiError &e) {
        FUZZ_CHECK(e.status == 400);
        FUZZ_CHECK(!e.message.isEmpty());
    } catch (const tdx::WriteInDoubt &) {
        // Neither settled nor refused: never with an id that names a transaction.
        FUZZ_CHECK(!id);
    }
    return 0;
}
