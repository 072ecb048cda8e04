#pragma once

#include "talvane/wording.h"

#include <QLocale>
#include <QString>
#include <cstdint>

namespace talvane {

// A count in the locale's digits, as the window writes every count.
inline QString countText(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

// "3 spheres", "1 sphere": the count and its word.
inline QString countedWords(std::uint64_t n, const QString& one, const QString& many) {
    return countText(n) + QLatin1Char(' ') + pluralWord(n, one, many);
}

} // namespace talvane
