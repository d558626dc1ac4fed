/*
 * Adds one handler each for sales, payments and register closes to the given collection, handing
 * each over as a unique_ptr.
 */
#include "lib/pos/counter_writes.h"

#include "lib/erp/payment_operation.h"
#include "lib/erp/register_close_operation.h"
#include "lib/erp/sell_operation.h"

namespace tdx {

void registerCounterWrites(WriteOperations &operations)
{
    operations.add(std::make_unique<SellOperation>());
    operations.add(std::make_unique<PaymentOperation>());
    operations.add(std::make_unique<RegisterCloseOperation>());
}

} // namespace tdx
