// The documents connected to the billing screens' hooks. The billing screens know nothing of
// the documents; the program joins them here.
#pragma once

#include "billing/forms/FormUi.h"
#include "billing/forms/RecordsDocuments.h"

#include <QString>

#include <functional>

class QWidget;

namespace frame {
class Services;
}

namespace app {

// Where a written file goes: the proposal is a file name; empty when cancelled. A file that
// exists is not questioned here: the writer asks before it replaces one.
using SavePathFunction = std::function<QString(QWidget *parent, const QString &proposal)>;

// "Ro eFactura": the invoice of the data folder written as an e-invoice, the button enabled for
// a consumer with a valid fiscal code. ui and savePath default to the frame's message form and
// the save dialog "Unde punem XML-ul?".
void ConnectEInvoice(billing::RecordsDocuments &hooks, frame::Services &services, billing::FormUi ui = {},
                     SavePathFunction savePath = {});

} // namespace app
