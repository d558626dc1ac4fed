// Receipts and packing slips with arbitrary names, amounts and widths: the ticket is printable
// ASCII only (no byte the printer would obey as a command), has exactly the expected lines (no
// text breaks a line), and item names never run past the paper.
#include "fuzz_support.h"
#include "lib/print.h"

namespace {

bool printable(const QString &ticket)
{
    for (const QChar c : ticket)
        if (c != QLatin1Char('\n') && (c.unicode() < 0x20 || c.unicode() > 126)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tdx::fuzz::Reader in(data, size);
    // The two real widths most of the time, any small width otherwise.
    const std::uint8_t w = in.byte();
    const int width = w % 4 == 0 ? 32 : w % 4 == 1 ? 48 : int(w % 64);

    tdx::ReceiptData r;
    r.businessName = in.text();
    r.locationName = in.text();
    r.dateStr = in.text();
    r.customerName = in.text();
    r.currency = in.text();
    const int items = in.byte() % 8;
    for (int i = 0; i < items; ++i) {
        tdx::ReceiptItem item;
        item.name = in.text();
        item.qty = in.number();
        item.price = in.number();
        r.items << item;
    }
    r.total = in.number();
    const int payments = in.byte() % 4;
    for (int i = 0; i < payments; ++i) r.payments << tdx::ReceiptPayment{in.text(), in.number()};
    r.change = in.number();

    const QString receipt = tdx::layoutReceipt(r, width);
    FUZZ_CHECK(printable(receipt));
    const QStringList lines = receipt.split(QLatin1Char('\n'));
    const qsizetype expected = 5 + 2 * items + 3 + payments + (r.change >= 0.005 ? 1 : 0) + 2;
    FUZZ_CHECK(lines.size() == expected);
    for (int i = 0; i < items; ++i) FUZZ_CHECK(lines[5 + 2 * i].size() <= width);

    tdx::PackingData p;
    p.businessName = r.businessName;
    p.locationName = r.locationName;
    p.dateStr = r.dateStr;
    p.customerName = r.customerName;
    p.items = r.items;
    const QString slip = tdx::layoutPacking(p, width);
    FUZZ_CHECK(printable(slip));
    FUZZ_CHECK(slip.count(QLatin1Char('\n')) == 6 + items + 1);

    // Transliteration keeps one character for one, so the widths laid out hold.
    for (const QString &text : {r.businessName, r.customerName, r.currency}) {
        const QString ascii = tdx::asciify(text);
        FUZZ_CHECK(ascii.size() == text.normalized(QString::NormalizationForm_C).toUcs4().size());
        FUZZ_CHECK(printable(tdx::ticketText(text)) && !tdx::ticketText(text).contains(QLatin1Char('\n')));
    }
    return 0;
}
