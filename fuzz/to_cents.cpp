// toCents over arbitrary text and doubles: always a finite whole number of cents, the same for
// every form of the amount, exact for plain two-decimal text, and rounding is idempotent.
#include "fuzz_support.h"
#include "lib/money.h"

#include <cmath>

using tdx::Json;

namespace {

bool isWhole(double v) { return std::isfinite(v) && std::floor(v) == v; }

// Cents of text of the form [-+]digits[.d[d]] with at most 13 whole digits, exactly; false
// when the text has another form.
bool exactCents(std::string_view t, double &cents)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    long long whole = 0;
    std::size_t digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (++digits > 13) return false;
        whole = whole * 10 + (t[i] - '0');
    }
    if (digits == 0) return false;
    long long frac = 0;
    int fracDigits = 0;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            if (++fracDigits > 2) return false;
            frac = frac * 10 + (t[i] - '0');
        }
    }
    if (i != t.size()) return false;
    if (fracDigits == 1) frac *= 10;
    cents = double(whole * 100 + frac) * (negative ? -1 : 1);
    return true;
}

void checkAmount(tdx::MoneyAmount amount)
{
    for (int precision = 0; precision <= 4; ++precision) {
        const double cents = tdx::toCents(amount, precision);
        FUZZ_CHECK(isWhole(cents));
        FUZZ_CHECK(std::isfinite(tdx::fromCents(cents, precision)));
    }
    const double v = amount.value();
    if (std::isfinite(v) && std::fabs(v) < 1e13) {
        const double once = tdx::roundMoney(amount);
        FUZZ_CHECK(tdx::roundMoney(once) == once);
        FUZZ_CHECK(tdx::toCents(once) == tdx::toCents(amount));
        FUZZ_CHECK(tdx::subMoney(amount, amount) == 0);
        FUZZ_CHECK(tdx::gteMoney(amount, amount));
        FUZZ_CHECK(tdx::changeDue(amount, amount) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const tdx::MoneyAmount fromText(text);
    checkAmount(fromText);
    const double cents = tdx::toCents(fromText);
    FUZZ_CHECK(tdx::toCents(tdx::MoneyAmount(Json(std::string(text)))) == cents);
    FUZZ_CHECK(tdx::toCents(tdx::MoneyAmount(std::string(text))) == cents);
    if (tdx::fuzz::isValidUtf8(text))
        FUZZ_CHECK(tdx::toCents(tdx::MoneyAmount(QString::fromUtf8(text.data(), qsizetype(size)))) == cents);
    double exact = 0;
    if (exactCents(text, exact)) FUZZ_CHECK(cents == exact);

    // The bytes as doubles too: NaN, infinities, subnormals and huge values.
    tdx::fuzz::Reader in(data, size);
    while (!in.empty()) {
        const double d = in.number();
        checkAmount(tdx::MoneyAmount(d));
        FUZZ_CHECK(tdx::toCents(tdx::MoneyAmount(d)) == tdx::toCents(tdx::MoneyAmount(Json(d))));
    }
    return 0;
}
