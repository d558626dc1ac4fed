#pragma once
// Text as people search it: letter case and accents do not count, so "cafe" finds "Café" and
// "nino" finds "Niño". Lists that are searched on every keystroke fold their names once, when
// they are built, and fold only the typed text per keystroke.
#include <QString>
#include <QStringView>

namespace tdx {

// Lower case, accents and other combining marks dropped, compatibility forms spelled out
// ("ﬁ" → "fi"). Plain ASCII text only changes case.
QString foldForSearch(QStringView text);

// Whether `folded` (already folded) contains the folded `needle`. An empty needle matches.
inline bool foldedContains(const QString &folded, const QString &foldedNeedle)
{
    return foldedNeedle.isEmpty() || folded.contains(foldedNeedle);
}

// Whether `text` contains `search`, both as typed, ignoring case and accents. For one-off checks;
// a list searched per keystroke keeps its names folded instead.
bool matchesSearch(QStringView text, QStringView search);

// Whether two texts are the same name ignoring case and accents ("Café" and "cafe").
bool sameSearchText(QStringView a, QStringView b);

} // namespace tdx
