// A module's own state, kept by type in the program's services: found by its type, replaced by
// a second setup, and gone before whatever it was made from (reverse order of creation).
#include "lib/module_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tdx {
namespace {

struct StateGoneLog {
    std::vector<std::string> gone;
};

struct CouponsState {
    StateGoneLog *log;
    std::string name;
    ~CouponsState() { log->gone.push_back("coupons:" + name); }
};

struct DeliveryState {
    StateGoneLog *log;
    ~DeliveryState() { log->gone.push_back("delivery"); }
};

TEST(ModuleState, FindsByTypeReplacesAndGoesInReverseOrder)
{
    StateGoneLog log;
    {
        ModuleState state;
        EXPECT_EQ(state.find<CouponsState>(), nullptr);
        EXPECT_THROW(state.get<CouponsState>(), std::logic_error) << "a module never set up is a programming error";

        state.emplace<CouponsState>(&log, "a");
        state.emplace<DeliveryState>(&log);
        CouponsState &second = state.emplace<CouponsState>(&log, "b");  // a setup run again
        EXPECT_EQ(log.gone, std::vector<std::string>{"coupons:a"});
        EXPECT_EQ(&state.get<CouponsState>(), &second);
        EXPECT_EQ(state.get<CouponsState>().name, "b");
        ASSERT_NE(state.find<DeliveryState>(), nullptr);
    }
    EXPECT_EQ(log.gone, (std::vector<std::string>{"coupons:a", "coupons:b", "delivery"}));
}

} // namespace
} // namespace tdx
