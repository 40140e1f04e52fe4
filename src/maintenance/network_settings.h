#pragma once
// The connection values of the settings file: server, database file or
// alias, user and password, and whether the program works over the network.
// They apply at the next start.

#include "framework/forms/yesno.h"

class QCheckBox;
class QLineEdit;
class QToolButton;
class TSettings;

class TfrmNetworkSettings : public TfrmYesNo
{
    Q_OBJECT
public:
    // The values are read from settings; defaultDatabase is the program
    // path with ".fdb", defaultPassword the built-in one.
    TfrmNetworkSettings(TSettings &settings, const QString &defaultDatabase, const QString &defaultPassword,
                        QWidget *owner = nullptr);

    static const QString BrowseFailedText;  // "Unable open browse computer dialog"

    QLineEdit *eServer = nullptr;
    QToolButton *btnBrowse = nullptr;
    QLineEdit *eDBFile = nullptr;
    QLineEdit *eDBLogin = nullptr;
    QLineEdit *eDBPass = nullptr;
    QCheckBox *cbNetwork = nullptr;

protected:
    // There is no chooser of network computers here: the failure is told
    // and the field stays for typing.
    virtual void btnBrowseClick();
    // Writes the values back (refusing text the settings file cannot hold).
    void btnOkClick() override;

private:
    TSettings &FSettings;
};
