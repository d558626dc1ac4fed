// The contacts calls against erp-sim: lists, search, the full record, the editor's metadata,
// create and update.
#include "lib/erp/contacts.h"
#include "support/qt_print.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

// Runs the contacts calls over HTTP against a simulated ERP and checks both ends: the contacts
// parsed from the answers and the requests the simulator logged. SetUp logs in and then empties
// that log, so paths() and lastBody() show what the test itself sent. The tests lean on seeded
// records, such as contacts 2 and 3, and each test gets a fresh fixture, so a contact created in
// one is not there for the next.
struct ContactsTest : ::testing::Test {
    test::SimEnv env;

    void SetUp() override
    {
        // The order matters: clearing first would leave the login's own POST in the log, and the
        // exact comparisons with paths() would fail on it.
        env.login();
        env.sim.clearRequests();
    }

    static QStringList names(const std::vector<Contact> &list)
    {
        // Keeps the order of the answer, so comparing the result with a QStringList checks the
        // order as well as the names.
        QStringList out;
        for (const Contact &c : list) out << c.name;
        return out;
    }
    std::vector<std::string> paths() const
    {
        // Each entry is the method, a space and the path with its query, in the order logged.
        // Follow-up reads are left out because their timing would make exact comparisons fail at
        // random.
        std::vector<std::string> out;
        for (const auto &r : env.sim.requests())
            if (!isSessionFollowUp(r.path)) out.push_back(r.method + " " + r.path);
        return out;
    }
    // The login's own follow-up reads (permissions, FEL settings) may land after it returns.
    static bool isSessionFollowUp(const std::string &path)
    {
        // Whole paths are compared, so a request to either address with a query string added would
        // still be listed.
        return path == "/connector/api/user/loggedin" || path == "/api/pos/fel/config";
    }
    // The body of the last request of that method and path (query included).
    Json lastBody(const std::string &method, const std::string &path) const
    {
        // A later match overwrites an earlier one, so the last request wins; without a match the
        // result is a null Json.
        Json body;
        for (const auto &r : env.sim.requests())
            if (r.method == method && r.path == path) body = r.json();
        return body;
    }
};

TEST_F(ContactsTest, ListsAndSearchesByType)
{
    const auto suppliers = blockOn(listContacts(*env.api, QStringLiteral("supplier")));
    EXPECT_EQ(names(suppliers), (QStringList{"Molinos Modernos, S.A.", "Lácteos del Valle"})) << "suppliers and both";
    const auto customers = blockOn(listContacts(*env.api, QStringLiteral("customer"), 100));
    EXPECT_TRUE(names(customers).contains("Consumidor Final"));
    EXPECT_FALSE(names(customers).contains("Molinos Modernos, S.A."));
    // The lines below index customers[0], so an empty list has to end the test here.
    ASSERT_FALSE(customers.empty());
    EXPECT_TRUE(customers[0].balance.has_value()) << "lists carry the balance";
    EXPECT_FALSE(customers[0].sell_due.has_value()) << "but not the dues";
    EXPECT_FALSE(customers[0].customer_group.has_value());

    // Spaces and accents travel percent-encoded; the name matches in any letter case.
    const auto found = blockOn(searchContacts(*env.api, QStringLiteral("customer"), QStringLiteral("MARÍA josé")));
    EXPECT_EQ(names(found), QStringList{"María José García López"});
    const auto none = blockOn(searchContacts(*env.api, QStringLiteral("supplier"), QStringLiteral("María")));
    EXPECT_TRUE(none.empty());
    // One request per call, in order. The first call gave no limit and asked for 50. The search
    // text goes out in the case typed: the capital Í becomes %C3%8D, the small í %C3%AD, and a
    // space becomes a plus sign.
    EXPECT_EQ(paths(), (std::vector<std::string>{
                           "GET /connector/api/contactapi?type=supplier&per_page=50",
                           "GET /connector/api/contactapi?type=customer&per_page=100",
                           "GET /connector/api/contactapi?type=customer&name=MAR%C3%8DA+jos%C3%A9&per_page=25",
                           "GET /connector/api/contactapi?type=supplier&name=Mar%C3%ADa&per_page=25"}));

    // The code is matched by containment: an incomplete NIT finds the longer codes too.
    const Json byCode = blockOn(env.api->get(QStringLiteral("connector/api/contactapi?type=customer&contact_id=1234567")));
    QStringList codes;
    for (const Json &c : byCode["data"]) codes << QString::fromStdString(c["contact_id"].get<std::string>());
    // "1234567" is contained in both codes, so a caller that needs one exact code must still
    // compare the results itself.
    EXPECT_EQ(codes, (QStringList{"1234567", "12345678"}));
}

TEST_F(ContactsTest, TheFullRecordComesWrappedInAList)
{
    const auto maria = blockOn(getContact(*env.api, 2));
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->id, 2);
    EXPECT_EQ(maria->name, QStringLiteral("María José García López"));
    EXPECT_EQ(maria->contact_id, QStringLiteral("1234567"));
    EXPECT_EQ(maria->customer_group, QStringLiteral("Clientes frecuentes"));
    EXPECT_EQ(maria->customer_group_id, 2);
    // An empty optional never equals 0.0, so this also proves that the field arrived: a zero
    // balance differs from an unknown one.
    EXPECT_EQ(maria->opening_balance, 0.0);
    EXPECT_EQ(maria->sell_due, 0.0);
    EXPECT_FALSE(maria->last_name->isEmpty());

    const auto carlos = blockOn(getContact(*env.api, 3));
    ASSERT_TRUE(carlos);
    EXPECT_EQ(carlos->pay_term_number, 30.0) << "numeric text";
    EXPECT_EQ(carlos->credit_limit, 5000.0);
    EXPECT_EQ(carlos->customer_group, std::nullopt);

    // A missing id is reported by an empty optional and not by an exception, so callers must test
    // the result before reading it.
    EXPECT_EQ(blockOn(getContact(*env.api, 999)), std::nullopt) << "an empty list is no contact";
}

TEST_F(ContactsTest, CreateFindUpdateAndTheDuplicateCodeCheck)
{
    NewContact c;
    c.type = QStringLiteral("customer");
    c.first_name = QStringLiteral("Rosa");
    c.last_name = QStringLiteral("Ixcot");
    c.mobile = QStringLiteral("+50255554444");
    c.tax_number = QStringLiteral("9988776-K");
    c.contact_id = QStringLiteral("9988776");
    c.opening_balance = 25;
    // The index counts from zero while the ERP's field names count from one: custom_field[2] is
    // sent as custom_field3.
    c.custom_field[2] = QStringLiteral("Zona 7");
    const auto created = blockOn(createContact(*env.api, c));
    ASSERT_TRUE(created);
    EXPECT_GT(created->id, 7);
    EXPECT_EQ(created->name, QStringLiteral("Rosa Ixcot"));
    EXPECT_EQ(created->custom_field[2], QStringLiteral("Zona 7"));
    const Json sent = lastBody("POST", "/connector/api/contactapi");
    EXPECT_EQ(sent["custom_field3"], "Zona 7");
    EXPECT_EQ(sent["opening_balance"], 25.0);
    EXPECT_FALSE(sent.contains("email")) << "unset members are not sent";

    EXPECT_EQ(names(blockOn(searchContacts(*env.api, QStringLiteral("customer"), QStringLiteral("ixcot")))),
              QStringList{"Rosa Ixcot"});
    // Reads the record again, to show that the opening balance was stored and not merely echoed by
    // the create call.
    const auto full = blockOn(getContact(*env.api, created->id));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->opening_balance, 25.0);

    // The ERP's own duplicate check answers HTTP 200 with success false: a failure all the same.
    c.first_name = QStringLiteral("Rosa María");
    try {
        blockOn(createContact(*env.api, c));
        // Without this line a create that wrongly succeeded would pass unnoticed, since the checks
        // sit in the catch block.
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        // The HTTP status was 200; the error carries 400 so that callers can handle it like any
        // other refusal.
        EXPECT_EQ(e.status, 400);
        EXPECT_EQ(e.message, QStringLiteral("El ID de contacto ya existe, por favor elige otro."));
    }
    NewContact noPhone = c;
    noPhone.mobile.clear();
    // A new code, so that the duplicate check cannot be what refuses this contact; only the
    // missing mobile is left.
    noPhone.contact_id = QStringLiteral("1112223");
    try {
        blockOn(createContact(*env.api, noPhone));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 422);
        EXPECT_EQ(e.message, QStringLiteral("El campo móvil es obligatorio."));
    }

    // An update sends only what it was given, and never an opening balance.
    NewContact change;
    change.email = QStringLiteral("rosa@correo.gt");
    change.opening_balance = 99;
    env.sim.clearRequests();
    const auto updated = blockOn(updateContact(*env.api, created->id, change));
    ASSERT_TRUE(updated);
    // A single PUT and no GET after it: the contact returned comes from the answer to the update.
    EXPECT_EQ(paths(), std::vector<std::string>{"PUT /connector/api/contactapi/" + std::to_string(created->id)});
    // The whole body is compared, so any extra key fails the test, including the opening balance
    // of 99 set above.
    EXPECT_EQ(lastBody("PUT", "/connector/api/contactapi/" + std::to_string(created->id)), (Json{{"email", "rosa@correo.gt"}}));
    EXPECT_EQ(updated->email, QStringLiteral("rosa@correo.gt"));
    EXPECT_EQ(updated->name, QStringLiteral("Rosa Ixcot"));
    EXPECT_EQ(blockOn(getContact(*env.api, created->id))->opening_balance, 25.0);
}

TEST_F(ContactsTest, EditorMetadata)
{
    const ContactFields f = blockOn(getContactFields(*env.api));
    // Fields without a label are listed too, disabled, so index n always holds custom_field n+1.
    ASSERT_EQ(f.custom_fields.size(), 10u);
    EXPECT_EQ(f.custom_fields[0].key, QStringLiteral("custom_field1"));
    EXPECT_EQ(f.custom_fields[0].label, QStringLiteral("Zona de entrega"));
    EXPECT_TRUE(f.custom_fields[0].enabled);
    EXPECT_EQ(f.custom_fields[5].label, std::nullopt);
    EXPECT_FALSE(f.custom_fields[5].enabled);
    ASSERT_EQ(f.customer_groups.size(), 2u);
    EXPECT_EQ(f.customer_groups[0].name, QStringLiteral("Mayoristas"));
    ASSERT_EQ(f.pay_term_types.size(), 2u);
    EXPECT_EQ(f.pay_term_types[1].value, QStringLiteral("months"));
    EXPECT_FALSE(f.reward_enabled);
}

} // namespace
} // namespace tdx
