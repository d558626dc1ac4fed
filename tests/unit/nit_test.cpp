// NIT helpers that need no server: cleaning, digits, the synthesised phone, reading a lookup
// answer and when the lookup may be asked at all.
#include "lib/pos/nit.h"
#include "support/qt_print.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace tdx {
namespace {

// Each row feeds the same typed text to both helpers, so the two result columns show where they
// part: for "7845126-K" sanitizeNit keeps the hyphen and the letter, while nitDigits leaves
// 7845126. Lower-case k comes out as K, and input with nothing usable gives an empty string rather
// than an error.
TEST(NitText, SanitizeKeepsDigitsCheckLetterAndHyphenDigitsKeepOnlyDigits)
{
    struct Case {
        QString typed, sanitized, digits;
    };
    const Case cases[] = {
        {"1234567", "1234567", "1234567"},
        {"7845126k", "7845126K", "7845126"},
        {"7845126-K", "7845126-K", "7845126"},
        {" 784 5126\tK ", "7845126K", "7845126"},
        {"NIT: 12.345.678", "12345678", "12345678"},  // only the k of the alphabet survives
        {"CF", "", ""},
        {"k", "K", ""},
        {"-", "-", ""},
        {"１２３", "", ""},  // full-width digits are not NIT digits
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sanitizeNit(c.typed), c.sanitized) << c.typed.toStdString();
        EXPECT_EQ(nitDigits(c.typed), c.digits) << c.typed.toStdString();
    }
}

TEST(NitText, RandomPhoneIsThePrefixAndEightDigitsInRange)
{
    // The anchors demand exactly eight digits after the prefix, and the group captures them
    // without it so that the range can be checked as a number.
    const QRegularExpression shape(QStringLiteral("^\\+502(\\d{8})$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString phone = randomPhone(QStringLiteral("+502"));
        const auto m = shape.match(phone);
        // This must be an ASSERT: without a match the captured text is empty and would be read as
        // 0, failing the range check with a misleading message.
        ASSERT_TRUE(m.hasMatch()) << phone.toStdString();
        const qint64 n = m.captured(1).toLongLong();
        // The lower bound keeps the first digit from being zero; the upper one leaves 99999999
        // out.
        EXPECT_GE(n, 10000000);
        EXPECT_LE(n, 99999998);
        seen.insert(phone);
    }
    // With about 90 million possible numbers, even one repeat in 500 draws is unlikely; the bound
    // still tolerates nine, so the test does not fail by chance.
    EXPECT_GT(seen.size(), 490) << "numbers repeat far too often to be random";
    EXPECT_TRUE(randomPhone(QStringLiteral("+1")).startsWith("+1"));
    // A null prefix adds nothing, leaving the bare eight digits.
    EXPECT_EQ(randomPhone(QString()).size(), 8);
}

TEST(NitResultReading, FoundOnlyForAnObjectWithATruthyFoundAndOnlyNonBlankTexts)
{
    struct Case {
        const char *label;
        Json answer;
        bool found;
    };
    // The first three rows are not objects and must be read as "not found" without throwing; the
    // list fails even though its element says found.
    const Case cases[] = {
        {"null", Json(), false},
        {"text INVALID", Json("INVALID"), false},
        {"list", Json::array({Json{{"found", true}}}), false},
        {"found missing", Json{{"tax_name", "X"}}, false},
        {"found false", Json{{"found", false}}, false},
        {"found 0", Json{{"found", 0}}, false},
        {"found null", Json{{"found", nullptr}}, false},
        {"found true", Json{{"found", true}}, true},
        {"found 1", Json{{"found", 1}}, true},
    };
    for (const Case &c : cases) EXPECT_EQ(parseNitResult(c.answer).found, c.found) << c.label;

    // One found answer mixes the kinds of text: padded text is trimmed, while blank, empty, null
    // and missing members all end up absent.
    const NitResult r = parseNitResult(Json{{"found", true},
                                            {"type", "individual"},
                                            {"tax_name", "  RAMÍREZ, CARLOS "},
                                            {"first_name", "CARLOS"},
                                            {"middle_name", "   "},
                                            {"last_name", nullptr},
                                            {"business_name", ""},
                                            {"email", 5},
                                            {"tax_code", "7845126K"}});
    EXPECT_EQ(r.taxName, QString("RAMÍREZ, CARLOS"));
    EXPECT_EQ(r.firstName, QString("CARLOS"));
    EXPECT_FALSE(r.middleName) << "blank text is absent";
    EXPECT_FALSE(r.lastName);
    EXPECT_FALSE(r.businessName);
    EXPECT_FALSE(r.address);
    EXPECT_EQ(r.taxCode, QString("7845126K"));
    EXPECT_EQ(parseNitResult(Json{{"found", true}, {"tax_code", 1234567}}).taxCode, QString("1234567"))
        << "a code sent as a number is still the code";
}

TEST(NitLookupSwitch, EnabledUntilKnownThenOnlyInGuatemalaWithTheFlag)
{
    struct Case {
        const char *label;
        std::optional<FelConfig> fel;
        bool enabled;
    };
    // The two "GT" rows with true in the middle differ in the last member alone, and that decides
    // the result; the lower-case row has the middle one false and is still enabled. An empty
    // country does not block the lookup, but another country does, even with the flag on.
    const Case cases[] = {
        {"not known yet", std::nullopt, true},
        {"Guatemala", FelConfig{"GT", true, true}, true},
        {"Guatemala, lower case", FelConfig{"gt", false, true}, true},
        {"Guatemala, flag off", FelConfig{"GT", true, false}, false},
        {"El Salvador", FelConfig{"SV", true, true}, false},
        {"no country, flag on", FelConfig{"", true, true}, true},
    };
    for (const Case &c : cases) EXPECT_EQ(nitLookupEnabled(c.fel), c.enabled) << c.label;
}

} // namespace
} // namespace tdx
