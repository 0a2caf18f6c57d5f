// Net price, value and VAT of a line, each rounded to the cent the same way for
// credit lines as for ordinary ones.
#include "documents/lines/InvoiceLineStore.h"

#include "billing/Rounding.h"

namespace documents {

bool InvoiceLineStore::AddLine(const QString &name, const QString &unitCode, frame::Money quantity,
                               frame::Money unitPriceWithVAT, frame::Money vatRatePercent)
{
    if (m_count >= Capacity)
        return false;
    const double q = billing::toDouble(quantity);
    const double price = billing::toDouble(unitPriceWithVAT);
    // Kept unrounded: the value is the quantity times this, not times the printed price.
    const double net = price / (1.0 + billing::toDouble(vatRatePercent) / 100.0);

    InvoiceLine &slot = m_lines[static_cast<std::size_t>(m_count)];
    slot.Name = name.left(NameLength);
    slot.UnitCode = unitCode.left(UnitCodeLength);
    slot.Quantity = quantity;
    slot.NetUnitPrice = billing::storedAmount(billing::truncSymmetric2(net));
    slot.Value = billing::storedAmount(billing::truncSymmetric2(q * net));
    slot.VAT = billing::storedAmount(billing::truncSymmetric2(q * price - q * net));
    ++m_count;
    return true;
}

} // namespace documents
