// The soak driver's journal: one JSON object per line, appended and fsync'd, in the driver's
// data directory. Before each call the driver writes an intent (with the sale's idempotency
// key, or the payment's key, transaction and amount); after the call returns it writes what the
// program reported. A SIGKILL between the two leaves an intent without a report: that sale or
// payment is "in doubt" and the check allows it on the server at most once.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tdx::soak {

using Json = nlohmann::ordered_json;

// What the program reported for one sale or payment.
enum class Outcome {
    None,         // intent only: killed before the report was written (in doubt)
    Recorded,     // sale: confirmed with a transaction id; payment: answered by the server
    Unconfirmed,  // sale: 2xx without a recognisable id
    Queued,       // put in the outbox (server known down, or no answer)
    Refused,      // refusal in a 2xx body (ApiError 400), nothing queued
    Error,        // any other failure reported to the caller (5xx), nothing queued
};

inline const char *outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::None: return "none";
    case Outcome::Recorded: return "recorded";
    case Outcome::Unconfirmed: return "unconfirmed";
    case Outcome::Queued: return "queued";
    case Outcome::Refused: return "refused";
    case Outcome::Error: return "error";
    }
    return "none";
}

inline Outcome outcomeFromName(const std::string &s)
{
    for (Outcome o : {Outcome::Recorded, Outcome::Unconfirmed, Outcome::Queued, Outcome::Refused, Outcome::Error})
        if (s == outcomeName(o)) return o;
    return Outcome::None;
}

struct SaleEntry {
    int op = 0;
    std::string key;
    std::vector<int> products;
    Outcome outcome = Outcome::None;
    std::int64_t id = 0;  // transaction id (recorded) or outbox row (queued)
    std::string message;  // refused / error
};

struct PaymentEntry {
    int op = 0;
    std::string key;  // the payment's idempotency key
    std::int64_t transaction = 0;
    int amountCents = 0;
    Outcome outcome = Outcome::None;
    std::string message;
};

struct JournalState {
    std::map<int, SaleEntry> sales;        // by op index
    std::map<int, PaymentEntry> payments;  // by op index
    std::vector<int> skipped;              // payments with no recorded sale to pay yet
    int nextOp = 0;                        // first op without an intent
};

// Reads a journal; a torn last line (a SIGKILL in mid-write) is ignored.
inline JournalState readJournal(const std::string &path)
{
    JournalState st;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        const std::string t = j.value("t", "");
        const int op = j.value("op", -1);
        if (op < 0) continue;
        if (t == "sale") {
            SaleEntry &e = st.sales[op];
            e.op = op;
            e.key = j.value("key", "");
            e.products = j.value("products", std::vector<int>{});
        } else if (t == "sale_report") {
            SaleEntry &e = st.sales[op];
            e.outcome = outcomeFromName(j.value("outcome", ""));
            e.id = j.value("id", std::int64_t(0));
            e.message = j.value("message", "");
        } else if (t == "payment") {
            PaymentEntry &e = st.payments[op];
            e.op = op;
            e.key = j.value("key", "");
            e.transaction = j.value("transaction", std::int64_t(0));
            e.amountCents = j.value("amount_cents", 0);
        } else if (t == "payment_report") {
            PaymentEntry &e = st.payments[op];
            e.outcome = outcomeFromName(j.value("outcome", ""));
            e.message = j.value("message", "");
        } else if (t == "payment_skipped") {
            st.skipped.push_back(op);
        } else {
            continue;
        }
        st.nextOp = std::max(st.nextOp, op + 1);
    }
    return st;
}

}  // namespace tdx::soak
