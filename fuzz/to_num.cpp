// toNum over arbitrary text and JSON: always a finite number, the same through every overload,
// and for plain decimal text the value a standard parser reads from its leading number.
#include "fuzz_support.h"
#include "lib/num.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

using tdx::Json;

namespace {

// The leading part made of characters a plain decimal can hold; toNum stops at anything else
// (an exponent, a thousands comma), so a standard parser must read the same from it.
std::string plainPrefix(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && std::strchr("0123456789.+- \t\n\v\f\r", text[n]) && text[n] != '\0') ++n;
    return std::string(text.substr(0, n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const double n = tdx::toNum(text);
    FUZZ_CHECK(std::isfinite(n));

    const Json asText = std::string(text);
    FUZZ_CHECK(tdx::toNum(asText) == n);
    Json record = Json::object();
    record["v"] = asText;
    FUZZ_CHECK(tdx::toNum(record, "v") == n);
    FUZZ_CHECK(tdx::toNum(record, "w") == 0);
    if (tdx::fuzz::isValidUtf8(text)) FUZZ_CHECK(tdx::toNum(QString::fromUtf8(text.data(), qsizetype(size))) == n);

    const std::string prefix = plainPrefix(text);
    char *end = nullptr;
    errno = 0;
    const double expected = std::strtod(prefix.c_str(), &end);
    if (end == prefix.c_str()) {
        FUZZ_CHECK(n == 0);
    } else if (std::isfinite(expected) && (expected == 0 || std::fabs(expected) >= DBL_MIN)) {
        FUZZ_CHECK(n == expected);
    }

    // The same bytes as a JSON document: numbers, texts, lists, objects all read as something finite.
    const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!parsed.is_discarded()) {
        FUZZ_CHECK(std::isfinite(tdx::toNum(parsed)));
        if (parsed.is_object())
            for (const auto &[key, value] : parsed.items()) FUZZ_CHECK(std::isfinite(tdx::toNum(parsed, key)));
    }
    return 0;
}
