/*
 * Builds the text shown for one sphere of a map: a short summary, or details with the raw line and
 * its findings as well. Both get the sphere's line through map.textOf() and return nothing when it
 * gives none; otherwise headLine() and fieldLines() make the parts they share. The sphere index is
 * not checked here, so it must lie within map.spheres.
 */
#include "talvane/sphere_text.h"

#include "talvane/counted_words.h"
#include "talvane/finding_text.h"
#include "talvane/map_data.h"

#include <QLocale>
#include <QStringList>

namespace talvane {

namespace {

QString fieldLines(std::string_view text) {
    QStringList lines;
    std::size_t field = 0;
    std::size_t begin = 0;
    // At begin == text.size() there is still an empty field to list: "a,b," has three fields, the
    // last one empty.
    while (begin <= text.size() && field < fieldCount) {
        std::size_t end = text.find(',', begin);
        // The thirteenth field takes the rest of the line, further commas included.
        if (end == std::string_view::npos || field + 1 == fieldCount) {
            end = text.size();
        }
        if (field > 0) { // the head is the kind, said above
            // Both texts go into one arg() call, so a %1 within the line's own text stays as it
            // is.
            lines << QStringLiteral("%1: %2").arg(
                QString::fromUtf8(fieldName(static_cast<Field>(field))),
                QString::fromUtf8(text.substr(begin, end - begin)));
        }
        begin = end + 1;
        ++field;
    }
    return lines.join(QLatin1Char('\n'));
}

QString headLine(const MapData& map, std::size_t sphere) {
    const MapSphere& s = map.spheres[sphere];
    return QStringLiteral("Line %1: %2%3")
        .arg(countText(s.line),
             s.layer == MapLayer::Asteroid ? QStringLiteral("asteroids")
                                           : QStringLiteral("dust clouds"),
             // Overlaps are marked while the first look is shown: told once they are all found.
             map.complete && s.overlaps ? QStringLiteral(", overlaps another sphere") : QString());
}

} // namespace

std::optional<QString> sphereSummary(const MapData& map, std::size_t sphere) {
    const std::optional<std::string> line = map.textOf(map.spheres[sphere]);
    if (!line) {
        return std::nullopt;
    }
    return headLine(map, sphere) + QLatin1Char('\n') + fieldLines(*line);
}

std::optional<QString> sphereDetails(const MapData& map, std::size_t sphere) {
    const MapSphere& s = map.spheres[sphere];
    const std::optional<std::string> line = map.textOf(s);
    if (!line) {
        return std::nullopt;
    }
    QString text = headLine(map, sphere) + QStringLiteral("\n\n") + QString::fromUtf8(*line) +
                   QStringLiteral("\n\n") + fieldLines(*line);
    QStringList findings;
    for (const std::size_t row : map.findings.rowsOf(s.line)) {
        const auto words = map.findingWords(map.findings[row]);
        if (!words) {
            // One finding without words drops the whole text, rather than showing a list with a
            // gap.
            return std::nullopt;
        }
        findings << QStringLiteral("%1: %2").arg(words->first == FindingLevel::Error
                                                     ? QStringLiteral("error")
                                                     : QStringLiteral("warning"),
                                                 QString::fromStdString(words->second));
    }
    if (!findings.isEmpty()) {
        text += QStringLiteral("\n\nFindings on this line:\n") + findings.join(QLatin1Char('\n'));
    }
    return text;
}

} // namespace talvane
