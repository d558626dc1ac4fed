#include "lib/search_fold.h"

namespace tdx {

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

QString foldForSearch(QStringView text)
{
    // Names are mostly plain ASCII: no decomposition needed.
    if (isAscii(text)) return text.toString().toLower();
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.isMark()) continue;  // the accent of é, the tilde of ñ ...
        out.append(c);
    }
    return out.toLower();
}

bool matchesSearch(QStringView text, QStringView search)
{
    return foldForSearch(text).contains(foldForSearch(search));
}

bool sameSearchText(QStringView a, QStringView b)
{
    return foldForSearch(a) == foldForSearch(b);
}

} // namespace tdx
