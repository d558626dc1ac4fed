// Seed data: the state the sim starts from and returns to on reset.
#pragma once

#include "sim/state.h"

#include <string>
#include <vector>

namespace tdx::sim {

// Known seeds: "demo" (a Guatemalan shop with two branches and a few hundred products),
// "shop" (the demo shop with a week of sales behind it), "bench" (the demo shop with 50 000
// products).
std::vector<std::string> seedNames();

// Throws std::invalid_argument for an unknown name.
State buildSeed(const std::string &name);

// "YYYY-MM-DD <time>" for today minus `days`, local time: seeded records dated from the day the
// sim starts, so terms and ages fall around the day of the demo.
std::string daysAgoAt(int days, const char *time);

// The demo shop's fixed facts, for fixtures and for the sim's start-up banner. These are
// public demo values, not secrets.
namespace demo {
inline constexpr const char *kTenant = "la-esperanza";
inline constexpr int kBusinessId = 1;
inline constexpr const char *kBusinessName = "Abarrotería La Esperanza";
inline constexpr int kCentralLocationId = 1;  // "Sucursal Central"
inline constexpr int kZona10LocationId = 2;   // "Sucursal Zona 10"
inline constexpr const char *kPassword = "tiendix123";
inline constexpr const char *kAdminUser = "admin";    // role "Administrador", both branches
inline constexpr int kAdminId = 1;
inline constexpr const char *kCashierUser = "cajero";  // role "Cajero", Sucursal Central only
inline constexpr int kCashierId = 3;
}  // namespace demo

}  // namespace tdx::sim
