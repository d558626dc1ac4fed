/*
 * Fills the e-commerce part of a simulator state with demo data: the store settings, the product
 * entries, then 32 orders built oldest first. Nothing is random: values come from the loop index,
 * the two tables and the counters kept in the state. Products must already be loaded, because
 * entries and order lines are both read from them.
 */
#include "sim/ecommerce/seed_ecommerce.h"

#include "sim/seed.h"

#include <cstdio>

namespace tdx::sim {
namespace {

struct StoreBuyer {
    const char *name, *email, *phone;
};

// One buyer in six leaves no name: the console shows "Consumidor Final" for them.
const StoreBuyer kStoreBuyers[] = {
    {"María José García", "mariajose.garcia@correo.gt", "+50255512345"},
    {"Carlos Ramírez", "carlos.ramirez@correo.gt", "+50255523456"},
    {"Ana Lucía Pérez", "analucia@correo.gt", "+50255534567"},
    {"", "", ""},
    {"Jorge Castillo", "jorge.castillo@correo.gt", "+50255545678"},
    {"Sofía Méndez", "sofia.mendez@correo.gt", "+50255556789"},
};

// The exact strings matter: seedEcommerce compares them to choose the gateway, payment id,
// tracking number and invoice.
struct StoreOrderShape {
    const char *status, *payment;
};

// Newest last; the newest ones wait for the shop.
const StoreOrderShape kStoreShapes[] = {
    {"delivered", "paid"}, {"delivered", "paid"}, {"cancelled", "failed"}, {"shipped", "paid"},
    {"refunded", "refunded"}, {"delivered", "paid"}, {"failed", "failed"}, {"shipped", "paid"},
    {"processing", "paid"}, {"paid", "paid"}, {"pending", "pending"}, {"processing", "paid"},
    {"paid", "paid"}, {"pending", "pending"}, {"paid", "paid"}, {"pending", "pending"},
};

// Hashes the id's four bytes, lowest first, in FNV-1a style, so the same id gives the same string
// on every run.
std::string storeUuid(int id)
{
    unsigned v = 2166136261u;
    for (int i = 0; i < 4; ++i) v = (v ^ unsigned((id >> (i * 8)) & 0xff) ^ 0x5au) * 16777619u;
    char buf[48];
    // The literal 4 and a fill the UUID version and variant positions. The third group ends in the
    // id's low 12 bits: 5001 is 0x1389, giving 4389.
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-a%03x-%012x", v, (v >> 7) & 0xffff, id & 0xfff, (v >> 3) & 0xfff, v ^ 0x9e3779b9u);
    return buf;
}

}  // namespace

// Appends without clearing, so a second call on the same state would add entries and orders again.
void seedEcommerce(State &s)
{
    SimEcommerce &e = s.ecommerce;
    e.storeName = "La Esperanza en línea";
    e.storeSlug = "la-esperanza";
    e.isActive = true;

    // The first products of the catalog, the first four featured, one hidden.
    int order = 0;
    for (const auto &p : s.products) {
        if (order >= 14) break;
        SimStoreEntry entry;
        entry.id = e.nextEntryId++;
        entry.productId = p.id;
        // Both tests need the zero-based position, before sortOrder increments it: the hidden
        // product is the seventh, with sortOrder 7.
        entry.featured = order < 4;
        entry.published = order != 6;
        entry.sortOrder = ++order;
        e.entries.push_back(entry);
    }
    if (e.entries.size() > 2) {
        e.entries[2].priceType = "custom";
        e.entries[2].customPrice = 9.75;
    }

    const int shapes = int(sizeof kStoreShapes / sizeof kStoreShapes[0]);
    const int buyers = int(sizeof kStoreBuyers / sizeof kStoreBuyers[0]);
    for (int i = 0; i < shapes * 2; ++i) {
        SimStoreOrder o;
        o.id = 5000 + e.nextOrderId++;
        o.uuid = storeUuid(o.id);
        // 5 and 16 share no factor, so the first 16 orders visit each shape once, mixed: 0, 5, 10,
        // 15, 4 and so on.
        const StoreOrderShape &shape = kStoreShapes[(i * 5) % shapes];
        // The newest orders take the last shapes, so the front of the list needs attention.
        const StoreOrderShape &own = i >= shapes ? kStoreShapes[i - shapes] : shape;
        o.status = own.status;
        o.paymentStatus = own.payment;
        const StoreBuyer &b = kStoreBuyers[i % buyers];
        o.customerName = b.name;
        o.customerEmail = b.email;
        o.customerPhone = b.phone;
        o.paymentGateway = o.paymentStatus == "pending" ? "transferencia" : "recurrente";
        char hour[16];
        // Two orders a day, the second one in the afternoon: creation order is time order.
        std::snprintf(hour, sizeof hour, "%02d:%02d:00", i % 2 ? 15 : 9, (i * 13) % 60);
        // Integer division pairs the orders: i = 0 and 1 fall 15 days ago, i = 30 and 31 fall on
        // day 0.
        o.createdAt = daysAgoAt((shapes * 2 - 1 - i) / 2, hour);
        const int lines = 1 + i % 3;
        for (int l = 0; l < lines && !s.products.empty(); ++l) {
            // The loop's empty check keeps this modulus above zero. Each product used needs at
            // least one variation for front().
            const SimProduct &p = s.products[std::size_t((i * 3 + l) % std::min<int>(20, int(s.products.size())))];
            o.items.push_back({p.name, double(1 + (i + l) % 3), p.variations.front().sellPriceIncTax});
        }
        // Shipping and discount cycle separately, so an order can have both, as i = 17 does.
        if (i % 4 == 1) o.shippingAmount = 25;
        if (i % 5 == 2) o.discountAmount = 5;
        o.shippingMethod = o.shippingAmount > 0 ? "Envío a domicilio" : "Recoger en tienda";
        if (o.shippingAmount > 0)
            o.shippingAddress = SimStoreAddress{"4a avenida 12-34", i % 2 ? "Zona 10" : "", "Guatemala", "Guatemala", "01010", "GT"};
        if (o.status == "shipped" || o.status == "delivered") {
            char tracking[24];
            std::snprintf(tracking, sizeof tracking, "GT%08d", 10234 + i * 17);
            o.trackingNumber = tracking;
        }
        // The orders already delivered were turned into sales.
        if (o.status == "delivered") {
            char invoice[32];
            std::snprintf(invoice, sizeof invoice, "TW-%05d", e.nextInvoice++);
            o.invoiceNo = invoice;
            // Follows i, so it skips (700001, 700002, 700014) while invoice numbers stay
            // consecutive.
            o.transactionId = 700001 + i;
        }
        // Failed and refunded payments get an id too.
        if (o.paymentStatus != "pending") o.paymentId = "pay_" + o.uuid.substr(0, 12);
        e.orders.push_back(std::move(o));
    }
}

}  // namespace tdx::sim
