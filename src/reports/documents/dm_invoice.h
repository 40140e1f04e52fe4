#pragma once
// The issued invoice in the national currency of its date: values from the
// named-value store under "PRN_INVOICE:", the lines from INVOICE_DETAILS,
// printed on a fixed form in half-page or full-page copies (invoice_form.h).

#include "framework/data/dataset.h"
#include "reports/documents/report_modules.h"

class TMasterDataDM;
class TSettings;

namespace documents {

class TdmInvoice : public TdmFRBase
{
    Q_OBJECT
public:
    TdmInvoice(TMasterDataDM &dm, TSettings &settings, QObject *parent = nullptr);
    ~TdmInvoice() override;

    // "select * from INVOICE_DETAILS  WHERE INVOICE_ID = :INVOICE_ID ORDER BY DETAIL_ID, ROWNUM",
    // with DETAIL_SUM (quantity x price, unrounded) and NOMER (1, 2, ...).
    TDataSet qInvoiceDetails;

    void PrintInvoice(int InvoiceId);

    // The rows the line table of the last print holds.
    int RowCount() const { return FRowCount; }

protected:
    std::shared_ptr<TPreparedReport> Prepare(const QString &name) override;

private:
    TMasterDataDM &FDM;
    TSettings &FSettings;
    int FRowCount = 0;
    int FNomer = 0;
};

}  // namespace documents
