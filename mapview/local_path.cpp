#include "talvane/local_path.h"

#include <QDir>
#include <cstddef>

namespace talvane {

namespace {

constexpr char16_t keptBase = 0xDC00; // a kept byte b is keptBase + b, b at least 0x80

// Whether the unit at `at` is a kept byte: in the range, and not the second half of a pair.
bool keptAt(const QString& path, qsizetype at) {
    const char16_t c = path[at].unicode();
    return c >= keptBase + 0x80 && c <= keptBase + 0xFF &&
           (at == 0 || !path[at - 1].isHighSurrogate());
}

// The length of the well-formed UTF-8 sequence at the start of text, 0 if there is none.
int sequenceAt(const unsigned char* text, std::size_t left, char32_t& code) {
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (left < static_cast<std::size_t>(length)) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (text[i] & 0x3F);
    }
    // Overlong forms, surrogates and what is past Unicode are no UTF-8.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

QString pathFromLocal(const QByteArray& bytes) {
    QString path;
    path.reserve(bytes.size());
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    for (std::size_t at = 0; at < size;) {
        char32_t code = 0;
        const int length = sequenceAt(text + at, size - at, code);
        if (length == 0) {
            path += QChar(static_cast<char16_t>(keptBase + text[at]));
            ++at;
            continue;
        }
        const char32_t one[] = {code};
        path += QString::fromUcs4(one, 1);
        at += static_cast<std::size_t>(length);
    }
    return path;
}

std::string localPath(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    qsizetype from = 0;
    const auto plain = [&](qsizetype to) {
        if (to > from) {
            bytes += path.sliced(from, to - from).toStdString();
        }
    };
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (keptAt(path, at)) {
            plain(at);
            bytes += static_cast<char>(path[at].unicode() - keptBase);
            from = at + 1;
        }
    }
    plain(path.size());
    return bytes;
}

bool qtNamesIt(const QString& path) {
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (keptAt(path, at)) {
            return false;
        }
    }
    return true;
}

QString shownPath(const QString& path) {
    QString shown = path;
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (keptAt(path, at)) {
            shown[at] = QChar(QChar::ReplacementCharacter);
        }
    }
    return shown;
}

QString shownName(const QString& path) {
    return shownPath(path.section(QLatin1Char('/'), -1));
}

QString absolutePath(const QString& path) {
    if (path.isEmpty()) {
        return path;
    }
    // cleanPath works on the text alone, as QFileInfo's absolute path does.
    return QDir::cleanPath(
        path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

} // namespace talvane
