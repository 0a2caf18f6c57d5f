// The e-invoice tests' invoice: a water service in Cluj that pays VAT, billing a firm that
// pays VAT too, at one price per cubic metre.
#pragma once

#include "documents/einvoice/EInvoice.h"

#include <QString>

namespace einvoicetest {

documents::EInvoiceInput BaseInput();

// The e-invoice validator: QUENTA_EINVOICE_VALIDATOR, or the one beside the shared corpus;
// empty when neither is there (the test skips).
QString ValidatorPath();

} // namespace einvoicetest
