#pragma once
// "Курсове от ЕЦБ": the day's rates from the central bank's reference-rate
// file. The user chooses the file and the date; "Зареди" reads the file once
// (a wait cursor and a progress bar while it does; a later date of the same
// file is taken from what was read) and shows every currency of the table
// with the bank's rate and the rate against the national currency of that
// date; "Запиши" asks, and only after a Yes remembers the shown rates under
// the keys the document editors read. A file or a date that cannot be taken
// is refused with its message and nothing is written; changing the file or
// the date clears what was shown, so what is written is what was seen.

#include "framework/forms/yesno.h"
#include "masterdata/exchange_rates.h"

#include <QDateTime>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class TBaseDM;
class TDateEdit;

class TfrmRatesImport : public TfrmYesNo
{
    Q_OBJECT
public:
    TfrmRatesImport(QWidget *owner, TBaseDM &dm);

    QLineEdit *eFile = nullptr;
    QToolButton *btnFile = nullptr;   // "...": the file dialog
    TDateEdit *eDate = nullptr;       // today at the start
    QPushButton *btnLoad = nullptr;   // "Зареди"
    QTableWidget *grdRates = nullptr; // code, currency, the bank's rate, the program's rate
    QLabel *lblInfo = nullptr;
    QProgressBar *pbRead = nullptr;   // shown while a file is read

    // The file's filter in the file dialog.
    static const QString FileFilter;

    // "Зареди": reads the file when it is not read yet and shows the rates
    // of the date. Answers whether rates are shown.
    bool LoadRates();
    // What is shown, when anything is.
    const std::optional<TRatesOfDate> &Shown() const { return FShown; }
    // "...".
    void ChooseFile();

protected:
    // Asks for a rate file in folder; empty when cancelled (tests answer it).
    virtual QString AskRatesFile(const QString &folder);

    // "Запиши".
    void btnOkClick() override;
    // The file box has the focus at the start.
    void FirstShow() override;

private:
    void Clear();
    void ShowRates(const TRatesOfDate &rates);
    void ReadFile(const QString &path);

    TBaseDM &FDm;
    std::optional<TEcbRates> FFile;  // the file read, indexed by date
    QString FFilePath;
    QDateTime FFileModified;
    std::optional<TRatesOfDate> FShown;
};
