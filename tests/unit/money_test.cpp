// Money in minor units: exact sums, half-cent rounding, text amounts and change.
#include "lib/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tdx {
namespace {

// Each row calls the function while the table is built, so a row is only a label, the result and
// the expected figure.
TEST(Money, ComputesInWholeCents)
{
    struct Case {
        const char *label;
        double actual;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Turns the yes or no of gteMoney into 1 or 0, so that it fits the same column of doubles.
    const auto truth = [](bool b) { return b ? 1.0 : 0.0; };
    // 1.005 times 100 falls just under 100.5 in binary, and a small bias lifts it to 101; 1.00499
    // stays at 100, so the bias must remain tiny. Text is read up to the first character that
    // can't belong to a number: "7.5 kg" gives 750, "1,250.00" stops at the comma and gives 100,
    // and "abc" gives 0. For mulCost, 0.1255 * 3 = 0.3765 becomes 0.38, while rounding the cost
    // first would give 0.39. Its third argument is the percentage kept: 3.33 * 3 * 0.667 = 6.663,
    // so 6.66.
    const std::vector<Case> cases = {
        // toCents: the bias rounds decimal halves that doubles store just below the half.
        {"toCents 1.005", toCents(1.005), 101},
        {"toCents text 1.005", toCents("1.005"), 101},
        {"toCents -1.005", toCents(-1.005), -101},
        {"toCents 2.675 (stored as 2.67499…)", toCents(2.675), 268},
        {"toCents 1.00499 is really below the half", toCents(1.00499), 100},
        {"toCents 0.285", toCents(0.285), 29},
        {"toCents 47.99", toCents(47.99), 4799},
        {"toCents empty text", toCents(""), 0},
        {"toCents abc", toCents("abc"), 0},
        {"toCents text 7.5 kg", toCents("7.5 kg"), 750},
        {"toCents text 12.5 Q", toCents("12.5 Q"), 1250},
        {"toCents padded text", toCents("  3.10"), 310},
        {"toCents thousands comma stops", toCents("1,250.00"), 100},
        {"toCents leading point", toCents(".5"), 50},
        {"toCents exponent", toCents("1e3"), 100000},
        {"toCents negative text", toCents("-2.50"), -250},
        {"toCents Infinity text", toCents("Infinity"), 0},
        {"toCents infinity", toCents(inf), 0},
        {"toCents NaN", toCents(std::nan("")), 0},
        {"toCents JSON text", toCents(Json("19.99")), 1999},
        {"toCents JSON number", toCents(Json(19.99)), 1999},
        {"toCents JSON null", toCents(Json()), 0},
        {"toCents QString", toCents(QStringLiteral("0.10")), 10},
        {"toCents no decimals", toCents(12.5, 0), 13},
        {"toCents three decimals", toCents(1.0005, 3), 1001},

        // fromCents: halves go towards +∞, without bias.
        {"fromCents 4799", fromCents(4799), 47.99},
        {"fromCents 62.5", fromCents(62.5), 0.63},
        {"fromCents -62.5", fromCents(-62.5), -0.62},
        {"fromCents three decimals", fromCents(1001, 3), 1.001},

        {"sumMoney 0.1 + 0.2", sumMoney({0.1, 0.2}), 0.3},
        {"sumMoney mixed text", sumMoney({"10.10", 0.2, Json("0.70")}), 11},
        {"sumMoney of a list", sumMoney(std::vector<double>{19.99, 19.99, 19.99}), 59.97},
        {"sumMoney empty", sumMoney(std::vector<double>{}), 0},

        {"mulMoney 1.25 × 0.5", mulMoney(1.25, 0.5), 0.63},
        {"mulMoney 19.99 × 3", mulMoney(19.99, 3), 59.97},
        {"mulMoney text price", mulMoney("4.50", 2), 9},
        {"mulMoney 0.333 kg", mulMoney(12, 0.333), 4},

        // A cost keeps four decimals and only the product is rounded.
        {"mulCost 0.125 × 1000", mulCost(0.125, 1000), 125},
        {"mulCost 0.125 × 1", mulCost(0.125, 1), 0.13},
        {"mulCost 0.1255 × 3", mulCost(0.1255, 3), 0.38},
        {"mulCost 2.675 × 1", mulCost(2.675, 1), 2.68},
        {"mulCost 100 × 3 kept 90%", mulCost(100, 3, 90), 270},
        {"mulCost 3.33 × 3 kept 66.7%", mulCost(3.33, 3, 66.7), 6.66},
        {"mulCost text cost", mulCost("0.0125", 100), 1.25},
        {"roundCost 0.125", roundCost(0.125), 0.125},
        {"roundCost drift", roundCost(0.1 + 0.2), 0.3},
        {"roundCost five decimals", roundCost(0.12345), 0.1235},

        {"subMoney 10 - 12.5", subMoney(10, 12.5), -2.5},
        {"subMoney 0.3 - 0.1", subMoney(0.3, 0.1), 0.2},
        {"addMoney 0.1 + 0.2", addMoney(0.1, 0.2), 0.3},
        {"addMoney text", addMoney("5.05", "0.05"), 5.1},
        {"roundMoney drift", roundMoney(0.1 + 0.2), 0.3},
        {"roundMoney 1.005", roundMoney(1.005), 1.01},

        {"changeDue 50 over 47.99", changeDue(50, 47.99), 2.01},
        {"changeDue 40 under 47.99", changeDue(40, 47.99), 0},
        {"changeDue exact", changeDue(47.99, "47.99"), 0},
        {"changeDue text", changeDue("100", 0.01), 99.99},

        {"gteMoney 47.99 ≥ text 47.990", truth(gteMoney(47.99, "47.990")), 1},
        {"gteMoney 47.98 ≥ 47.99", truth(gteMoney(47.98, 47.99)), 0},
        {"gteMoney 0.1+0.2 ≥ 0.3", truth(gteMoney(0.1 + 0.2, 0.3)), 1},
        {"gteMoney 0.3 ≥ 0.1+0.2", truth(gteMoney(0.3, 0.1 + 0.2)), 1},
    };
    // Compared exactly and not within a tolerance: a result has to be the very double that the
    // decimal literal gives, so 0.1 + 0.2 must come out as 0.3 and not as 0.30000000000000004.
    for (const Case &c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}

// A typed amount: commas group thousands, the point marks decimals, and a comma that could be a
// decimal comma is refused instead of being read as one.
TEST(Money, ReadsTypedAmounts)
{
    // An empty field and a refused one both have no value, so the flag is what tells them apart: a
    // blank amount is no error.
    struct Case {
        const char *text;
        std::optional<double> value;  // nullopt: refused (or empty, see below)
        bool refused;
    };
    // A comma is accepted only where it groups thousands: one to three digits before the first,
    // not a lone zero, and exactly three after each. So "1,500" is 1500, while "1,50", "0,500" and
    // "1500,00" are refused. This is stricter than toCents, which reads "1e3" as 1000 and stops
    // quietly at a comma; here the whole text has to fit. A leading "Q" and surrounding spaces are
    // allowed, four decimals are the most by default, and a figure of fifteen nines is refused as
    // well.
    const std::vector<Case> cases = {
        {"1,500", 1500, false},
        {"12,345.50", 12345.5, false},
        {"1,234,567.8", 1234567.8, false},
        {"1500", 1500, false},
        {"1500.5", 1500.5, false},
        {"  0.125 ", 0.125, false},
        {"0.1255", 0.1255, false},
        {".5", 0.5, false},
        {"5.", 5, false},
        {"Q 1,500.00", 1500, false},
        {"-1,500", -1500, false},
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
        // A decimal comma or a badly grouped figure is ambiguous: never read as 1.5 or 150.
        {"1,5", std::nullopt, true},
        {"1,50", std::nullopt, true},
        {"1,50,0", std::nullopt, true},
        {"1,5000", std::nullopt, true},
        {"0,500", std::nullopt, true},
        {",500", std::nullopt, true},
        {"1500,00", std::nullopt, true},
        {"1,500.5,0", std::nullopt, true},
        {"1.500.50", std::nullopt, true},
        {"12a", std::nullopt, true},
        {"abc", std::nullopt, true},
        {".", std::nullopt, true},
        {"1e3", std::nullopt, true},
        {"0.12345", std::nullopt, true},  // more than four decimals
        {"999999999999999", std::nullopt, true},
    };
    for (const Case &c : cases) {
        const TypedAmount r = readTypedAmount(QString::fromUtf8(c.text));
        // Comparing the optionals checks the presence of a value and the value itself in one step.
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.refused(), c.refused) << c.text;
    }
    // The reason is Spanish text that tells how to type the amount, so its exact wording is
    // pinned.
    EXPECT_EQ(readTypedAmount(QStringLiteral("1,5")).reason, QStringLiteral("Usa coma para miles y punto para decimales: 1,500.50."));
    // The second argument lowers the limit on decimals: 2.505 has three, which the default of four
    // would let through, and the message names the limit that applied.
    EXPECT_EQ(readTypedAmount(QStringLiteral("2.505"), 2).reason, QStringLiteral("Máximo 2 decimales."));
}

} // namespace
} // namespace tdx
