#include "talvane/sphere_text.h"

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
    while (begin <= text.size() && field < fieldCount) {
        std::size_t end = text.find(',', begin);
        if (end == std::string_view::npos || field + 1 == fieldCount) {
            end = text.size();
        }
        if (field > 0) { // the head is the kind, said above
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
        .arg(QLocale().toString(static_cast<qulonglong>(s.line)),
             s.kind == ResourceKind::Asteroid ? QStringLiteral("asteroids")
                                              : QStringLiteral("dust clouds"),
             s.overlaps ? QStringLiteral(", overlaps another sphere") : QString());
}

} // namespace

QString sphereSummary(const MapData& map, std::size_t sphere) {
    return headLine(map, sphere) + QLatin1Char('\n') + fieldLines(map.textOf(map.spheres[sphere]));
}

QString sphereDetails(const MapData& map, std::size_t sphere) {
    const MapSphere& s = map.spheres[sphere];
    QString text = headLine(map, sphere) + QStringLiteral("\n\n") +
                   QString::fromUtf8(map.textOf(s)) + QStringLiteral("\n\n") +
                   fieldLines(map.textOf(s));
    QStringList findings;
    for (const MapFinding& f : map.findings) {
        if (f.line == s.line) {
            findings << QStringLiteral("%1: %2").arg(f.level == FindingLevel::Error
                                                         ? QStringLiteral("error")
                                                         : QStringLiteral("warning"),
                                                     QString::fromStdString(f.text));
        }
    }
    if (!findings.isEmpty()) {
        text += QStringLiteral("\n\nFindings on this line:\n") + findings.join(QLatin1Char('\n'));
    }
    return text;
}

} // namespace talvane
