/*
 * Installs the hooks that tie the order module to its windows: a request editor factory whose link
 * menu picks client documents or shows them in their list windows, editor factories for
 * confirmations (false) and contracts (true), and the e-mail sender for requests. The showDocument
 * callback is copied into each request editor's link menu, while the data module is held by
 * address, so it must outlive the hooks. RemoveOrderHooks clears the e-mail sender and both
 * document factories but leaves the request editor factory in place.
 */
#include "app/order_hooks.h"

#include "mail/forms/send_email.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_editor.h"
#include "orders/client_doc_lists.h"
#include "orders/client_doc_pick.h"
#include "orders/edit_query_form.h"
#include "orders/load_link_menu.h"
#include "orders/request_list.h"

void InstallOrderHooks(TMasterDataDM &dm, std::function<void(const QString &listName, int key)> showDocument)
{
    SetRequestEditorFactory([showDocument](QWidget *owner, TMasterDataDM &dm, bool newRequest) -> TfrmBaseDBEditForm * {
        auto *editor = new TfrmEditQuery2(owner, dm);
        editor->NewRequestMark = newRequest;
        // The client document of a load: chosen in its list, or shown in
        // the list's window.
        TMasterDataDM *module = &dm;
        // The pick commands return the chosen document's key from PickClientDocument; the open
        // commands show the document in its list window and return 0.
        editor->LinkMenu->ClientDocuments = [module, showDocument](TfrmBaseForm &form, TLoadDocCommand command,
                                                                   int loadId, int docId) -> int {
            switch (command) {
            case TLoadDocCommand::NewConfirmation:
                return PickClientDocument(&form, *module, TClientDocPick::NewConfirmation, loadId);
            case TLoadDocCommand::PickConfirmation:
                return PickClientDocument(&form, *module, TClientDocPick::PickConfirmation, loadId);
            case TLoadDocCommand::PickContract:
                return PickClientDocument(&form, *module, TClientDocPick::PickContract, loadId);
            case TLoadDocCommand::OpenConfirmation:
                showDocument(QStringLiteral("RFQ_CONF"), docId);
                break;
            case TLoadDocCommand::OpenContract:
                showDocument(QStringLiteral("RFQ_CONTRACTS"), docId);
                break;
            }
            return 0;
        };
        return editor;
    });
    SetClientDocEditorFactory(false, [](QWidget *owner, TMasterDataDM &dm, bool newDocument) -> TfrmBaseDBEditForm * {
        return new TfrmEditRFQConf(owner, dm, newDocument);
    });
    SetClientDocEditorFactory(true, [](QWidget *owner, TMasterDataDM &dm, bool newDocument) -> TfrmBaseDBEditForm * {
        return new TfrmEditRFQContract(owner, dm, newDocument);
    });
    // A pointer to the installed module, distinct from each factory's dm parameter, is captured
    // for the e-mail sender.
    TMasterDataDM *module = &dm;
    RequestEmailSender() = [module](QWidget *owner, const TRequestEmail &mail) {
        return SendDocumentByEmail(owner, module, mail.receiverName, mail.address, mail.subject);
    };
}

void RemoveOrderHooks()
{
    RequestEmailSender() = {};
    SetClientDocEditorFactory(false, {});
    SetClientDocEditorFactory(true, {});
}
