#pragma once
// The order documents: the request-contract to a carrier (Bulgarian,
// English; a domestic one by type 100), the confirmation to a client
// (Bulgarian, English; it prints the transport contract too) and the
// foreign-currency invoice. Values come from the named-value store under
// "RFQ:", "CC:" and "FORINV:"; each print removes what is left of its prefix.

#include "framework/data/dataset.h"
#include "reports/documents/document_rules.h"
#include "reports/documents/report_modules.h"

class TMasterDataDM;
class TSettings;

namespace documents {

class TdmReport : public TdmFRBase
{
    Q_OBJECT
public:
    TdmReport(TMasterDataDM &dm, TSettings &settings, QObject *parent = nullptr);
    ~TdmReport() override;

    // "select * from RFQ_LOADS where RFQ_ID = :RFQ and DIRECTION=0 Order by ID" (band "frxDBSingleRFQ")
    TDataSet qRFQLoads;
    // The same with DIRECTION=1 (band "frxDBSingleRFQ_R")
    TDataSet qRFQLoadsR;
    // The clauses of :REP_TYPE and :LANG_ID (band "frxDBClauses")
    TDataSet qRepClauses;

    void PrintRequestBG(int RequestId);
    void PrintRequestEN(int RequestId);
    void PrintConfirmationBG();
    void PrintConfirmationEN();
    void PrintForeignInvoice();

protected:
    std::shared_ptr<TPreparedReport> Prepare(const QString &name) override;

private:
    void PrintRequest(int requestId, TLanguage language);
    void PrintConfirmation(TLanguage language);
    void SetupLoads(TDataSet &q);
    void OpenLoads(int requestId, TLanguage language);
    void OpenClauses(int repType, int langId);
    void ReadCompanyTexts();
    void ReadLogos();
    void Take(const QString &key, const QString &variable, const QVariant &defaultValue = QString());
    void LoadsCalcFields(TDataSet &q);
    void ClauseCalcFields(TDataSet &q);
    TBandRows Rows(TDataSet &q);

    TMasterDataDM &FDM;
    TSettings &FSettings;
    TLanguage FLanguage = TLanguage::BG;
    std::shared_ptr<int> FCounterOne, FCounterTwo;  // the address counters
};

}  // namespace documents
