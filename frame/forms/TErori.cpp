// The message form.
#include "frame/forms/TErori.h"

#include "controls/TGradientPanel.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace frame {

namespace {

// Shows one reusable modal form for messages of different kinds. Mesaj takes the icon, caption and
// band colours from lookOf, normalises the line breaks, shows the requested buttons and spreads
// them with ButtonLefts. Each button closes the dialog with its own result code, which exec
// returns to the caller. As the form keeps its state between calls, Mesaj sets texts, colours,
// visibility and default button anew each time.
struct KindLook
{
    const char *caption;
    QStyle::StandardPixmap icon;
    controls::TColor from;
    controls::TColor to;
};

KindLook lookOf(std::uint8_t kind)
{
    switch (kind) {
    case mkWarning: return {"Atentie !", QStyle::SP_MessageBoxWarning, 9089463, 2307640};
    case mkInformation: return {"Informatie", QStyle::SP_MessageBoxInformation, 16441057, 12255232};
    case mkConfirmation: return {"Confirmare", QStyle::SP_MessageBoxQuestion, 13869697, 10247990};
    // Takes mkError and any value outside the enumeration, so an unknown kind looks like an error.
    default: return {"Eroare", QStyle::SP_MessageBoxCritical, 14013951, 255};
    }
}

// Texts break their lines with a carriage return, sometimes followed by a line feed.
QString plainLines(QString text)
{
    // Pairs go first: the other way round, "a\r\nb" would end up with two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

controls::TGradientPanel *band(QWidget *parent)
{
    auto *panel = new controls::TGradientPanel(parent);
    panel->SetDirection(controls::TDirection::RightToLeft);
    panel->SetColorCount(64);
    return panel;
}

} // namespace

TErori::TErori(QWidget *parent) : QDialog(parent), beep([] { QApplication::beep(); })
{
    setFixedSize(339, 171);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, controls::toQColor(15724527));
    setPalette(look);

    m_top = band(this);
    m_top->setGeometry(0, 0, 339, 49);
    m_bottom = band(this);
    m_bottom->setGeometry(0, 171 - 42, 339, 42);
    // Puts the band beneath its siblings, since the buttons stand on it.
    m_bottom->lower();

    m_icon = new QLabel(m_top);
    m_icon->setGeometry(8, 8, 32, 32);
    m_title = new QLabel(m_top);
    m_title->setGeometry(48, 16, 285, 18);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Texts come from users, tables and the remote service: never read as markup.
    m_title->setTextFormat(Qt::PlainText);

    m_text = new QLabel(this);
    m_text->setGeometry(8, 56, 321, 65);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);

    // Captions, results and the bits in Mesaj share one order; a change in one must be made in all
    // three.
    const char *captions[] = {"&Da", "&Nu", "&Renunt", "&OK"};
    const int results[] = {mrYes, mrNo, mrCancel, mrOk};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(captions[i]), this);
        b->setObjectName(QStringLiteral("BE%1").arg(i + 1));
        b->setGeometry(0, 138, 72, 25);
        b->setCursor(Qt::PointingHandCursor);
        const int result = results[i];
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        m_buttons[i] = b;
    }
}

std::vector<int> TErori::ButtonLefts(int visibleCount)
{
    std::vector<int> lefts;
    if (visibleCount <= 0)
        return lefts;
    // Counts 73 pixels per button, one more than its width, and shares the rest among the gaps.
    // Two buttons give (342 - 146) / 3 = 65, so they start at 65 and 203; four give a gap of 10
    // and start at 10, 93, 176 and 259.
    const int gap = (342 - 73 * visibleCount) / (visibleCount + 1);
    for (int k = 1; k <= visibleCount; ++k)
        lefts.push_back(gap * k + 73 * (k - 1));
    return lefts;
}

std::uint16_t TErori::Mesaj(const QString &title, const QString &text, std::uint8_t kind,
                            std::uint16_t buttons)
{
    m_title->setText(title);
    m_text->setText(plainLines(text));
    const KindLook look = lookOf(kind);
    m_icon->setPixmap(style()->standardIcon(look.icon).pixmap(32, 32));
    setWindowTitle(QString::fromLatin1(look.caption));
    m_top->SetColorFrom(look.from);
    m_top->SetColorTo(look.to);
    m_bottom->SetColorFrom(m_top->ColorFrom());
    m_bottom->SetColorTo(m_top->ColorTo());
    // Comes before the buttons are looked at, so an error with an empty button set still beeps. An
    // empty function is skipped, as calling it would throw.
    if (kind != mkWarning && kind != mkInformation && kind != mkConfirmation && beep)
        beep();

    // Bits 1, 2, 8 and 4 show Da, Nu, Renunt and OK, standing in that order.
    const std::uint16_t bits[] = {mbDa, mbNu, mbRenunt, mbOK};
    std::vector<QPushButton *> shown;
    for (int i = 0; i < 4; ++i) {
        const bool visible = (buttons & bits[i]) != 0;
        m_buttons[i]->setVisible(visible);
        // Drops the default left by the previous message, perhaps on a button now hidden.
        m_buttons[i]->setDefault(false);
        if (visible)
            shown.push_back(m_buttons[i]);
    }
    // A modal form without buttons is not opened; the caller gets the answer of a cancelled one.
    if (shown.empty())
        return mrCancel;
    const std::vector<int> lefts = ButtonLefts(static_cast<int>(shown.size()));
    for (std::size_t k = 0; k < shown.size(); ++k)
        shown[k]->move(lefts[k], 138);
    // Enter thus answers with the leftmost button: Da whenever it is shown, OK only when it stands
    // alone.
    shown.front()->setFocus();
    shown.front()->setDefault(true);
    return static_cast<std::uint16_t>(exec());
}

// QDialog's own version would end with 0, which is none of the results callers test. Esc and the
// close box both arrive here.
void TErori::reject()
{
    done(mrCancel);
}

} // namespace frame
