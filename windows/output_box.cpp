/*
 * A plain text box that wraps lines to its own width, so it scrolls vertically only, and hands out
 * its selected text with CRLF line ends.
 */
#include "talvane/output_box.h"

#include <QMimeData>
#include <QTextDocumentFragment>

namespace talvane {

OutputBox::OutputBox(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves the focus on instead of entering a tab character.
    setTabChangesFocus(true);
}

QMimeData* OutputBox::createMimeDataFromSelection() const {
    QString text = textCursor().selection().toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

} // namespace talvane
