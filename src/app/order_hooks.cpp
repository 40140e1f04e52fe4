#include "app/order_hooks.h"

#include "mail/forms/send_email.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_editor.h"
#include "orders/client_doc_lists.h"
#include "orders/edit_query_form.h"
#include "orders/request_list.h"

void InstallOrderHooks(TMasterDataDM &dm)
{
    SetRequestEditorFactory([](QWidget *owner, TMasterDataDM &dm, bool newRequest) -> TfrmBaseDBEditForm * {
        auto *editor = new TfrmEditQuery2(owner, dm);
        editor->NewRequestMark = newRequest;
        return editor;
    });
    SetClientDocEditorFactory(false, [](QWidget *owner, TMasterDataDM &dm, bool newDocument) -> TfrmBaseDBEditForm * {
        return new TfrmEditRFQConf(owner, dm, newDocument);
    });
    SetClientDocEditorFactory(true, [](QWidget *owner, TMasterDataDM &dm, bool newDocument) -> TfrmBaseDBEditForm * {
        return new TfrmEditRFQContract(owner, dm, newDocument);
    });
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
