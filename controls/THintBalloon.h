// The balloon window: a frameless, non-activating, always-on-top popup with an icon, a bold
// title and a wrapped text, pointing at a control or a point, closed by a click, its timer, or its
// form losing the focus.
#pragma once

#include "controls/BalloonLayout.h"
#include "controls/Ticker.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace controls {

enum class THintBalloonAnimationType {
    batNone,
    batBlend,
    batCenter, // grows from the middle
    batSlideLeftToRight,
    batSlideRightToLeft,
    batSlideTopToBottom,
    batSlideBottomToTop,
    batWipeLeftToRight,
    batWipeRightToLeft,
    batWipeTopToBottom,
    batWipeBottomToTop,
};

class THintBalloon : public QWidget
{
    Q_OBJECT
public:
    explicit THintBalloon(QWidget *parent = nullptr);

    // The key=value description the content is laid out from.
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { m_description = value; }

    // Places the balloon with its tip at the control (or at the screen point x, y when there is
    // none), lays out its content, shows it without taking the focus and, with a duration above
    // 0, closes it after that many milliseconds.
    void ShowBalloon(int x, int y, QWidget *control, int duration, int preferredCorner,
                     THintBalloonAnimationType animation, int animationSpeed);
    // The ticker of the timed close (the balloon takes it over), given before ShowBalloon: the GUI
    // thread's timer unless a test gives its own.
    void SetCloseTicker(Ticker *ticker);

    int corner() const { return m_corner; }
    QWidget *mainPanel() const { return m_panel; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QLabel *iconLabel() const { return m_icon; }
    QScrollArea *scrollBox() const { return m_scroll; }

    static constexpr unsigned kBalloonColor = 15204093; // light yellow, 0x00BBGGRR

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildContent();
    void animate(THintBalloonAnimationType animation, int speed);

    QString m_description;
    QWidget *m_panel = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_form;
    Ticker *m_closeTicker = nullptr;
    int m_corner = 0;
    // The scroll box's distance from the panel's edges: clear of the outline and the round corners.
    static constexpr int kScrollInset = 2;
};

} // namespace controls
