// A label showing a folder: whole where it fits, else as much of its beginning as fits, "…" and
// the folder's own name, which stays in sight; the whole path in its tooltip. text() is always
// the whole path.
#pragma once

#include <QLabel>

namespace controls {

class PathLabel : public QLabel
{
public:
    explicit PathLabel(const QString &text, QWidget *parent = nullptr);

    // The text as it is shown in the label's present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace controls
