// The line edit under the numeric and personal-code edits: their key filters rewrite an EditState,
// so every way around the filter (drops, the middle-button paste of the X selection) is closed here.
#pragma once

#include "controls/EditState.h"

#include <QLineEdit>

namespace controls {

class FilteredLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget *parent = nullptr);

protected:
    // The text, caret and selection as the key filters read them: a selection puts the caret at its start.
    EditState editState() const;

    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace controls
