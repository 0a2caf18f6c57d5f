// The validation balloons.
#include "frame/forms/Balloons.h"

namespace frame {

Balloons::Balloons()
{
    // Set once here for the one hint object that problems and information share.
    m_hint.SetDuration(5000);
    m_hint.SetAnimationSpeed(50);
}

void Balloons::ShowProblem(const QString &text, QWidget *control)
{
    // The first argument picks the icon: 1 for an error here, 0 in ShowInfo.
    m_hint.ShowTextHintBalloon(1, QStringLiteral("Problema !"), text, 300, 10, 10, control,
                               BalloonPosition());
}

void Balloons::ShowInfo(const QString &text, QWidget *control)
{
    m_hint.ShowTextHintBalloon(0, QStringLiteral("Informatie !"), text, 300, 10, 10, control,
                               BalloonPosition());
}

} // namespace frame
