// The printed receipt: its fields from the receipt, the consumer and the settings,
// with the amounts split between water and sewerage, and the one-document RTF road.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace documents {

class TRTFReplace;

// A field name with its brackets and its value, in the order they are added.
using RtfFields = std::vector<std::pair<QString, QString>>;

struct ReceiptRow
{
    QString TIP; // "C" receipt, "O" payment order, "B" bank card
    QString SERIEC;
    QString NRC;
    QString PLATITOR;
    QDate DATAC;
    frame::Money SUMA;     // current part
    frame::Money RESTANTA; // arrears part
    frame::Money PENAL;
};

struct ReceiptConsumer
{
    QString ROL;
    QString NUMEP;
    QString ADRESA;
    QString LOC;
    QString CNP;
    QString CANAL; // "DA" when the consumer has sewerage
};

struct ReceiptShares
{
    frame::Money waterCurrent;
    frame::Money waterArrears;
    frame::Money sewerCurrent;
    frame::Money sewerArrears;
    // False when the sewerage shares add up to 0 or less: the receipt has no sewerage line.
    bool sewerLine = false;
};

// The water part is SUMA and RESTANTA times PRETUA / (PRETUA + PRETUC), that ratio and
// each share to four decimals; sewerage takes the rest. Without sewerage (PRETUC of 0.1
// or less, or CANAL not "DA") everything is water.
ReceiptShares SplitReceipt(const ReceiptRow &receipt, const ReceiptConsumer &consumer,
                           const frame::AdminSettings &settings);

// The fields of ModelChitanta2.rtf.
RtfFields ReceiptFields(const ReceiptRow &receipt, const ReceiptConsumer &consumer,
                        const frame::AdminSettings &settings);

// A document filled from an RTF template with one copy of its body.
struct RtfPrint
{
    QString path;    // the document written; empty on failure
    QString message; // the text for the caller's error message on failure
};

// "\rNu gasesc modelul <file>!"
QString MissingTemplateMessage(const QString &templatePath);
// Begins rtf, its RTFSursa and RTFDest set; empty, or the message for the caller's title:
// the output cannot be written, or "\rModelul <file> nu poate fi folosit:\r" and why.
QString BeginRtfDocument(TRTFReplace &rtf);

// Fills templatePath into the first free outputBase + n + ".rtf", n from 0 to 99.
// Nothing is left on disk when it fails.
RtfPrint PrintRtf(const QString &templatePath, const QString &outputBase, const RtfFields &fields);

// "Listeaza chitanta": a payment order is refused with its message; otherwise the receipt
// is written from DataFolder/ModelChitanta2.rtf to ProgramFolder/Chit<n>.rtf.
RtfPrint PrintReceipt(const QString &dataFolder, const QString &programFolder, const ReceiptRow &receipt,
                      const ReceiptConsumer &consumer, const frame::AdminSettings &settings);

} // namespace documents
