/*
 * Turns report variables into printed text and drives the choice, preparation and display of a
 * named report. TdmBaseReports keeps the choice as an index into FReportNames, along with
 * Variables and ExtraObjects. TdmFRBase resolves a variable from Variables first, then from
 * Fallback. It passes the chosen name to Prepare and shows an EReportError as an error dialog.
 */
#include "reports/documents/report_modules.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/formats.h"

namespace documents {

QString VariantText(const QVariant &value)
{
    // An invalid or null variant prints as an empty string, not as "-not-set-".
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatFloat(value.toDouble());
    case QMetaType::QDate:
        return FormatDate(value.toDate());
    default:
        return value.toString();
    }
}

TdmBaseReports::TdmBaseReports(QObject *parent) : QObject(parent) {}

TdmBaseReports::~TdmBaseReports() = default;

QString TdmBaseReports::SelectedName() const
{
    return SelectedIndex >= 0 && SelectedIndex < FReportNames.size() ? FReportNames[SelectedIndex] : QString();
}

void TdmBaseReports::ResetReport()
{
    SelectedIndex = -1;
    Variables.clear();
    ExtraObjects.clear();
}

bool TdmBaseReports::SelectReport(const QString &name)
{
    // indexOf gives -1 for an unknown name, which also clears any previous choice.
    SelectedIndex = int(FReportNames.indexOf(name));
    return SelectedIndex >= 0;
}

TdmFRBase::TdmFRBase(QObject *parent) : TdmBaseReports(parent) {}

QString TdmFRBase::VariableText(const QString &name) const
{
    return Resolver()(name);
}

std::function<QString(const QString &)> TdmFRBase::Resolver() const
{
    // Copies Variables and Fallback, so later changes do not reach a resolver already given to a
    // report.
    return [vars = Variables, fallback = Fallback](const QString &name) {
        const auto it = vars.constFind(name);
        if (it != vars.constEnd())
            return VariantText(*it);
        if (fallback)
            return VariantText(fallback(name));
        return QStringLiteral("-not-set-");
    };
}

std::shared_ptr<TPreparedReport> TdmFRBase::PrepareSelectedReport()
{
    // Nothing is selected, so there is no report and nothing is shown.
    if (SelectedIndex < 0)
        return {};
    return Prepare(SelectedName());
}

void TdmFRBase::ShowSelectedReport()
{
    std::shared_ptr<TPreparedReport> report;
    try {
        report = PrepareSelectedReport();
    } catch (const EReportError &e) {
        CyrMessageDlg(e.Message(), mtError, {mbOK});
        return;
    }
    if (report)
        PresentReport(report);
}

}  // namespace documents
