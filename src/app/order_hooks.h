#pragma once
// Ties the order screens to each other and to the program's dialogs where
// their libraries may not know one another: the editors of the request list
// and of the confirmation and contract lists, the e-mail dialog of the order
// documents and the client documents of the request's loads. Run once the
// main window exists; running it again changes nothing.

#include <QString>

#include <functional>

class TMasterDataDM;

// dm: the program's data module, which the e-mail dialog reads its settings
// through. showDocument brings a document's one-instance list ("RFQ_CONF",
// "RFQ_CONTRACTS") to the front on the document.
void InstallOrderHooks(TMasterDataDM &dm, std::function<void(const QString &listName, int key)> showDocument);

// Takes back what InstallOrderHooks gave that holds the data module.
void RemoveOrderHooks();
