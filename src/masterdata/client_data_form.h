#pragma once
// The settings dialog of the company: its own data (from the settings store,
// read only, with its postal code and additional information), the texts and
// logo pictures of the printed documents, and the commercial settings (VAT
// rate, the phones of the request, the two commissions) with the national
// currency: today's and the changeover's, read only, and the end of the
// dual display of leva. OK checks the
// values (the first failure is shown on its page and focused) and stores
// them all in one unit; Cancel stores nothing.

#include "framework/forms/yesno.h"
#include "masterdata/company_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TBaseDM;
class TDateEdit;

class TfrmClientData : public TfrmYesNo
{
    Q_OBJECT
public:
    TfrmClientData(QWidget *owner, TBaseDM &dm);

    QTabWidget *pcSettings = nullptr;  // tsCompany, tsDocuments ("Печатни Документи"), tsSettings ("Настройки")
    // The company page.
    QLineEdit *eCompany = nullptr, *eSite = nullptr, *eAddress = nullptr, *eCity = nullptr, *eCompanyEn = nullptr,
              *eAddressEn = nullptr, *eCityEn = nullptr;
    QLineEdit *ePostCode = nullptr, *eInfo = nullptr;
    // The documents page.
    QLineEdit *eConfTitle = nullptr, *eConfTitleEn = nullptr, *eConfBegin = nullptr, *eConfBeginEn = nullptr;
    QLineEdit *eRfqTitle = nullptr, *eRfqTitleEn = nullptr, *eRfqBegin = nullptr, *eRfqBeginEn = nullptr;
    QLineEdit *eLogo = nullptr, *eLogo2 = nullptr, *eLogoEn = nullptr, *eLogo2En = nullptr;
    QToolButton *btnLogo = nullptr, *btnLogo2 = nullptr, *btnLogoEn = nullptr, *btnLogo2En = nullptr;
    QCheckBox *cbAskToEmail = nullptr;
    // The settings page.
    QLineEdit *eVat = nullptr, *eRfqPhones = nullptr, *eCommission = nullptr, *eCommission2 = nullptr;
    // The national currency: today's and the changeover (read only), and the
    // last day on which documents also show their totals in leva.
    QLabel *lblNationalToday = nullptr, *lblChangeover = nullptr;
    TDateEdit *eDualDisplayEnd = nullptr;

    // The filter of the picture dialog (the third entry is preselected).
    static const QString PictureFilter;

    void ShowPage(TSettingsPage page);
    // The values as the controls hold them.
    TCompanySettings Values() const;

    // The checks run when a field is left (tests call them).
    void VatLeft();
    void FileLeft(QLineEdit *field);
    // "...": the picture dialog for the field.
    void ChoosePicture(QLineEdit *field);

protected:
    // Asks for a picture file in folder; empty when cancelled (tests answer it).
    virtual QString AskPictureFile(const QString &folder);

    void FirstShow() override;
    void btnOkClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *FieldOf(TSettingsField field) const;
    void Load();
    // Runs check after the focus settled, unless the dialog is closing.
    void AfterLeaving(std::function<void()> check);

    TBaseDM &FDm;
    bool FChecking = false;
};
