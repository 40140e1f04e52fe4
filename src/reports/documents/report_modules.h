#pragma once
// The report modules: a screen puts a document's values into the named-value
// store under its prefix, creates the module, calls one print operation and
// frees the module. The print takes its values, fills the variables, opens
// its datasets and hands the prepared report to the presenter (the preview,
// modal: the call returns when it closes).
//
//   PutGlobalValue("RFQ:DOC_TYPE", 2);  ...
//   TdmReport rep(dm, AppSettings());
//   rep.PrintRequestBG(rfqId);
//
// TdmBaseReports keeps the report names, the variables and the selection;
// TdmFRBase resolves variables (dictionary, then the fallback, then
// "-not-set-") and shows the selected report. A picture that cannot be loaded
// is shown as an error and no document appears.

#include "reports/documents/report_engine.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TSettings;

namespace documents {

class TdmBaseReports : public QObject
{
    Q_OBJECT
public:
    explicit TdmBaseReports(QObject *parent = nullptr);
    ~TdmBaseReports() override;

    const QStringList &ReportNames() const { return FReportNames; }
    QHash<QString, QVariant> Variables;
    // Objects a print makes for its report; freed with the variables.
    std::vector<std::unique_ptr<QObject>> ExtraObjects;
    int SelectedIndex = -1;
    QString SelectedName() const;

    // Index -1, the variables and the extra objects cleared.
    virtual void ResetReport();
    // Selects the report of the name; answers whether there is one.
    virtual bool SelectReport(const QString &name);

protected:
    void RegisterReport(const QString &name) { FReportNames << name; }

private:
    QStringList FReportNames;
};

class TdmFRBase : public TdmBaseReports
{
    Q_OBJECT
public:
    explicit TdmFRBase(QObject *parent = nullptr);

    // Answers variable names the dictionary lacks; empty at creation.
    using TVariableFallback = std::function<QVariant(const QString &name)>;
    TVariableFallback Fallback;

    // The variable as printed: the dictionary's value, else the fallback's
    // answer, else "-not-set-".
    QString VariableText(const QString &name) const;
    // The same resolution, detached from the module (for the prepared report).
    std::function<QString(const QString &)> Resolver() const;

    // Prepares the selected report and presents it; a document error is
    // shown in the message dialog instead.
    virtual void ShowSelectedReport();
    // Answers the prepared report without showing it (nothing when none is
    // selected); throws EReportError.
    std::shared_ptr<TPreparedReport> PrepareSelectedReport();

protected:
    virtual std::shared_ptr<TPreparedReport> Prepare(const QString &name) = 0;
};

// The text of a variable's value: numbers in the program's plain form.
QString VariantText(const QVariant &value);

}  // namespace documents
