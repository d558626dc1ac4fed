/*
 * Answers the business-details request with one JSON record about the simulated shop. The handler
 * joins values read from the state's business record, such as the name, time zone and tax number,
 * with fixed texts, and it changes nothing. The route exists only once registerBusinessRoutes has
 * been called on the router.
 */
#include "sim/routes.h"

namespace tdx::sim {

void registerBusinessRoutes(Router &router)
{
    // Numbers go out as numeric text and the point-of-sale settings as "1"/"0" texts, the way
    // the ERP stores them; readers must cope with both.
    router.get("/connector/api/business-details", Access::Session, [](Call &call) {
        // Bound by reference while the request runs, so a change made to the state between two
        // requests shows in the next answer.
        const auto &b = call.state.business;
        // The currency symbol goes out twice, inside `currency` and beside it, both from the same
        // field so they cannot disagree.
        call.ok({{"data", {
            {"id", b.id},
            {"name", b.name},
            {"currency_id", "74"},
            {"start_date", "2023-01-16"},
            {"default_profit_percent", "25.00"},
            {"owner_id", 1},
            {"time_zone", b.timeZone},
            {"fy_start_month", "1"},
            {"accounting_method", "fifo"},
            {"default_sales_discount", "0.00"},
            {"sell_price_tax", "includes"},
            {"tax_label_1", "NIT"},
            {"tax_number_1", b.taxNumber},
            {"currency", {{"id", 74}, {"country", "Guatemala"}, {"currency", "Quetzal"},
                          {"code", b.currencyCode}, {"symbol", b.currencySymbol},
                          {"thousand_separator", ","}, {"decimal_separator", "."}}},
            {"currency_symbol", b.currencySymbol},
            {"currency_symbol_placement", "before"},
            {"pos_settings", {
                {"allow_overselling", b.allowOverselling ? "1" : "0"},
                {"disable_pay_checkout", "0"},
                {"disable_draft", "0"},
                {"disable_express_checkout", "0"},
                {"enable_transaction_date", "1"},
                {"cash_denominations", "1,5,10,20,50,100,200"},
            }},
        }}});
    });
}

}  // namespace tdx::sim
