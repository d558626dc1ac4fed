// A fresh erp-sim per test, spoken to over real HTTP with httplib's client.
#pragma once

#include "sim/erp_sim.h"
#include "sim/seed.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

namespace tdx::sim::testing {

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim.start(); }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", sim.port());
        c.set_connection_timeout(2);
        c.set_read_timeout(5);
        return c;
    }

    // An empty tenant leaves the X-Tenant header out altogether instead of sending it blank.
    static httplib::Headers session(const std::string &token, const std::string &tenant = demo::kTenant)
    {
        httplib::Headers h{{"Accept", "application/json"}, {"Authorization", "Bearer " + token}};
        if (!tenant.empty()) h.emplace("X-Tenant", tenant);
        return h;
    }

    httplib::Result postJson(const std::string &path, const Json &body, const httplib::Headers &headers = {})
    {
        return client().Post(path.c_str(), headers, dumpJson(body), "application/json");
    }

    httplib::Result login(const std::string &username, const std::string &password = demo::kPassword)
    {
        return postJson("/api/pos/auth/login", {{"username", username}, {"password", password}});
    }

    std::string loginToken(const std::string &username)
    {
        auto res = login(username);
        EXPECT_TRUE(res && res->status == 200) << "login of " << username << " failed";
        return res && res->status == 200 ? Json::parse(res->body).at("token").get<std::string>() : std::string();
    }

    // No answer and a body that is not JSON both become null, so body() itself never throws on
    // them.
    static Json body(const httplib::Result &res)
    {
        if (!res) return nullptr;
        auto j = Json::parse(res->body, nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }

    ErpSim sim;
};

}  // namespace tdx::sim::testing
