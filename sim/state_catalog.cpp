// Catalog lookups and stock of the sim's state.
#include "sim/state.h"

#include <algorithm>

namespace tdx::sim {

namespace {

template <typename T>
const T *byId(const std::vector<T> &list, int id)
{
    for (const auto &item : list)
        if (item.id == id) return &item;
    return nullptr;
}

}  // namespace

const SimProduct *State::productById(int id) const
{
    // Ids ascend along the list (products are only ever appended).
    auto it = std::lower_bound(products.begin(), products.end(), id,
                               [](const SimProduct &p, int wanted) { return p.id < wanted; });
    return it != products.end() && it->id == id ? &*it : nullptr;
}

SimProduct *State::productById(int id) { return const_cast<SimProduct *>(std::as_const(*this).productById(id)); }

const SimProduct *State::productOfVariation(int variationId) const
{
    // Variation ids ascend along the list too: the owner is the last product whose first
    // variation id is not above the one wanted.
    auto it = std::upper_bound(products.begin(), products.end(), variationId, [](int wanted, const SimProduct &p) {
        // With first variation ids 1, 4 and 6, a wanted 5 stops at the product starting at 6, and
        // the step back below lands on the one starting at 4.
        return wanted < (p.variations.empty() ? 0 : p.variations.front().id);
    });
    if (it == products.begin()) return nullptr;
    const SimProduct &p = *std::prev(it);
    // The search only picks a candidate: an id past the last variation also lands on the last
    // product, so the id must still be found in its list.
    for (const auto &v : p.variations)
        if (v.id == variationId) return &p;
    return nullptr;
}

const SimVariation *State::variationById(int variationId) const
{
    const SimProduct *p = productOfVariation(variationId);
    if (!p) return nullptr;
    for (const auto &v : p->variations)
        if (v.id == variationId) return &v;
    return nullptr;
}

const SimCategory *State::categoryById(int id) const { return byId(categories, id); }
const SimBrand *State::brandById(int id) const { return byId(brands, id); }
const SimUnit *State::unitById(int id) const { return byId(units, id); }
const SimTax *State::taxById(int id) const { return byId(taxes, id); }

SimProduct &State::addProduct(SimProduct product)
{
    product.id = nextProductId++;
    if (product.variations.empty()) product.variations.emplace_back();
    for (auto &v : product.variations) {
        // Both counters only move forward here and the product goes to the end, which keeps the
        // ascending order the binary searches above rely on.
        v.id = nextVariationId++;
        if (v.subSku.empty()) v.subSku = product.sku;
    }
    products.push_back(std::move(product));
    return products.back();
}

std::optional<double> State::stockOf(int variationId, int locationId) const
{
    const SimProduct *p = productOfVariation(variationId);
    // None means stock does not apply: the variation is unknown or its product does not track
    // stock. A tracked variation without an entry has 0.
    if (!p || !p->enableStock) return std::nullopt;
    auto it = stock.find({variationId, locationId});
    return it == stock.end() ? 0.0 : it->second;
}

bool State::lacksStock(int variationId, int locationId, double qty) const
{
    if (business.allowOverselling) return false;
    const auto onHand = stockOf(variationId, locationId);
    // The margin absorbs rounding: 1.0 - 0.9 leaves slightly under 0.1, yet 0.1 can still be
    // taken. Where stock does not apply, nothing is lacking.
    return onHand && *onHand + 1e-9 < qty;
}

// False means an unknown variation. It does not consult lacksStock, so the figure can go below
// zero.
bool State::takeStock(int variationId, int locationId, double qty)
{
    const SimProduct *p = productOfVariation(variationId);
    if (!p) return false;
    if (p->enableStock) stock[{variationId, locationId}] -= qty;
    return true;
}

}  // namespace tdx::sim
