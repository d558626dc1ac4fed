
/*
 * Starts one write on the given runner and turns its failure into text on the error line.
 */
#include "components/page/form_write.h"
#include "components/page/error_line.h"
#include "lib/error_text.h"
#include "lib/query_client.h"

#include <QPointer>

namespace tdx {

void runFormWrite(Mutation &runner, ErrorLine &line, QString fallback, std::function<void(const Json &)> onSaved, Json input)
{
    line.setError({});
    // Becomes null if the line is destroyed first, so a late failure is dropped.
    QPointer<ErrorLine> shown(&line);
    runner.mutate(std::move(input), std::move(onSaved), [shown, fallback = std::move(fallback)](std::exception_ptr error) {
        if (shown) shown->setError(writeFailureText(error, fallback));
    });
}

} // namespace tdx
