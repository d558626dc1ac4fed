// How sales and purchases travel: numbers read from a body, money written as the ERP writes it,
// the contact and the payments embedded in a transaction.
#pragma once

#include "sim/json.h"
#include "sim/state.h"

#include <optional>
#include <string>
#include <vector>

namespace tdx::sim {

// Numbers arrive as JSON numbers or as numeric text; anything else reads as none.
std::optional<double> numberOf(const Json &j);
// A whole number within ±2e9, from a number or numeric text.
std::optional<int> intOf(const Json &j);
// Money as the ERP sends it: numeric text with two decimals.
std::string money(double v);
// The local time, "YYYY-MM-DD HH:MM:SS".
std::string nowText();

Json paymentLineJson(const SimPayment &p);
// The contact as transaction lists embed it; null for an unknown contact.
Json contactJson(const State &state, int contactId);

// What GET connector/api/transaction/{id}/payment answers in `data`, for a sale or a purchase.
template <class Transaction>
Json paymentInfoJson(const Transaction &tx)
{
    Json lines = Json::array();
    for (const auto &p : tx.payments) lines.push_back(paymentLineJson(p));
    return {{"id", tx.id},
            {"final_total", money(tx.finalTotal())},
            {"payment_status", tx.paymentStatus()},
            {"total_paid", money(tx.totalPaid())},
            {"payment_lines", lines}};
}

}  // namespace tdx::sim
