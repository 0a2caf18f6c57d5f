// The e-invoice tests' invoice: a water service in Cluj that pays VAT, billing a firm that
// pays VAT too, at one price per cubic metre; and the validator that checks the documents.
#pragma once

#include "documents/einvoice/EInvoice.h"

#include <QString>

#include <string>

namespace einvoicetest {

documents::EInvoiceInput BaseInput();

// The e-invoice validator (UBL 2.1 schema, EN 16931 and CIUS-RO rules). It is not part of the
// repository: QUENTA_EINVOICE_VALIDATOR names it, otherwise it is looked for in the shared folder
// beside the checkout. Empty when it is not there, with the one line a skipped test says in `why`;
// a validator the variable names that is not there also fails the test.
QString Validator(std::string &why);

} // namespace einvoicetest
