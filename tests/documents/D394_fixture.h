// Helpers of the declaration 394 tests: rows built from plain amounts, and the
// checks every written declaration must pass.
#pragma once

#include "documents/d394/Figures.h"
#include "documents/d394/Period.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace d394test {

// A sale at 9 %, the rate before August 2025; atRate puts it at another.
d394::SalesRow sale(const char *series, std::int64_t number, const char *baza, const char *tva,
                    const char *name = "POPESCU ION", const char *code = "");
d394::SalesRow atRate(int cota, d394::SalesRow row);
d394::SupplierRow supplier(const char *name, const char *code, std::int64_t invoices, const char *baza,
                           const char *tva, int rate);
d394::Declarant declarant();
// Dialog values that pass every check on 1 April 2026 (March 2026, monthly).
d394::DialogValues acceptedValues();
// The stem with the check digit that makes it a valid fiscal code (or personal code, cnp true).
QString withCheckDigit(const QString &stem, bool cnp);

// One element as read back: its name and attributes in document order.
struct ReadElement
{
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    QString attr(const char *key) const;
    bool has(const char *key) const;
    long long num(const char *key) const { return attr(key).toLongLong(); }
};
struct ReadDocument
{
    QString rootName;
    QString rootNamespace;
    ReadElement root;
    std::vector<ReadElement> children;
};
ReadDocument readBack(const QByteArray &xml);

// Every sum the declaration must agree with itself on; the faults found, empty when none.
QStringList crossSumFaults(const ReadDocument &doc);

// The tax authority's schema of the declaration, d394_20250917.xsd. It is not part of the
// repository: QUENTA_D394_SCHEMA names it, otherwise it is looked for in the shared folder beside
// the checkout. Empty when it is not there, with the one line a skipped check says in `why`; a
// schema the variable names that is not there also fails the test.
QString Schema(std::string &why);

// Checks written declarations against the schema; a failure names the file and what xmllint
// says. Without the schema the files are only checked to be well formed and the test is marked
// skipped, saying why; its other checks still run and still fail it.
void ExpectValid(const QStringList &paths);
void ExpectValid(const QByteArray &xml);

} // namespace d394test
