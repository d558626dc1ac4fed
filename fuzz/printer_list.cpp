// The printer listing parser over arbitrary spooler output: every name is one non-empty,
// trimmed line that print_text accepts, and a listing of valid names reads back as those names.
#include "fuzz_support.h"
#include "host/printing/printer_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList names = tdx::parsePrinterList(output);
    for (const QString &name : names) {
        FUZZ_CHECK(!name.isEmpty());
        FUZZ_CHECK(name == name.trimmed());
        FUZZ_CHECK(!name.contains(QLatin1Char('\n')));
        FUZZ_CHECK(tdx::isValidPrinterName(name));
    }
    // Listing the names again, one a line, gives the same list.
    QByteArray relisted;
    for (const QString &name : names) relisted += name.toUtf8() + '\n';
    FUZZ_CHECK(tdx::parsePrinterList(relisted) == names);
    return 0;
}
