/*
 * Turns spheres of a loaded map into readable text: a short and a long description of one sphere,
 * a digest of several chosen ones, and distances in the locale's digits. The descriptions of one
 * sphere share a head line and a listing of the comma-separated fields of its line, whose text the
 * map supplies. When the map cannot supply that text they return nullopt, not a partial
 * description. Sphere indices go straight into map.spheres without a range check, so callers must
 * pass indices of this same map.
 */
#include "talvane/sphere_text.h"

#include "talvane/counted_words.h"
#include "talvane/finding_text.h"
#include "talvane/map_data.h"
#include "talvane/map_layers.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace talvane {

namespace {

// Walks the text comma by comma and gives one "name: value" row per field, the field's position
// choosing its name. A line with fewer fields gives fewer rows.
QString fieldLines(std::string_view text) {
    QStringList lines;
    std::size_t field = 0;
    std::size_t begin = 0;
    // The <= lets a trailing comma still yield its empty last field: in "a,b," begin reaches 4,
    // the size, for one more pass. That pass sets begin to 5, which ends the loop.
    while (begin <= text.size() && field < fieldCount) {
        std::size_t end = text.find(',', begin);
        // The last field takes all the rest, further commas included.
        if (end == std::string_view::npos || field + 1 == fieldCount) {
            end = text.size();
        }
        if (field > 0) { // the head is the kind, said above
            // Both values go into one arg call, so a %1 or %2 inside the user's text is not
            // replaced in turn.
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

// The head, the line as written, its fields, then the findings recorded for that line number, if
// there are any.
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
        // One finding without its words gives up the whole text, so a list with gaps is never
        // returned.
        if (!words) {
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

QString distanceText(double distance) {
    const QLocale locale;
    // From 1e15 up, doubles lie at least 0.125 apart, too coarse for hundredths; infinities and
    // NaN also go this way.
    if (!std::isfinite(distance) || std::fabs(distance) >= 1e15) {
        return locale.toString(distance, 'g', 6);
    }
    // To a hundredth, as a ruler reads: no decimals where that is whole.
    const double hundredths = std::round(distance * 100) / 100;
    // 3.004 rounds to 3 and reads "3"; 12.346 rounds to 12.35; 2.5 keeps both decimals, "2.50",
    // with the locale's decimal mark.
    return locale.toString(hundredths, 'f', hundredths == std::round(hundredths) ? 0 : 2);
}

QString chosenDetails(const MapData& map, const std::vector<std::size_t>& chosen) {
    const ChosenSummary summary = summarizeChosen(map, chosen);
    const std::size_t asteroids = summary.kinds[static_cast<std::size_t>(MapLayer::Asteroid)];
    const std::size_t dust = summary.kinds[static_cast<std::size_t>(MapLayer::DustCloud)];
    QStringList kinds;
    if (asteroids > 0) {
        kinds << countedWords(asteroids, QStringLiteral("asteroid sphere"),
                              QStringLiteral("asteroid spheres"));
    }
    if (dust > 0) {
        kinds << countedWords(dust, QStringLiteral("dust cloud sphere"),
                              QStringLiteral("dust cloud spheres"));
    }
    QString text =
        QStringLiteral("%1 chosen: %2")
            .arg(countedWords(summary.count, QStringLiteral("sphere"), QStringLiteral("spheres")),
                 kinds.join(QStringLiteral(", ")));
    // The files most named first; a long tail is counted, not listed.
    constexpr std::size_t namesShown = 12;
    QStringList names;
    for (std::size_t i = 0; i < summary.names.size() && i < namesShown; ++i) {
        names << QStringLiteral("%1: %2").arg(QString::fromStdString(summary.names[i].first),
                                              countText(summary.names[i].second));
    }
    // With 15 names, 12 are listed and the last row reads "and 3 more distribution files".
    if (summary.names.size() > namesShown) {
        names << QStringLiteral("and %1 more")
                     .arg(countedWords(summary.names.size() - namesShown,
                                       QStringLiteral("distribution file"),
                                       QStringLiteral("distribution files")));
    }
    text += QStringLiteral("\n\nDistribution files:\n") + names.join(QLatin1Char('\n'));
    // The first two entries of chosen are read unchecked: this relies on summarizeChosen setting
    // both distances only when there is a pair.
    if (summary.centres && summary.surfaces) {
        const MapSphere& a = map.spheres[chosen[0]];
        const MapSphere& b = map.spheres[chosen[1]];
        text += QStringLiteral("\n\nLines %1 and %2:\nbetween their centres: %3\n")
                    .arg(countText(a.line), countText(b.line), distanceText(*summary.centres));
        // A negative distance is the depth of the overlap, shown without its sign: -3.5 reads
        // "they overlap by 3.50". Spheres that just touch give 0 and count as apart.
        text +=
            *summary.surfaces >= 0
                ? QStringLiteral("between their surfaces: %1").arg(distanceText(*summary.surfaces))
                : QStringLiteral("between their surfaces: none, they overlap by %1")
                      .arg(distanceText(-*summary.surfaces));
    }
    return text;
}

} // namespace talvane
