// The progress window of long work: a description and a bar; the form that was
// active meanwhile takes no input.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace controls {
class TBlockProgressBar;
}

namespace frame {

class TContor : public QWidget
{
    Q_OBJECT

public:
    explicit TContor(QWidget *parent = nullptr);

    // The caller sets Descr's text, Bar's position (normally 0) and, when it
    // steps, Bar's maximum before Start.
    QLabel *Descr() const { return m_descr; }
    controls::TBlockProgressBar *Bar() const { return m_bar; }

    // Disables the active window (when there is one), shows the window and lets it paint.
    void Start();
    // One position further (the bar stops at its maximum); lets the window paint.
    void Step();
    // Hides the window and gives the disabled window back its input and focus;
    // does nothing while the window is not shown, so every exit path may call it.
    void Stop();

    // The window Start disabled; empty while the window is idle.
    QWidget *DisabledForm() const { return m_disabledForm; }

private:
    QLabel *m_descr = nullptr;
    controls::TBlockProgressBar *m_bar = nullptr;
    QPointer<QWidget> m_disabledForm;
};

} // namespace frame
