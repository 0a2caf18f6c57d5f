// The validation balloons: a message pointing at the control the user must mend.
#pragma once

#include "controls/THintBalloonControl.h"

#include <QString>

class QWidget;

namespace frame {

class Balloons
{
public:
    Balloons();

    // "Problema !" with the error icon, on the control, for 5 s.
    void ShowProblem(const QString &text, QWidget *control);
    // "Informatie !" with the information icon.
    void ShowInfo(const QString &text, QWidget *control);
    // Where the balloon stands relative to its control: always the first choice.
    static int BalloonPosition() { return 0; }

    controls::THintBalloonControl &Hint1() { return m_hint; }

private:
    controls::THintBalloonControl m_hint;
};

} // namespace frame
