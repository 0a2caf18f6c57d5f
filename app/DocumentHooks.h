// The link between the screens and the documents: the screens' print hooks filled
// from the documents' functions. Only the program joins the two.
#pragma once

#include "billing/forms/RecordsDocuments.h"
#include "frame/Clock.h"

#include <memory>

namespace frame {
class Frame;
class TForm3;
} // namespace frame

namespace documents {
class SelectionDialogs;
}

namespace app {

class DocumentHooks
{
public:
    DocumentHooks(frame::Frame &frame, frame::Clock clock);
    ~DocumentHooks();

    // The records screen's hooks: invoice, receipt, cash register and other-income prints.
    billing::RecordsDocuments recordsDocuments();
    // The main menu's entries: "Listeaza facturi" of the distribution form and the
    // list of consumers with sewerage.
    void connectMenu(frame::TForm3 &menu);
    // The selection dialogs every report and listing shares, made at the first need.
    documents::SelectionDialogs &dialogs();

private:
    frame::Frame &m_frame;
    frame::Clock m_clock;
    // The dialogs keep the values chosen last for as long as the program runs.
    std::unique_ptr<documents::SelectionDialogs> m_dialogs;
};

} // namespace app
