#pragma once

#include <QPlainTextEdit>

namespace talvane {

// The output box. Qt keeps only the line breaks of the text it shows, not the CR before each
// LF, so copying, cutting and dragging put the CR LF line ends back: what a map maker pastes
// into the resource file is byte for byte what was generated.
class OutputBox final : public QPlainTextEdit {
public:
    explicit OutputBox(QWidget* parent = nullptr);

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

} // namespace talvane
