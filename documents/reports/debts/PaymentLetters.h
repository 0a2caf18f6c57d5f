// The payment letters to one consumer: the notice, the formal demand and the enforcement
// title, filled from his balance at today.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/Folders.h"
#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Database;
}
namespace frame {
class SettingsStore;
}

namespace documents {

enum class LetterKind { Instiintare, Somatie, Titlu };

struct LetterInfo
{
    QString file;     // the template in the data folder
    QString key;      // section CONST: "DA" once the administration edited the template
    QString title;    // of its messages
    QString reminder; // shown while the template keeps the program's company lines
};

LetterInfo LetterOf(LetterKind kind);

struct LetterInvoice
{
    QDate DATAF;
    frame::Money TOTAL;
};

struct LetterFigures
{
    frame::Money rest;   // [REST]: owed - [CURENT]
    frame::Money curent; // [CURENT]: the latest invoice's part of what is owed
    QString termen;      // "dd.MM.yyyy"
    // The invoice the term walk stopped on (the records screen shows it); -1 without invoices.
    int stopInvoice = -1;
};

// total and pen as the balance panel shows them; invoices oldest first. What is owed is
// total - pen; [CURENT] is the smaller of the latest invoice and that, never below 0.
// Without invoices the debt is the opening balance, and its term the day it falls due as its
// penalties count it: the day before `today`.
LetterFigures ComputeLetterFigures(const frame::AdminSettings &settings, frame::Money total, frame::Money pen,
                                   const std::vector<LetterInvoice> &invoices, QDate today);

struct LetterConsumer
{
    QString NUMEP;
    QString ADRESA;
    QString CNP;
    QString SERIEC;
    QString CONNR;
    QDate CONDATA;
};

// The twelve fields, brackets included, in the order they are given to the template.
std::vector<std::pair<QString, QString>> LetterFields(const LetterConsumer &consumer,
                                                      const LetterFigures &figures, frame::Money total,
                                                      frame::Money pen, QDate today);

struct LetterResult
{
    QString path;                // the letter written; empty when none was
    QString error;               // its message (titled LetterOf(kind).title) when none was
    bool remind = false;         // show LetterOf(kind).reminder; the letter is made all the same
    std::int64_t stopIdfact = 0; // IDFACT of the invoice the term walk stopped on; 0 for none
};

// The balance panel's figures at today.
struct LetterPanel
{
    frame::Money total; // "Rest de plata": arrears plus penalties
    frame::Money pen;   // "Penalitati"
};

// Writes the letter of consumer idom to the first free Temp/SomTit<n>.rtf.
LetterResult PrintLetter(platform::Database &db, const frame::AdminSettings &settings,
                         const frame::SettingsStore &store, const frame::Folders &folders, std::int64_t idom,
                         LetterKind kind, QDate today, std::optional<LetterPanel> panel = std::nullopt);

} // namespace documents
