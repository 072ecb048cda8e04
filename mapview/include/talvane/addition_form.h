#pragma once

#include "talvane/request_options.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

namespace talvane {

struct FieldRow;

// The fields of Edit ▸ Add Spheres…, each a row of the table of options under its label, and the
// request they hold: the fields are the request as typed, and a request fills them.
class AdditionForm : public QObject {
    Q_OBJECT

public:
    explicit AdditionForm(QObject* parent = nullptr);

    // The fields under their labels, for the panel to lay out.
    QFormLayout* layout() const { return m_layout; }

    // The choices as the fields hold them now: each number and name given when its field holds
    // one (the count, per sphere, radius and distribution always, the sizes the shape takes, a
    // flat Z and a gap when chosen), the kind, and the band or the shape.
    Request request() const;
    // The fields emptied, then filled from a request, as a pasted command fills them: the kind
    // asteroids and no flat Z or gap unless given, a new seed unless one is given, the band or
    // shape as it was unless one is given. Gives the options whose value is longer than its
    // field takes, which are left empty.
    std::vector<RequestSlot> setRequest(const Request& request);

    // One field's text: a size dragged, the centre picked in a view.
    void setText(std::optional<std::string> Request::*slot, const QString& text);
    QString text(std::optional<std::string> Request::*slot) const;
    // The most characters the field of an option takes.
    int maxLength(std::optional<std::string> Request::*slot) const;
    void drawNewSeed();

signals:
    // A field changed, but for while a request fills them.
    void changed();

private:
    // A row's widgets: its text field, or its choice's box; and the check box before a field.
    struct Widgets {
        QLineEdit* line = nullptr;
        QComboBox* choice = nullptr;
        QCheckBox* box = nullptr;
    };
    void addChoice(const FieldRow& row, Widgets& widgets);
    void addText(const FieldRow& row, Widgets& widgets);
    void fieldsChanged();
    void updateShapeFields();
    void takeChoice(const FieldRow& row, QComboBox* choice, const Request& request);
    QLineEdit* lineOf(std::optional<std::string> Request::*slot) const;

    QFormLayout* m_layout = nullptr;
    std::vector<Widgets> m_fields; // by the rows of the fields
    bool m_filling = false;
};

} // namespace talvane
