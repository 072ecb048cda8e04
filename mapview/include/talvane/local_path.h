#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace talvane {

// File names as the system keeps them, bytes, carried in a QString and back without loss. Qt
// reads a name as UTF-8 and turns bytes that are not into U+FFFD, which names no file; here each
// such byte is kept as a lone surrogate, U+DC80 to U+DCFF, which no UTF-8 text decodes to. A
// name in UTF-8 reads as Qt reads it, and comes back as QFile::encodeName gives it.
QString pathFromLocal(const QByteArray& bytes);
std::string localPath(const QString& path);
// Whether Qt's own file calls name the same file: the name holds no byte kept so.
bool qtNamesIt(const QString& path);
// For showing: each kept byte as U+FFFD, as Qt shows such a name.
QString shownPath(const QString& path);
// A file's name without its folder, as the window shows it.
QString shownName(const QString& path);
// The path from the current folder when it is relative, cleaned of "." and "..", its bytes kept
// (QFileInfo reads a name as UTF-8 on the way).
QString absolutePath(const QString& path);

} // namespace talvane
