// NITs as typed or pasted (any text) and the tax authority's lookup answer (any JSON):
// sanitizeNit keeps only digits, K and hyphens, is idempotent, keeps every digit in order; the
// answer reader never throws and keeps only non-blank, trimmed texts.
#include "fuzz_support.h"
#include "lib/pos/nit.h"

using tdx::Json;

namespace {

void checkText(const std::optional<QString> &text)
{
    if (text) FUZZ_CHECK(!text->isEmpty() && *text == text->trimmed());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString nit = tdx::sanitizeNit(typed);
    for (const QChar c : nit) FUZZ_CHECK((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('K') || c == QLatin1Char('-'));
    FUZZ_CHECK(tdx::sanitizeNit(nit) == nit);
    FUZZ_CHECK(tdx::nitDigits(nit) == tdx::nitDigits(typed));
    FUZZ_CHECK(nit.size() <= typed.size());

    // As the program reads every answer: malformed or too deeply nested text is discarded.
    const Json answer = tdx::parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!answer.is_discarded()) {
        const tdx::NitResult r = tdx::parseNitResult(answer);
        if (!answer.is_object()) FUZZ_CHECK(!r.found);
        if (!r.found) FUZZ_CHECK(!r.taxName && !r.taxCode && !r.businessName);
        for (const auto *text : {&r.taxName, &r.firstName, &r.middleName, &r.lastName, &r.businessName, &r.email,
                                 &r.address, &r.taxCode})
            checkText(*text);
    }
    return 0;
}
