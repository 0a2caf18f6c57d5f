#include "controls/PathLabel.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace controls {

PathLabel::PathLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // A long path never widens its form: it is cut in the middle instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString PathLabel::shownText() const
{
    const QString path = text();
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    if (metrics.horizontalAdvance(path) <= room)
        return path;
    // The folder's own name whole after the "…", as much of the path before it as fits; a name
    // too long for the room keeps its end.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = cut >= 0 ? path.mid(cut) : path;
    const int nameWidth = metrics.horizontalAdvance(name);
    if (cut <= 0 || nameWidth >= room)
        return metrics.elidedText(path, Qt::ElideLeft, room);
    return metrics.elidedText(path.left(cut), Qt::ElideRight, room - nameWidth) + name;
}

QSize PathLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void PathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool PathLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

} // namespace controls
