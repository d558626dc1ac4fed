// The queue's words for each kind of write come from the operation that owns the kind; a kind
// no operation claims (a row left by another build) is still named, never dropped.
#include "lib/erp/payment_operation.h"
#include "lib/erp/register_close_operation.h"
#include "lib/outbox.h"
#include "lib/pos/counter_writes.h"
#include "lib/send_or_queue.h"
#include "lib/write_operation.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tdx {
namespace {

OutboxItem queuedRow(std::int64_t id, OutboxKind kind, Json payload, Json meta = Json::object())
{
    OutboxItem item;
    item.id = id;
    item.kind = std::move(kind);
    item.payload = std::move(payload);
    item.meta = std::move(meta);
    return item;
}

TEST(WriteOperations, EachKindIsWordedByItsOwnOperation)
{
    WriteOperations writes;
    registerCounterWrites(writes);
    struct Case {
        OutboxItem item;
        const char *label, *noun, *described;
    };
    const Json sale = {{"sells", Json::array({{{"transaction_date", "2024-05-01 10:15:00"},
                                               {"products", Json::array({{{"unit_price", 2.5}, {"quantity", 2}},
                                                                         {{"unit_price", 1.25}, {"quantity", 1}}})}}})}};
    const Case cases[] = {
        {queuedRow(12, kOutboxSell, sale), "Venta", "la venta", "la venta #12 del 01/05/2024 10:15 por Q 6.25"},
        {queuedRow(13, kOutboxPayment, {{"amount", 50}, {"method", "cash"}}, PaymentOperation::meta(800123)), "Pago",
         "el pago", "el pago #13 de Q 50.00 a la venta 800123"},
        {queuedRow(14, kOutboxRegisterClose, {{"closing_amount", 310.5}}, RegisterCloseOperation::meta(7)), "Cierre de caja",
         "el cierre de caja", "el cierre #14 de la caja 7 con Q 310.50 contados"},
        {queuedRow(15, QStringLiteral("refund"), {{"amount", 5}}), "refund", "la operación", "el elemento #15 (refund)"},
        // A payload that is not the operation's shape is named by its row, not read.
        {queuedRow(16, kOutboxSell, Json::array({1, 2})), "Venta", "la venta", "el elemento #16 (sell)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.described);
        EXPECT_EQ(writes.label(c.item.kind), QString::fromUtf8(c.label));
        EXPECT_EQ(writes.noun(c.item.kind), QString::fromUtf8(c.noun));
        EXPECT_EQ(writes.describe(c.item, QStringLiteral("Q")), QString::fromUtf8(c.described));
    }
}

TEST(WriteOperations, AWriteKeepsTheKeyItCarriesElseGetsAFreshOne)
{
    // A retry of the same sale must reach the server with the same key; a new write with a new one.
    EXPECT_EQ(idempotencyKeyFor(QStringLiteral("k-1")), QStringLiteral("k-1"));
    const QRegularExpression uuid4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString fresh[] = {idempotencyKeyFor(std::nullopt), idempotencyKeyFor(QString()), idempotencyKeyFor(std::nullopt)};
    for (const QString &key : fresh) EXPECT_TRUE(uuid4.match(key).hasMatch()) << key.toStdString();
    EXPECT_NE(fresh[0], fresh[2]);
}

} // namespace
} // namespace tdx
