// The modal editor of BLOB, memo, picture and long text cells: one window for the whole program.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace controls {

class BlobEditor : public QDialog
{
    Q_OBJECT

public:
    // Made on first use and kept to the end of the program.
    static BlobEditor &instance();

    // How a saved picture reaches its file: the program sets the checked writer of its
    // platform layer here (controls reach nothing but Qt). False with the reason in
    // *error when the file could not be written; the old file then stays as it was.
    using FileWriter = std::function<bool(const QString &path, const QByteArray &bytes, QString *error)>;
    static void setFileWriter(FileWriter writer);

    // Shows the value modally; true on OK with the new value (text, or picture bytes) in result.
    bool edit(const QString &caption, const QFont &font, bool graphic, const QVariant &value, bool canModify,
              QVariant &result);

    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPlainTextEdit *memo() const { return memo_; }
    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    BlobEditor();
    void loadPicture();
    void savePicture();
    void copyPicture();
    void pastePicture();

    QPushButton *ok_;
    QPushButton *cancel_;
    QPlainTextEdit *memo_;
    QFrame *panel_;
    QLabel *image_;
    QPushButton *load_;
    QPushButton *save_;
    QPushButton *copy_;
    QPushButton *paste_;
    QPushButton *clear_;
    QImage picture_;
    bool jpeg_ = true; // a picture goes back in the format it came in
    static FileWriter fileWriter_;
};

// The text a memo shows for a field value, or "(message)" when the value has no text.
QString blobText(const QVariant &value);

} // namespace controls
