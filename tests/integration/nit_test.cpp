// NIT lookup and customer search by NIT against erp-sim: exact matches, incomplete NITs, the
// tax authority's prefix answers and "INVALID", and the lookup switched off.
#include "lib/pos/nit.h"
#include "support/qt_print.h"
#include "support/sim_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace tdx {
namespace {

// Runs the NIT search against a simulated ERP server and checks both the returned outcome and the
// requests that reached the server. Each test starts from a logged-in session with an emptied
// request log, so a test can compare the whole log exactly. searchNit separates its result into an
// exact customer, partial matches and the tax authority's answer, while findContactByNit gives one
// customer or nothing. The last argument of searchNit decides whether SAT may be asked.
struct NitTest : ::testing::Test {
    test::SimEnv env;

    void SetUp() override
    {
        env.login();
        // The login's own follow-up reads (permissions, FEL settings) land after it returns.
        WAIT_TRUE(env.session->fel().has_value());
        // Clearing has to come after the wait: a settings read that arrived later would show up in
        // the log and break the tests that compare the full request list.
        env.sim.clearRequests();
    }

    // Requests made since the last clear, as "METHOD path?query".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto &r : env.sim.requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
    // The search position 0 makes rfind a prefix test, so a request counts only when its path
    // starts with the lookup route, whatever NIT follows.
    bool askedSat() const
    {
        for (const auto &r : env.sim.requests())
            if (r.path.rfind("/api/pos/fel/nit/", 0) == 0) return true;
        return false;
    }
    // Keeps the order of the list, so comparing against a QStringList checks the order of the
    // partials as well as their names.
    static QStringList names(const std::vector<Contact> &list)
    {
        QStringList out;
        for (const Contact &c : list) out << c.name;
        return out;
    }
};

TEST_F(NitTest, SevenDigitsWithCheckLetterFindTheCustomerByItsDigitsWithoutAskingSat)
{
    const NitOutcome o = blockOn(searchNit(*env.api, QStringLiteral("7845126-K"), true));
    ASSERT_TRUE(o.existing);
    EXPECT_EQ(o.existing->name, "Carlos Ramírez");
    EXPECT_EQ(o.existing->contact_id, QString("7845126"));
    EXPECT_TRUE(o.partials.empty());
    EXPECT_FALSE(o.sat);
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /connector/api/contactapi?type=customer&contact_id=7845126"}))
        << "the check letter and the hyphen stay out of the code search, and SAT is not asked";

    // Lower case and no hyphen must lead to the same customer as "7845126-K": both forms reduce to
    // the digits 7845126.
    const auto found = blockOn(findContactByNit(*env.api, QStringLiteral("7845126k")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, o.existing->id);
}

TEST_F(NitTest, AnIncompleteNitListsPartialsAndSatsPrefixAnswerIsNotExact)
{
    // 12345 is the beginning of 1234567, the code SAT answers with. The answer is therefore found,
    // yet satExact stays false because the two codes differ.
    const NitOutcome o = blockOn(searchNit(*env.api, QStringLiteral("12345"), true));
    EXPECT_FALSE(o.existing);
    EXPECT_EQ(names(o.partials), (QStringList{"María José García López", "Distribuidora El Quetzal, S.A."}));
    ASSERT_TRUE(o.sat);
    EXPECT_TRUE(o.sat->found);
    EXPECT_EQ(o.sat->taxName, QString("GARCÍA LÓPEZ, MARÍA JOSÉ"));
    EXPECT_EQ(o.sat->taxCode, QString("1234567")) << "SAT resolved a longer NIT than the one typed";
    EXPECT_FALSE(o.satExact);
    EXPECT_TRUE(askedSat());

    EXPECT_FALSE(blockOn(findContactByNit(*env.api, QStringLiteral("12345")))) << "containment is no match";
}

TEST_F(NitTest, SatAnswersForTaxpayersWhoAreNotCustomersAndInvalidForUnknownOnes)
{
    const NitOutcome known = blockOn(searchNit(*env.api, QStringLiteral("9876543"), true));
    EXPECT_FALSE(known.existing);
    EXPECT_TRUE(known.partials.empty());
    ASSERT_TRUE(known.sat);
    EXPECT_TRUE(known.satExact);
    EXPECT_EQ(known.sat->taxName, QString("HERNÁNDEZ PÉREZ, JUAN CARLOS"));
    // The names after the comma in taxName are expected in firstName, while the two surnames are
    // spread over middleName and lastName.
    EXPECT_EQ(known.sat->firstName, QString("JUAN CARLOS"));
    EXPECT_EQ(known.sat->middleName, QString("HERNÁNDEZ"));
    EXPECT_EQ(known.sat->lastName, QString("PÉREZ"));
    EXPECT_EQ(known.sat->email, QString("jc.hernandez@correo.gt"));
    EXPECT_FALSE(known.sat->businessName) << "the empty text the service sends is no value";

    // A check letter typed where SAT has one still resolves exactly.
    EXPECT_TRUE(blockOn(searchNit(*env.api, QStringLiteral("2719384K"), true)).satExact);

    // The service answers a NIT it cannot resolve with the bare word INVALID: an answer (not
    // found), asked once, and no sign of the server being down.
    env.sim.clearRequests();
    // A spy records only signals emitted after it is built, so it has to exist before the search
    // starts.
    QSignalSpy serverDown(env.events.get(), &AppEvents::serverDown);
    const NitOutcome unknown = blockOn(searchNit(*env.api, QStringLiteral("5550009"), true));
    EXPECT_FALSE(unknown.existing);
    ASSERT_TRUE(unknown.sat);
    EXPECT_FALSE(unknown.sat->found) << "the text INVALID";
    EXPECT_FALSE(unknown.satExact);
    EXPECT_EQ(requests().back(), "GET /api/pos/fel/nit/5550009");
    const std::vector<std::string> asked = requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "GET /api/pos/fel/nit/5550009"), 1) << "not retried";
    EXPECT_EQ(serverDown.count(), 0);
}

// Without digits there is no code to search contacts by, so the SAT request is the only one
// expected, with the typed text unchanged at the end of its path.
TEST_F(NitTest, ANitOfOnlyTheCheckLetterOrAHyphenMatchesNoContactButAsksSatWithThatText)
{
    for (const char *nit : {"K", "-"}) {
        env.sim.clearRequests();
        const NitOutcome o = blockOn(searchNit(*env.api, QString::fromLatin1(nit), true));
        EXPECT_FALSE(o.existing) << nit;
        EXPECT_TRUE(o.partials.empty()) << nit;
        // Stops the test here when there is no answer, since the next check dereferences it.
        ASSERT_TRUE(o.sat) << nit;
        EXPECT_FALSE(o.sat->found) << nit;
        EXPECT_EQ(requests(), (std::vector<std::string>{std::string("GET /api/pos/fel/nit/") + nit}))
            << "no contact search without digits: an empty code would list every customer";
        EXPECT_TRUE(blockOn(contactsByNit(*env.api, QString::fromLatin1(nit))).empty());
        EXPECT_FALSE(blockOn(findContactByNit(*env.api, QString::fromLatin1(nit))));
    }
}

TEST_F(NitTest, FindByNitFallsBackToTheTaxNumber)
{
    NewContact c;
    c.type = QStringLiteral("customer");
    c.first_name = QStringLiteral("Rosa");
    c.mobile = QStringLiteral("+50255550001");
    c.contact_id = QStringLiteral("5550001-01");  // a code of its own that merely contains the NIT
    // Without its hyphen this is 5550001, the NIT searched below. The contact code 5550001-01 is
    // not equal to it, so only the tax number can produce the match.
    c.tax_number = QStringLiteral("555000-1");
    ASSERT_TRUE(blockOn(createContact(*env.api, c)));

    const auto found = blockOn(findContactByNit(*env.api, QStringLiteral("5550001")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Rosa");
    // The same customer comes back as a partial here: findContactByNit accepts an equal tax
    // number, searchNit does not count it as exact.
    const NitOutcome o = blockOn(searchNit(*env.api, QStringLiteral("5550001"), false));
    EXPECT_FALSE(o.existing) << "the dialog's exact match is by code only";
    EXPECT_EQ(names(o.partials), QStringList{"Rosa"});
}

TEST_F(NitTest, WithLookupSwitchedOffSatIsNeverAsked)
{
    // The setting changes on the server, so a second login is needed for the session to read it
    // again.
    env.sim.withState([](sim::State &s) { s.business.nitLookupEnabled = false; });
    env.login();
    // Waits for the new value and not just for any value, because the settings read during SetUp
    // may still be in place when login returns.
    WAIT_TRUE(env.session->fel() && !env.session->fel()->nit_lookup_enabled);
    ASSERT_FALSE(nitLookupEnabled(env.session->fel()));
    env.sim.clearRequests();

    const NitOutcome o = blockOn(searchNit(*env.api, QStringLiteral("12345"), nitLookupEnabled(env.session->fel())));
    // The same two customers' worth of partials as with the lookup on: switching SAT off leaves
    // the contact search as it was.
    EXPECT_EQ(o.partials.size(), 2u);
    EXPECT_FALSE(o.sat);
    EXPECT_FALSE(o.satExact);
    EXPECT_FALSE(askedSat());
}

TEST_F(NitTest, AFailedLookupReachesTheCaller)
{
    // The fault covers the lookup route only, so the contact search still succeeds and the error
    // can come only from the SAT request.
    env.sim.addFault(sim::Fault::reply("/api/pos/fel/nit/", 500, R"({"message":"FEL no disponible"})"));
    try {
        blockOn(searchNit(*env.api, QStringLiteral("9876543"), true));
        // Reached only if searchNit returns normally. An exception of another type passes the
        // handler below and is reported by GoogleTest as a failure too.
        FAIL() << "a failed lookup must not look like an unknown NIT";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_EQ(e.message, "FEL no disponible");
    }
}

} // namespace
} // namespace tdx
