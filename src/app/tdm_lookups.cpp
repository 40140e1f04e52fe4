/*
 * Attaches the program's handlers to the master-data module: an error box for ErrorMessage,
 * calculated fields for the RFQ, invoice, client and karvonel datasets, and a pre-post step for
 * invoices.
 */
#include "app/tdm_lookups.h"

#include "masterdata/shared_ops.h"
#include "framework/forms/cyrmessagedlg.h"
#include "masterdata/masterdata_dm.h"

void ConnectLookupRules(TMasterDataDM &dm)
{
    dm.ErrorMessage = [](const QString &text) { CyrMessageDlg(text, mtError, {mbOK}); };

    dm.qRFQ.OnCalcFields = [](TDataSet &q) { CalcRfqFields(q); };
    dm.qInvoices.OnCalcFields = [](TDataSet &q) { CalcInvoiceFields(q); };
    // The BeforePost handler already in place is captured, so the program's invoice step runs
    // first and the earlier handler still runs after it.
    auto invoiceBeforePost = dm.qInvoices.BeforePost;
    dm.qInvoices.BeforePost = [invoiceBeforePost](TDataSet &q) {
        InvoiceBeforePost(q);
        if (invoiceBeforePost)
            invoiceBeforePost(q);
    };
    dm.qClients.OnCalcFields = [](TDataSet &q) { CalcNationalityField(q, QStringLiteral("CLIENT_BGINT_TYPE")); };
    dm.qKarvonels.OnCalcFields = [](TDataSet &q) {
        CalcNationalityField(q, QStringLiteral("KARVONEL_BGINT_TYPE"));
    };
}
