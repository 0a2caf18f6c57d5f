// The invoice-line store of the VAT invoice and the e-invoice: up to twelve lines,
// each with its net unit price, value and VAT derived from the price with VAT.
#pragma once

#include "frame/core/Money.h"

#include <QString>

#include <array>

namespace documents {

struct InvoiceLine
{
    QString Name;     // at most 100 characters
    QString UnitCode; // at most 6 characters: "mc", "luna", "pers", or a code of the e-invoice
    frame::Money Quantity;
    frame::Money NetUnitPrice; // to 0.01
    frame::Money Value;        // to 0.01, quantity times the unrounded net price
    frame::Money VAT;          // to 0.01
};

class InvoiceLineStore
{
public:
    // The slots of the store; an invoice has at most six lines.
    static constexpr int Capacity = 12;
    static constexpr int NameLength = 100;
    static constexpr int UnitCodeLength = 6;

    void ClearLines() { m_count = 0; }
    // Stores one line; false, with nothing stored, when the store is full.
    bool AddLine(const QString &name, const QString &unitCode, frame::Money quantity,
                 frame::Money unitPriceWithVAT, frame::Money vatRatePercent);

    int count() const { return m_count; }
    // Line i, from 1 to count().
    const InvoiceLine &line(int i) const { return m_lines.at(static_cast<std::size_t>(i - 1)); }

private:
    int m_count = 0;
    std::array<InvoiceLine, Capacity> m_lines{};
};

} // namespace documents
