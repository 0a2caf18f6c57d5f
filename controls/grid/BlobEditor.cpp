// The BLOB editor window; pictures are decoded and encoded through the grid's JPEG codec.
#include "controls/grid/BlobEditor.h"

#include "controls/grid/JpegCodec.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>

namespace controls {

namespace {

// Edits one field value, text or picture, in a single dialog that is created on first use and
// shared by later calls. edit fills either the memo or the picture panel, runs the dialog modally
// and writes the result only on OK. The picture buttons work on picture_, the full-size image,
// while the label shows a fitted copy. jpeg_ remembers whether the picture goes back as JPEG or as
// BMP, so the loading paths have to keep it in step with the bytes they read.
BlobEditor *theEditor = nullptr;

// Runs as the application object is destroyed, because a widget must not outlive it. Clearing the
// pointer lets instance() build a new editor afterwards.
void dropEditor()
{
    delete theEditor;
    theEditor = nullptr;
}

const QString kPictureFilter = QStringLiteral("Pictures (*.jpg *.jpeg *.bmp *.png *.gif);;All files (*)");

} // namespace

// Bytes are read in the local 8-bit encoding, the same one edit uses to turn the text back into
// bytes. A picture gives a fixed notice in place of text.
QString blobText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: return QString::fromLocal8Bit(value.toByteArray());
    case QMetaType::QImage:
    case QMetaType::QPixmap:
        return QStringLiteral("(%1)").arg(QStringLiteral("The field holds a picture, not text"));
    default: return value.toString();
    }
}

BlobEditor &BlobEditor::instance()
{
    if (!theEditor) {
        theEditor = new BlobEditor;
        // Registered together with each creation, so every editor made here has its clean-up.
        qAddPostRoutine(dropEditor);
    }
    return *theEditor;
}

BlobEditor::BlobEditor()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    memo_ = new QPlainTextEdit(this);
    memo_->move(5, 5);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->hide();
    panel_ = new QFrame(this);
    panel_->move(5, 5);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->hide();
    image_ = new QLabel(panel_);
    image_->move(5, 5);
    image_->setAlignment(Qt::AlignCenter);
    load_ = new QPushButton(QStringLiteral("Load"), panel_);
    save_ = new QPushButton(QStringLiteral("Save"), panel_);
    copy_ = new QPushButton(QStringLiteral("Copy"), panel_);
    paste_ = new QPushButton(QStringLiteral("Paste"), panel_);
    clear_ = new QPushButton(QStringLiteral("Clear"), panel_);
    // The five buttons stand h + 5 apart: with a height of 24 their tops are 5, 34, 63, 92 and
    // 121. Their x is set in resizeEvent, which keeps these heights.
    const int h = load_->sizeHint().height();
    load_->move(0, 5);
    save_->move(0, h + 10);
    copy_->move(0, (h + 5) * 2 + 5);
    paste_->move(0, (h + 5) * 3 + 5);
    clear_->move(0, (h + 5) * 4 + 5);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(load_, &QPushButton::clicked, this, &BlobEditor::loadPicture);
    connect(save_, &QPushButton::clicked, this, &BlobEditor::savePicture);
    connect(copy_, &QPushButton::clicked, this, &BlobEditor::copyPicture);
    connect(paste_, &QPushButton::clicked, this, &BlobEditor::pastePicture);
    connect(clear_, &QPushButton::clicked, this, [this] { setPicture(QImage()); });

    resize(480, 360);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Lays the window out from the bottom up. At 480 by 360 with buttons 24 high, the button row
// starts at 331 and the area above it is 470 by 316. Picture buttons 75 wide then stand at x 390
// and leave the image 380. The std::max calls keep a very small window from giving negative sizes.
void BlobEditor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int cw = width();
    const int ch = height();
    const int bh = ok_->sizeHint().height();
    const int buttonTop = ch - bh - 5;
    ok_->setGeometry(cw - 2 * ok_->sizeHint().width() - 10, buttonTop, ok_->sizeHint().width(), bh);
    cancel_->setGeometry(cw - cancel_->sizeHint().width() - 5, buttonTop, cancel_->sizeHint().width(), bh);
    const QRect area(5, 5, cw - 10, std::max(0, buttonTop - 15));
    memo_->setGeometry(area);
    panel_->setGeometry(area);
    const int bw = load_->sizeHint().width();
    const int pw = panel_->width();
    image_->setGeometry(5, 5, std::max(0, pw - (bw + 5) - 10), std::max(0, panel_->height() - 10));
    for (QPushButton *b : {load_, save_, copy_, paste_, clear_})
        b->move(pw - (bw + 5), b->y());
    // Fits the picture to the new box from the full-size original, so repeated resizing does not
    // blur it.
    setPicture(picture_);
}

// Keeps the original in picture_ and gives the label a copy that is shrunk when needed, never
// enlarged. An image of 800 by 600 in a box of 400 by 400 has the factors 0.5 and 0.67; the
// smaller one gives 400 by 300. A null image empties the label.
void BlobEditor::setPicture(const QImage &picture)
{
    picture_ = picture;
    if (picture_.isNull()) {
        image_->clear();
        return;
    }
    const QSize box = image_->size();
    if (picture_.width() > box.width() || picture_.height() > box.height()) {
        // Shrunk to fit, keeping its proportions.
        const double factor = std::min(static_cast<double>(box.width()) / picture_.width(),
                                       static_cast<double>(box.height()) / picture_.height());
        // At least 1, because a box of width 0 would otherwise ask for an empty picture.
        const QSize fit(std::max(1, static_cast<int>(picture_.width() * factor)),
                        std::max(1, static_cast<int>(picture_.height() * factor)));
        image_->setPixmap(QPixmap::fromImage(picture_.scaledToWidth(fit.width(), Qt::SmoothTransformation)));
    } else {
        image_->setPixmap(QPixmap::fromImage(picture_));
    }
}

// Returns false on Cancel and leaves result as it was. Without canModify the OK button is
// disabled, so the value can be viewed but not handed back.
bool BlobEditor::edit(const QString &caption, const QFont &font, bool graphic, const QVariant &value,
                      bool canModify, QVariant &result)
{
    ok_->setEnabled(canModify);
    setWindowTitle(caption);
    if (graphic) {
        memo_->hide();
        panel_->show();
        QImage picture;
        if (value.typeId() == QMetaType::QImage)
            picture = value.value<QImage>();
        else {
            const QByteArray bytes = value.toByteArray();
            // An empty field counts as JPEG, so a picture pasted into it is stored as JPEG.
            jpeg_ = bytes.isEmpty() || isJpeg(bytes);
            // The qualifier is needed: the member function loadPicture hides the free one of the
            // same name.
            picture = controls::loadPicture(bytes);
        }
        setPicture(picture);
    } else {
        panel_->hide();
        memo_->show();
        memo_->setFont(font);
        memo_->setPlainText(blobText(value));
    }
    if (exec() != QDialog::Accepted)
        return false;
    if (!graphic) {
        // The text returns in the kind it came in: bytes as bytes, anything else as a string.
        result = value.typeId() == QMetaType::QByteArray ? QVariant(memo_->toPlainText().toLocal8Bit())
                                                         : QVariant(memo_->toPlainText());
    } else if (picture_.isNull()) {
        // A cleared picture is stored as an empty byte array.
        result = QByteArray();
    } else if (jpeg_) {
        result = encodeJpeg(picture_);
    } else {
        // A picture that did not come as JPEG is stored as BMP, so a PNG loaded from a file
        // becomes a BMP in the field.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture_.save(&buffer, "BMP");
        result = bytes;
    }
    return true;
}

void BlobEditor::loadPicture()
{
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), kPictureFilter);
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The format is judged by the file's bytes, not by its name, and decides how edit encodes the
    // result.
    jpeg_ = isJpeg(bytes);
    setPicture(controls::loadPicture(bytes));
}

BlobEditor::FileWriter BlobEditor::fileWriter_;

// The writer is static and so serves every later save. An empty function brings back the QSaveFile
// path.
void BlobEditor::setFileWriter(FileWriter writer)
{
    fileWriter_ = std::move(writer);
}

void BlobEditor::savePicture()
{
    if (picture_.isNull())
        return;
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), kPictureFilter);
    if (name.isEmpty())
        return;
    // The picture is encoded whole in memory, then written in one piece.
    QByteArray bytes;
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        bytes = encodeJpeg(picture_);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The suffix names the format: "png" gives PNG, no suffix gives BMP. A format that Qt
        // cannot write falls back to BMP data under the chosen name.
        const QByteArray format = suffix.isEmpty() ? QByteArray("BMP") : suffix.toLatin1();
        if (!picture_.save(&buffer, format.constData()) && !picture_.save(&buffer, "BMP"))
            bytes.clear();
    }
    QString error;
    bool written = false;
    if (fileWriter_) {
        written = fileWriter_(name, bytes, &error);
    } else {
        QSaveFile file(name);
        // A short write counts as failure. QSaveFile replaces the target only in commit(), so a
        // failed save leaves an existing file as it was.
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        error = file.errorString();
    }
    if (!written)
        QMessageBox::warning(this, windowTitle(), error);
}

void BlobEditor::copyPicture()
{
    if (!picture_.isNull())
        QGuiApplication::clipboard()->setImage(picture_);
}

// A clipboard without an image leaves the current picture in place. jpeg_ is not touched, so a
// picture pasted over a JPEG is stored as JPEG again.
void BlobEditor::pastePicture()
{
    const QImage image = QGuiApplication::clipboard()->image();
    if (!image.isNull())
        setPicture(image);
}

} // namespace controls
