// Branch edits and invoice formats against erp-sim.
#include "lib/erp/business_admin.h"
#include "lib/erp/catalog.h"
#include "support/qt_print.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

// Saves branch edits and reads invoice formats through the client calls, with a simulated server
// on the other end. An edit is checked from both sides: lastPutBody shows the JSON that went out,
// and a later getLocation shows what the server kept. Refused edits go through refusal, which
// turns the thrown ApiError into a value to compare. gtest builds a new fixture, and with it a new
// SimEnv, for each test, and SetUp logs in before the test body makes its first call.
constexpr long long kCentral = sim::demo::kCentralLocationId;  // read back as a one-element list
constexpr long long kZona10 = sim::demo::kZona10LocationId;    // read back as the record

struct BusinessAdminTest : ::testing::Test {
    test::SimEnv env;

    void SetUp() override { env.login(); }

    // Walks the whole request log and overwrites the result at each PUT, so the newest one wins
    // and requests with other methods don't matter. With no PUT in the log the result stays a null
    // Json, which equals none of the expected objects.
    Json lastPutBody() const
    {
        Json body;
        for (const auto &r : env.sim.requests())
            if (r.method == "PUT") body = r.json();
        return body;
    }
    // Runs an update that has to fail and hands back its ApiError. Another exception type is not
    // caught here and fails the test by itself. An accepted update records a failure and returns
    // status 0 with an empty message, so the caller can go on to its own comparisons. ADD_FAILURE
    // is used because the ASSERT macros can't be used in a function that returns a value.
    ApiError refusal(long long id, LocationEdit edit)
    {
        try {
            blockOn(updateLocation(*env.api, id, std::move(edit)));
        } catch (const ApiError &e) {
            return e;
        }
        ADD_FAILURE() << "the update was accepted";
        return ApiError(0, {}, nullptr);
    }
};

TEST_F(BusinessAdminTest, InvoiceFormatsReadNumericAndTextIds)
{
    const InvoiceFormats f = blockOn(getInvoiceFormats(*env.api));
    const std::vector<InvoiceScheme> schemes{{1, "Facturas Sucursal Central", QStringLiteral("FC-")},
                                             {2, "Facturas Zona 10", QStringLiteral("FZ-")},
                                             {3, "Notas de envío", QStringLiteral("NE-")}};
    const std::vector<InvoiceLayout> layouts{{1, "Ticket 80 mm"}, {2, "Factura carta con logo"}};
    EXPECT_EQ(f.schemes, schemes);
    EXPECT_EQ(f.layouts, layouts) << "layout ids arrive as numeric text";
    // The query cache keeps them as JSON; they must come back equal.
    EXPECT_EQ(Json(f).get<InvoiceFormats>(), f);
    EXPECT_EQ(Json::object().get<InvoiceFormats>(), InvoiceFormats{}) << "absent lists read as empty";
}

TEST_F(BusinessAdminTest, UpdateSendsOnlyWhatIsSetAndNullClearsAnInvoiceId)
{
    struct Case {
        long long id;
        LocationEdit edit;
        Json body;
    };
    // An invoice id has three states: left out, set to a number, or set to an empty inner
    // optional. In the first case scheme 3 travels as 3 and the empty layout as null, while email
    // and website, both std::nullopt, must not appear in the body at all.
    const Case cases[] = {
        {kCentral,
         {.name = QStringLiteral("Central Zona 1"), .mobile = QStringLiteral("2245-9999"), .email = std::nullopt,
          .city = QStringLiteral("Mixco"), .website = std::nullopt, .invoice_scheme_id = std::optional<long long>(3),
          .invoice_layout_id = std::optional<long long>()},
         Json{{"name", "Central Zona 1"}, {"mobile", "2245-9999"}, {"city", "Mixco"}, {"invoice_scheme_id", 3},
              {"invoice_layout_id", nullptr}}},
        {kZona10, {.name = QStringLiteral("Zona 10")}, Json{{"name", "Zona 10"}}},
    };
    for (const Case &c : cases) {
        // lastPutBody has to be read before the next update, as it knows just the newest PUT.
        const std::optional<LocationDetail> answered = blockOn(updateLocation(*env.api, c.id, c.edit));
        EXPECT_EQ(lastPutBody(), c.body) << c.id;
        ASSERT_TRUE(answered.has_value()) << "the server answers the branch in data";
        // Each case must set a name, since it is dereferenced here without a check.
        EXPECT_EQ(answered->name, *c.edit.name);
    }

    const LocationDetail central = blockOn(getLocation(*env.api, kCentral));
    EXPECT_EQ(central.name, "Central Zona 1");
    EXPECT_EQ(central.mobile, QStringLiteral("2245-9999"));
    EXPECT_EQ(central.city, QStringLiteral("Mixco"));
    EXPECT_EQ(central.email, QStringLiteral("central@laesperanza.gt")) << "left out, so kept";
    EXPECT_EQ(central.invoice_scheme_id, 3);
    EXPECT_EQ(central.invoice_layout_id, std::nullopt) << "null cleared it";

    // This branch got a PUT with nothing but a name, so scheme 2 and layout 1 are the values it
    // had before the edit.
    const LocationDetail zona10 = blockOn(getLocation(*env.api, kZona10));
    EXPECT_EQ(zona10.name, "Zona 10");
    EXPECT_EQ(zona10.invoice_scheme_id, 2) << "ids left out are kept";
    EXPECT_EQ(zona10.invoice_layout_id, 1);
}

TEST_F(BusinessAdminTest, RefusalsAreApiErrorsWithTheServerMessage)
{
    // A 200 answer that refuses must not pass for a saved branch.
    ApiError taken = refusal(kCentral, {.name = QStringLiteral("Sucursal Zona 10")});
    EXPECT_EQ(taken.message, "Ya existe una sucursal con ese nombre.");
    // Reads the branch again to show that the refused name was not stored.
    EXPECT_EQ(blockOn(getLocation(*env.api, kCentral)).name, "Sucursal Central");

    ApiError scheme = refusal(kCentral, {.invoice_scheme_id = std::optional<long long>(99)});
    EXPECT_EQ(scheme.status, 422);
    EXPECT_EQ(scheme.message, "El esquema de facturación no es válido.");

    ApiError email = refusal(kCentral, {.email = QStringLiteral("no es correo")});
    EXPECT_EQ(email.status, 422);
    EXPECT_EQ(email.message, "El correo electrónico no es válido.");

    // Here 404 is used twice: first as the id of a branch that does not exist, then as the HTTP
    // status expected for it.
    EXPECT_EQ(refusal(404, {.name = QStringLiteral("X")}).status, 404);

    // The change of user comes last because the refusals above are about the values sent, and a
    // cashier would get 403 for the edit whatever it held.
    env.login(sim::demo::kCashierUser);
    EXPECT_EQ(refusal(kCentral, {.name = QStringLiteral("X")}).status, 403);
    try {
        blockOn(getInvoiceFormats(*env.api));
        ADD_FAILURE() << "a cashier read the invoice formats";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 403);
    }
}

} // namespace
} // namespace tdx
