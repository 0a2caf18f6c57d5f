// The e-invoice tests' invoice: a water service in Cluj that pays VAT, billing a firm that
// pays VAT too, at one price per cubic metre.
#pragma once

#include "documents/einvoice/EInvoice.h"

namespace einvoicetest {

documents::EInvoiceInput BaseInput();

} // namespace einvoicetest
