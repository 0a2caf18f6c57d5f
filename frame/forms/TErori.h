// The program's own message box: a title band, an icon and colours per kind of
// message, the text and up to four buttons; answers the button pressed.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

namespace controls {
class TGradientPanel;
}

namespace frame {

// Modal results, as the callers test them.
enum MesajResult : std::uint16_t { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The button set: one bit per button.
enum MesajButton : std::uint16_t { mbDa = 1, mbNu = 2, mbOK = 4, mbRenunt = 8 };

// The kinds of message.
enum MesajKind : std::uint8_t { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3 };

class TErori : public QDialog
{
    Q_OBJECT

public:
    explicit TErori(QWidget *parent = nullptr);

    // Shows the message modally and answers the button pressed (mrCancel for
    // Esc, the close box or an empty button set, which shows nothing). Any kind
    // other than 0, 2 and 3 is an error, which beeps before the form shows.
    std::uint16_t Mesaj(const QString &title, const QString &text, std::uint8_t kind, std::uint16_t buttons);

    // Left edges of n buttons of 72 pixels spread over the form's 342 pixels.
    static std::vector<int> ButtonLefts(int visibleCount);

    // The beep of an error message; tests count it instead.
    std::function<void()> beep;

    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QLabel *iconLabel() const { return m_icon; }
    controls::TGradientPanel *topBand() const { return m_top; }
    controls::TGradientPanel *bottomBand() const { return m_bottom; }
    // BE1 "&Da", BE2 "&Nu", BE3 "&Renunt", BE4 "&OK", left to right.
    QPushButton *button(int number) const { return m_buttons.at(number - 1); }

protected:
    void reject() override;

private:
    controls::TGradientPanel *m_top = nullptr;
    controls::TGradientPanel *m_bottom = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    std::array<QPushButton *, 4> m_buttons{};
};

} // namespace frame
