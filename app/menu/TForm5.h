// The password prompt: a caption, a prompt and one masked edit.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace frame {

class TForm5 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm5(QWidget *parent = nullptr);

    // Shows the prompt; true with the typed text in value when "Verifica" or
    // Enter closed it, false (value unchanged) otherwise.
    bool InputQuery2(const QString &caption, const QString &prompt, QString &value);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *VerBut = nullptr, *Button2 = nullptr;
};

} // namespace frame
